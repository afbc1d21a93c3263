// The Connect / Monitor / Stop Monitor button, the two timers and each reading.
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolButton>
#include <stdexcept>
#include <utility>

#include "ListBox.h"
#include "MainForm.h"
#include "MonitorButtonLook.h"
#include "StatusNotices.h"

namespace pravolix {
namespace {

struct StateLook {
    const char* text;
    QColor colour;
};

StateLook lookOf(ReadingState state) {
    switch (state) {
        case ReadingState::InitialDelay:
            return {"Initial Delay", QColor(128, 128, 0)};
        case ReadingState::VacuumOk:
            return {"Vacuum OK", QColor(0, 128, 0)};
        case ReadingState::VacuumWarning:
            return {"Vacuum Warning", QColor(255, 0, 0)};
        case ReadingState::MonitorError:
            break;
    }
    return {"Monitor Error", QColor(255, 0, 0)};
}

}  // namespace

void TMainForm::USBConnect() {
    const int row = c_.lb2->selectedRow();
    if (row < 0) throw std::runtime_error("No serial number is selected in the S/N list");
    const ListedMonitor& monitor = listed_.at(static_cast<std::size_t>(row));
    // A monitor the station service holds is looked at, never opened.
    if (monitor.viaService)
        attachTo(monitor.serial);
    else
        control_->connectTo(monitor.serial);
}

void TMainForm::BitBtn1Click() {
    guarded([&] {
        switch (shownState()) {
            case MonitorState::NotConnected:
                c_.pc1->setCurrentIndex(kConnectPage);
                if (c_.lb1->count() == 0) return;
                if (c_.lb1->selectedRow() < 0) {
                    env_.boxes->showMessage(QStringLiteral("Select Pravolix first"), this);
                    ListMonitors();
                    c_.pc1->setCurrentIndex(kConnectPage);
                    // Ready for the arrow keys and Enter.
                    c_.lb1->setFocus(Qt::OtherFocusReason);
                    return;
                }
                USBConnect();
                // The rest once the session has answered (connectAnswered).
                buttonConnect_ = true;
                return;
            case MonitorState::Connected:
                c_.pc1->setCurrentIndex(kReadingPage);
                if (attached()) {
                    service_->startRequests();
                    return;
                }
                // A reference marked in the Trend meanwhile counts from this run on.
                control_->setRunsSetup({store_.loadRuns(), store_.loadReferences()});
                control_->startMonitoring();
                return;
            case MonitorState::Monitoring:
                if (attached())
                    service_->stopRequests();
                else
                    control_->stopMonitoring();
                return;
        }
    });
}

void TMainForm::wireSession() {
    SessionControl* control = control_.get();
    connect(control, &SessionControl::monitorsListed, this, &TMainForm::paintMonitors);
    connect(control, &SessionControl::connected, this, &TMainForm::paintConnected);
    // A connect that raised leaves the button as it was.
    connect(control, &SessionControl::connectAnswered, this, [this] {
        if (!std::exchange(buttonConnect_, false)) return;
        showMonitorButton(c_.BitBtn1, MonitorState::Connected);
        c_.lbWarning->clear();
    });
    connect(control, &SessionControl::stateChanged, this, &TMainForm::paintState);
    connect(control, &SessionControl::readingTaken, this, &TMainForm::paintReading);
    trend_->follow(*control, this);
    connect(control, &SessionControl::logStarted, this, [this] { paintLog(true); });
    connect(control, &SessionControl::logStopped, this, [this] { paintLog(false); });
    connect(control, &SessionControl::linkChanged, this, &TMainForm::paintLink);
    connect(control, &SessionControl::errorOccurred, this, [this](const QString& message) {
        buttonConnect_ = false;
        showErrorLater(message);
    });
    connect(control, &SessionControl::closed, this, &TMainForm::finishClose);
    // A slow pump-down stays in view until the next news of the runs.
    connect(control, &SessionControl::runNotice, this, [this](const QString& line) {
        c_.sbNotice->post(StatusNotices::Kind::PumpDown, line,
                          line.section(QLatin1Char(','), 0, 0));
    });
}

void TMainForm::paintConnected(const QString& serial) {
    c_.sb5->setEnabled(true);
    showMonitorButton(c_.BitBtn1, MonitorState::Connected);
    c_.pc1->setCurrentIndex(kReadingPage);
    showStatus(QStringLiteral("Pravolix S/N ") + serial + QStringLiteral(" connected"));
    // The list the monitor was chosen in is hidden now; the next step is Monitor.
    c_.BitBtn1->setFocus(Qt::OtherFocusReason);
}

void TMainForm::paintState(MonitorState state) {
    const bool monitoring = state == MonitorState::Monitoring;
    showMonitorButton(c_.BitBtn1, monitoring ? MonitorState::Monitoring : MonitorState::Connected);
    c_.btnConfig->setEnabled(!monitoring);
    if (monitoring) return;
    c_.lbpHValue->setText(QStringLiteral("---"));
    c_.lbWarning->clear();
    // A lost monitor stays news after Stop Monitor.
    if (control_->link() == LinkState::Lost) paintLink(LinkState::Lost);
}

void TMainForm::paintLink(LinkState link) {
    const QString serial = shownSerial();
    const auto status = [&](const char* what) {
        showStatus(QStringLiteral("Pravolix S/N ") + serial + QString::fromLatin1(what));
    };
    if (link == LinkState::Answering) {
        status(" connected");
        setTextColour(c_.lbpHValue, kCurrentValueColour);
        c_.lbWarning->clear();
        return;
    }
    // The last value stays, greyed, so nobody reads it as current.
    setTextColour(c_.lbpHValue, kStaleValueColour);
    setTextColour(c_.lbWarning, QColor(255, 0, 0));
    const bool lost = link == LinkState::Lost;
    c_.lbWarning->setText(lost ? QStringLiteral("Monitor Lost") : QStringLiteral("No Reply"));
    status(lost ? " lost, looking for it" : " not answering");
}

void TMainForm::paintReading(const TakenReading& reading) {
    c_.lbpHValue->setText(QString::fromLatin1(reading.text));
    const StateLook look = lookOf(reading.state);
    setTextColour(c_.lbWarning, look.colour);
    c_.lbWarning->setText(QString::fromLatin1(look.text));
}

}  // namespace pravolix
