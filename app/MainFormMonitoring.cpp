// The Connect / Monitor / Stop Monitor button, the two timers and each reading.
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolButton>
#include <stdexcept>

#include "ListBox.h"
#include "MainForm.h"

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
    // Reached by MonitorError and by a value outside the enumeration. The switch has no default,
    // so compilers can warn when a new state is not handled.
    return {"Monitor Error", QColor(255, 0, 0)};
}

}  // namespace

void TMainForm::USBConnect() {
    const int row = c_.lb2->selectedRow();
    if (row < 0) throw std::runtime_error("No serial number is selected in the S/N list");
    DeviceSerial = c_.lb2->item(row)->text().toLatin1().toStdString();
    // A refused open leaves MonitorState as it was, and neither the log button nor Timer2 is
    // switched on.
    if (!port_.OpenMonitor(DeviceSerial)) return;
    c_.sb5->setEnabled(true);
    c_.BitBtn1->setText(QStringLiteral("Monitor"));
    // Set before the commands go out, so an error from one of them still leaves the window in the
    // connected state.
    MonitorState = 1;
    c_.pc1->setCurrentIndex(kReadingPage);
    c_.sb1->showMessage(QStringLiteral("Pravolix S/N ") + QString::fromLatin1(DeviceSerial) +
                        QStringLiteral(" connected"));
    port_.SendCommand("S20");
    // Timer2 runs from here until the window closes, also while not monitoring, because it alone
    // collects what the monitor sends.
    Timer2.setEnabled(true);
    port_.SendCommand("V");
}

void TMainForm::BitBtn1Click() {
    guarded([&] {
        switch (MonitorState) {
            case 0:
                c_.pc1->setCurrentIndex(kConnectPage);
                if (c_.lb1->count() == 0) return;
                if (c_.lb1->selectedRow() < 0) {
                    env_.boxes->showMessage(QStringLiteral("Select Pravolix first"), this);
                    // The list is read again after the message, so the user chooses from the
                    // monitors present now.
                    ListMonitors();
                    c_.pc1->setCurrentIndex(kConnectPage);
                    return;
                }
                USBConnect();
                c_.BitBtn1->setText(QStringLiteral("Monitor"));
                c_.lbWarning->clear();
                return;
            case 1:
                startMonitoring();
                return;
            default:
                stopMonitoring();
                return;
        }
    });
}

void TMainForm::startMonitoring() {
    // Restarts the count of initial readings, so the delay applies to each new start. MailSent is
    // left alone: stopping and starting does not allow a second warning e-mail.
    evaluator_.startMonitoring();
    c_.pc1->setCurrentIndex(kReadingPage);
    Timer1.setEnabled(true);
    c_.BitBtn1->setText(QStringLiteral("Stop Monitor"));
    // Keeps the configuration page button off until stopMonitoring switches it on again.
    c_.btnConfig->setEnabled(false);
    MonitorState = 2;
}

void TMainForm::stopMonitoring() {
    // Only the requests stop; Timer2 and the port stay as they are, so monitoring can start again
    // without a new connection.
    Timer1.setEnabled(false);
    c_.BitBtn1->setText(QStringLiteral("Monitor"));
    c_.btnConfig->setEnabled(true);
    c_.lbpHValue->setText(QStringLiteral("---"));
    c_.lbWarning->clear();
    MonitorState = 1;
}

void TMainForm::Timer1Timer() {
    // Only sends the request. The answer is picked up by a later Timer2 tick, so nothing waits
    // here.
    guarded([&] { port_.SendCommand("R"); });
}

void TMainForm::Timer2Timer() {
    guarded([&] {
        // An empty result means no complete reading yet, and the tick ends there. Otherwise the
        // evaluator calls back into this window before the tick returns.
        if (const auto reading = receiver_.tick())
            evaluator_.handle(*reading, Settings, *this, *sender_);
    });
}

void TMainForm::showReadingText(const std::string& text) {
    c_.lbpHValue->setText(QString::fromLatin1(text));
}

void TMainForm::writeLogRecord(const std::string& text) {
    log_.write(logFormat().record(text, env_.now()));
}

void TMainForm::showState(ReadingState state) {
    const StateLook look = lookOf(state);
    setTextColour(c_.lbWarning, look.colour);
    c_.lbWarning->setText(QString::fromLatin1(look.text));
}

// Leaves MonitorState at 2, so the next press of the button goes through stopMonitoring and resets
// the labels.
void TMainForm::stopRequests() { Timer1.setEnabled(false); }

}  // namespace pravolix
