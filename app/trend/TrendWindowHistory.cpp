// The Trend window's "Open history…": a station's days, chosen in
// HistoryDialog and read as one series by the loader's worker.
#include <QDir>

#include "HistoryChoice.h"
#include "HistoryDialog.h"
#include "LogLoader.h"
#include "ServiceHistory.h"
#include "TrendWindow.h"

namespace pravolix {

void TrendWindow::btnOpenHistoryClick() {
    guard_.immediate([&] {
        const QString folder = logFolder_.isEmpty() ? QDir::currentPath() : logFolder_;
        const QDate today = now_().date();
        // The service's stations as last heard; the list is a value, read on the worker.
        const auto service =
            serviceSocket_.isEmpty()
                ? nullptr
                : std::make_shared<const ServiceHistory>(serviceSocket_,
                                                         serviceOffers(serviceSerials_, today));
        HistoryDialog dialog(this, folder, deviceSerial_, today, folderHistory, service);
        if (dialog.exec() != QDialog::Accepted) return;
        const auto request = dialog.request();
        if (!request) return;
        loadingName_ = QStringLiteral("history ") + spanText(request->span);
        loader_->startHistory(*request, warningLevel_);
        showLoading(true);
    });
}

}  // namespace pravolix
