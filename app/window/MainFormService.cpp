// The window as a viewer of the station service: its stations in the lists,
// an attached station's readings, link and requests painted, and Monitor /
// Stop Monitor sent to the service. Nothing here opens a monitor, writes a
// log, sends an e-mail or publishes: the service does each, once.
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

#include "ListBox.h"
#include "MainForm.h"
#include "MonitorButtonLook.h"

namespace pravolix {
namespace {

const char* const kWatchedMark = " \u2014 watched by the station service";
const char* const kRefusedMark = " \u2014 the station service admits only group pravolix";

}  // namespace

void TMainForm::wireService() {
    ServiceHold* service = service_.get();
    connect(service, &ServiceHold::stationsChanged, this, [this] {
        paintLists();
        connectWhenOne();
        tellTrendService();
    });
    connect(service, &ServiceHold::reachChanged, this, [this] {
        paintServiceReach();
        tellTrendService();
    });
    connect(service, &ServiceHold::attachedChanged, this, &TMainForm::paintAttached);
    connect(service, &ServiceHold::historyArrived, this,
            [this](const std::vector<TakenReading>& readings) {
                for (const TakenReading& reading : readings) trend_->addReading(reading);
            });
    connect(service, &ServiceHold::readingTaken, this, [this](const TakenReading& reading) {
        trend_->addReading(reading);
        // A reply on its way when the requests stopped is logged and kept,
        // but the page says "---" as after a Stop Monitor of its own.
        if (shownState() == MonitorState::Monitoring) paintReading(reading);
    });
    connect(service, &ServiceHold::errorOccurred, this, &TMainForm::showErrorLater);
}

QString TMainForm::shownSerial() const {
    return attached() ? QString::fromStdString(service_->attached()) : control_->deviceSerial();
}

MonitorState TMainForm::shownState() const {
    if (!attached()) return control_->state();
    const StationView* station = service_->station(service_->attached());
    return station && station->requests ? MonitorState::Monitoring : MonitorState::Connected;
}

void TMainForm::paintLists() {
    const int selected = c_.lb1->selectedRow();
    const std::string wasSelected =
        selected >= 0 && static_cast<std::size_t>(selected) < listed_.size()
            ? listed_[static_cast<std::size_t>(selected)].serial
            : std::string();
    const auto describe = [&](const std::string& serial) -> QString {
        for (const MonitorEntry& monitor : local_)
            if (monitor.serial == serial) return QString::fromLatin1(monitor.description);
        return QStringLiteral("Pravolix");
    };
    c_.lb1->clear();
    c_.lb2->clear();
    listed_.clear();
    const bool up = service_->reach() == ServiceHold::Reach::Up;
    if (up)
        for (const StationView& station : service_->stations()) {
            c_.lb1->addRow(describe(station.serial) + QString::fromUtf8(kWatchedMark));
            c_.lb2->addRow(QString::fromStdString(station.serial));
            listed_.push_back({station.serial, true});
        }
    const bool refused = service_->reach() == ServiceHold::Reach::Refused;
    for (const MonitorEntry& monitor : local_) {
        if (up && service_->station(monitor.serial)) continue;
        QString description = QString::fromLatin1(monitor.description);
        // Which monitors the service holds it will not tell such a user.
        if (refused) description += QString::fromUtf8(kRefusedMark);
        c_.lb1->addRow(description);
        c_.lb2->addRow(QString::fromLatin1(monitor.serial));
        listed_.push_back({monitor.serial, false});
    }
    for (std::size_t row = 0; row < listed_.size(); ++row)
        if (!wasSelected.empty() && listed_[row].serial == wasSelected) {
            c_.lb1->selectRow(static_cast<int>(row));
            c_.lb2->selectRow(static_cast<int>(row));
        }
}

void TMainForm::attachTo(const std::string& serial) {
    service_->attach(serial);
    trend_->setDeviceSerial(QString::fromStdString(serial));
    tellTrendService();
    // The log is the service's; its path stands in the status bar.
    c_.sb5->setEnabled(false);
    c_.pc1->setCurrentIndex(kReadingPage);
    if (const StationView* station = service_->station(serial)) paintAttached(*station);
    c_.BitBtn1->setFocus(Qt::OtherFocusReason);
}

void TMainForm::tellTrendService() {
    std::vector<std::string> serials;
    for (const StationView& station : service_->stations()) serials.push_back(station.serial);
    const bool offered = attached() && service_->reach() == ServiceHold::Reach::Up;
    trend_->setStationService(offered ? QString::fromStdString(service_->socketPath()) : QString(),
                              offered ? serials : std::vector<std::string>{});
}

void TMainForm::paintAttached(const StationView& station) {
    const QString serial = QString::fromStdString(station.serial);
    if (station.gone) {
        showStatus(QStringLiteral("Pravolix S/N ") + serial +
                   QStringLiteral(" is no longer watched by the station service"));
        setTextColour(c_.lbpHValue, kStaleValueColour);
        trend_->linkInterrupted();
        return;
    }
    showMonitorButton(c_.BitBtn1, shownState());
    if (!station.requests) {
        c_.lbpHValue->setText(QStringLiteral("---"));
        c_.lbWarning->clear();
    } else if (station.last && station.link == LinkState::Answering) {
        paintReading(*station.last);
    }
    if (station.link != LinkState::Answering) {
        trend_->linkInterrupted();
        paintLink(station.link);
        return;
    }
    setTextColour(c_.lbpHValue, kCurrentValueColour);
    // Stopped: the service's own words, which give the last reading with its time.
    const QString stopped = viewedState(station) == StationState::Stopped
                                ? QStringLiteral(" ") + QString::fromStdString(station.summary) +
                                      QStringLiteral(";")
                                : QString();
    const QString watched = QStringLiteral("Pravolix S/N ") + serial + stopped +
                            QStringLiteral(" watched by the station service; its log: ") +
                            QString::fromStdString(station.log);
    showStatus(watched);
}

// The lists follow from stationsChanged, which comes with each change of reach.
void TMainForm::paintServiceReach() {
    const auto reach = service_->reach();
    if (attached()) {
        if (reach == ServiceHold::Reach::Up) return;  // the station's lines follow
        // Busy is asked again as a stop is, only seldomer.
        const bool busy = reach == ServiceHold::Reach::Busy;
        showStatus(busy ? QString::fromUtf8(kBusyText) +
                              QStringLiteral("; attaching again when it has room")
                        : QStringLiteral("The station service stopped; attaching again when it is back"));
        setTextColour(c_.lbpHValue, kStaleValueColour);
        setTextColour(c_.lbWarning, QColor(255, 0, 0));
        c_.lbWarning->setText(busy ? QStringLiteral("Service Busy") : QStringLiteral("Service Stopped"));
        trend_->linkInterrupted();
        return;
    }
    const bool turnedAway =
        reach == ServiceHold::Reach::Refused || reach == ServiceHold::Reach::Busy;
    if (turnedAway && control_->state() == MonitorState::NotConnected) showStatus(service_->reason());
}

}  // namespace pravolix
