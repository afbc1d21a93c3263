#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MqttPart.h"
#include "PasswordStore.h"
#include "BrokerStation.h"
#include "ThreadInbox.h"

namespace pravolix {

// The plant network part itself: one Publisher for the connected monitor,
// the broker's state for the status bar and one notice per outage, and the
// dialog. The password is read from the credential store in the background
// before the link starts.
class LoadedMqttPart : public QObject, public MqttPart {
public:
    // With the program's own credential store entry.
    LoadedMqttPart();
    // With a store the caller keeps (tests use their own entry).
    explicit LoadedMqttPart(mail::PasswordStore& passwords);
    ~LoadedMqttPart() override;

    void start(const SettingsStore& store, const std::string& serial, std::uint32_t intervalMs,
               Reports reports) override;
    void publishReading(const TakenReading& reading) override;
    void publishSlowRun(const SlowRun& slow) override;
    void publishState(bool connected, LinkState link, bool requesting) override;
    void finish() override;
    bool editPlantNetwork(QWidget* parent, const SettingsStore& store,
                          const std::string& serial) override;

    // Certificate authorities for the link instead of the system's (tests).
    void setCaFile(std::string caFile) { caFile_ = std::move(caFile); }
    const mqtt::Publisher* publisher() const {
        return broker_ ? &broker_->publisher() : nullptr;
    }

private:
    void startWhenPasswordRead();
    void heard(mqtt::BrokerLink link, const QString& reason);
    void showStatus();

    std::unique_ptr<mail::PasswordStore> owned_;
    mail::PasswordStore& passwords_;
    QTimer passwordPoll_;
    QElapsedTimer passwordWaitStarted_;
    std::string caFile_;

    PlantNetworkSettings network_;
    std::string serial_;
    std::uint32_t intervalMs_ = 0;
    Reports reports_;
    std::optional<StationState> state_;
    // A child, on the part's thread: the publisher's news; outlives the publisher.
    ThreadInbox news_{this};
    std::unique_ptr<BrokerStation> broker_;
    // Links hung up by a new start, not yet ended.
    std::vector<std::unique_ptr<BrokerStation>> retired_;
    // Readings taken before the password was read.
    std::vector<TakenReading> early_;
    // Which publisher a piece of news comes from; older ones are stale.
    int generation_ = 0;
    bool wanted_ = false;
    bool everConnected_ = false;
    bool outageTold_ = false;
    mqtt::BrokerLink link_ = mqtt::BrokerLink::Connecting;
};

}  // namespace pravolix
