#include "LoadedMqttPart.h"

#include "PlantNetworkDialog.h"

namespace pravolix {

namespace {

// The credential store answers within this, or the link goes without a password.
constexpr int kPasswordWaitMs = 5000;
constexpr int kPasswordPollMs = 50;

}  // namespace

LoadedMqttPart::LoadedMqttPart()
    : owned_(std::make_unique<mail::PasswordStore>(QStringLiteral("Pravolix"),
                                                   QStringLiteral("MQPassword"))),
      passwords_(*owned_) {
    // A child, so that it moves along when the part is handed to another thread.
    passwordPoll_.setParent(this);
    passwordPoll_.setInterval(kPasswordPollMs);
    connect(&passwordPoll_, &QTimer::timeout, this, &LoadedMqttPart::startWhenPasswordRead);
}

LoadedMqttPart::LoadedMqttPart(mail::PasswordStore& passwords) : passwords_(passwords) {
    passwordPoll_.setParent(this);
    passwordPoll_.setInterval(kPasswordPollMs);
    connect(&passwordPoll_, &QTimer::timeout, this, &LoadedMqttPart::startWhenPasswordRead);
}

LoadedMqttPart::~LoadedMqttPart() { finish(); }

void LoadedMqttPart::start(const SettingsStore& store, const std::string& serial,
                           std::uint32_t intervalMs, Reports reports) {
    // The old link hangs up on its own thread while the new one takes over:
    // this runs on the monitoring thread, which never waits for the network.
    std::erase_if(retired_, [](const auto& broker) { return broker->publisher().ended(); });
    if (broker_) {
        broker_->publisher().hangUp(std::chrono::milliseconds(0));
        retired_.push_back(std::move(broker_));
    }
    network_ = store.loadPlantNetwork();
    serial_ = serial;
    intervalMs_ = intervalMs;
    reports_ = std::move(reports);
    wanted_ = network_.UseMQ;
    everConnected_ = false;
    outageTold_ = false;
    early_.clear();
    if (!wanted_) {
        passwordPoll_.stop();
        if (reports_.status) reports_.status({});
        return;
    }
    passwordWaitStarted_.start();
    passwords_.startLoading();
    link_ = mqtt::BrokerLink::Connecting;
    showStatus();
    startWhenPasswordRead();
    if (!broker_) passwordPoll_.start();
}

void LoadedMqttPart::startWhenPasswordRead() {
    if (!wanted_ || broker_) return;
    if (passwords_.reading() && passwordWaitStarted_.elapsed() < kPasswordWaitMs) return;
    passwordPoll_.stop();
    const int generation = ++generation_;
    broker_ = std::make_unique<BrokerStation>(
        BrokerStation::Setup{network_, serial_, passwords_.password(), intervalMs_, caFile_},
        [this, generation](mqtt::BrokerLink link, const std::string& reason) {
            // On the publisher's thread: only hand the news over.
            news_.post([this, generation, link, text = QString::fromStdString(reason)] {
                if (generation == generation_) heard(link, text);
            });
        });
    if (state_) broker_->publishState(*state_);
    for (const TakenReading& reading : early_) broker_->publishReading(reading);
    early_.clear();
}

void LoadedMqttPart::publishReading(const TakenReading& reading) {
    if (!wanted_) return;
    if (!broker_) {
        early_.push_back(reading);
        return;
    }
    broker_->publishReading(reading);
    if (link_ != mqtt::BrokerLink::Connected) showStatus();
}

void LoadedMqttPart::publishSlowRun(const SlowRun& slow) {
    // A run is told slow minutes into monitoring: the broker's link is there
    // by then or the message is news of a moment it has missed.
    if (wanted_ && broker_) broker_->publishSlowRun(slow);
}

void LoadedMqttPart::publishState(bool connected, LinkState link, bool requesting) {
    state_ = stationState(connected, link, requesting);
    if (broker_) broker_->publishState(*state_);
}

void LoadedMqttPart::finish() {
    passwordPoll_.stop();
    wanted_ = false;
    if (broker_) broker_->publisher().finish();
    // At the end the old links may be waited for, within what is left.
    for (const auto& broker : retired_) broker->publisher().finish(std::chrono::milliseconds(0));
    retired_.clear();
}

void LoadedMqttPart::heard(mqtt::BrokerLink link, const QString& reason) {
    // A new attempt after a failure is still the same outage.
    if (link == mqtt::BrokerLink::Connecting && link_ == mqtt::BrokerLink::Unreachable) return;
    link_ = link;
    if (link == mqtt::BrokerLink::Connected) {
        everConnected_ = true;
        outageTold_ = false;
    }
    showStatus();
    if (link == mqtt::BrokerLink::Unreachable && !outageTold_) {
        outageTold_ = true;
        // libmosquitto's sentences end in a full stop; the notice goes on after it.
        QString why = reason;
        while (why.endsWith(u'.')) why.chop(1);
        if (reports_.notice)
            reports_.notice(QStringLiteral("The plant network broker %1:%2 cannot be reached: %3. "
                                           "Readings wait and are sent when it is back")
                                .arg(QString::fromStdString(network_.MQHost))
                                .arg(network_.MQPort)
                                .arg(why));
    }
}

void LoadedMqttPart::showStatus() {
    if (!reports_.status) return;
    const std::size_t waiting = broker_ ? broker_->publisher().waiting() : early_.size();
    switch (link_) {
        case mqtt::BrokerLink::Connected:
            reports_.status(QStringLiteral("broker connected"));
            return;
        case mqtt::BrokerLink::Connecting:
            reports_.status(QStringLiteral("broker connecting"));
            return;
        case mqtt::BrokerLink::Unreachable:
            reports_.status(QStringLiteral("broker unreachable, %1 readings waiting").arg(waiting));
            return;
    }
}

bool LoadedMqttPart::editPlantNetwork(QWidget* parent, const SettingsStore& store,
                                      const std::string& serial) {
    PlantNetworkDialog dialog(store, passwords_, serial, parent);
    dialog.setCaFile(caFile_);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace pravolix
