// The Trend window's "Open history…": a station's days, chosen in
// HistoryDialog and read as one series by the loader's worker.
#include <QDir>

#include "HistoryChoice.h"
#include "HistoryDialog.h"
#include "LogLoader.h"
#include "TrendWindow.h"

namespace pravolix {

void TrendWindow::btnOpenHistoryClick() {
    guard_.immediate([&] {
        const QString folder = logFolder_.isEmpty() ? QDir::currentPath() : logFolder_;
        HistoryDialog dialog(this, folder, deviceSerial_, now_().date());
        if (dialog.exec() != QDialog::Accepted) return;
        const auto request = dialog.request();
        if (!request) return;
        loadingName_ = QStringLiteral("history ") + spanText(request->span);
        loader_->startHistory(*request, warningLevel_);
        showLoading(true);
    });
}

}  // namespace pravolix
