#include "PlantNetworkLink.h"

#include <QLabel>
#include <QStatusBar>
#include <stdexcept>

namespace pravolix {

PlantNetworkLink::PlantNetworkLink(Factory make, MonitorSession& session,
                                   const SettingsStore& store, QStatusBar* statusBar,
                                   std::function<void(const QString&)> notice)
    : make_(std::move(make)),
      session_(session),
      store_(store),
      statusBar_(statusBar),
      notice_(std::move(notice)) {
    // After the first frame: connecting at start happens while the window shows.
    connect(
        &session_, &MonitorSession::connected, this, [this] { start(); }, Qt::QueuedConnection);
    connect(&session_, &MonitorSession::readingTaken, this, [this](const TakenReading& reading) {
        if (part_) part_->publishReading(reading);
    });
    connect(&session_, &MonitorSession::stateChanged, this, [this](MonitorState state) {
        requesting_ = state == MonitorState::Monitoring;
        publishState();
    });
    connect(&session_, &MonitorSession::requestsStopped, this, [this] {
        requesting_ = false;
        publishState();
    });
    connect(&session_, &MonitorSession::linkChanged, this, [this] { publishState(); });
}

PlantNetworkLink::~PlantNetworkLink() {
    if (!part_) return;
    part_->publishState("stopped");
    part_->finish();
}

std::string PlantNetworkLink::stateName(MonitorState state, LinkState link, bool requesting) {
    if (state == MonitorState::NotConnected) return "not-connected";
    if (link == LinkState::Lost) return "lost";
    if (link == LinkState::NotAnswering) return "no-reply";
    return state == MonitorState::Monitoring && requesting ? "monitoring" : "stopped";
}

MqttPart& PlantNetworkLink::loadedPart() {
    if (!make_) throw std::runtime_error("The plant network part of Pravolix is not built in");
    if (!part_) part_ = make_();
    return *part_;
}

void PlantNetworkLink::start() {
    // Publishing off: the part stays unloaded, or ends a link it has.
    if (!make_ || (!part_ && !store_.loadPlantNetwork().UseMQ)) return;
    if (!brokerLabel_) {
        brokerLabel_ = new QLabel(statusBar_);
        brokerLabel_->setObjectName(QStringLiteral("lbBroker"));
        statusBar_->addPermanentWidget(brokerLabel_);
    }
    MqttPart::Reports reports;
    reports.status = [this](const QString& text) {
        brokerLabel_->setText(text);
        brokerLabel_->setVisible(!text.isEmpty());
    };
    reports.notice = notice_;
    loadedPart().start(store_, session_.deviceSerial(), session_.timer1().period(), reports);
    publishState();
}

void PlantNetworkLink::publishState() {
    if (part_) part_->publishState(stateName(session_.state(), session_.link(), requesting_));
}

void PlantNetworkLink::edit(QWidget* parent) {
    if (!loadedPart().editPlantNetwork(parent, store_, session_.deviceSerial())) return;
    if (session_.state() != MonitorState::NotConnected) start();
}

}  // namespace pravolix
