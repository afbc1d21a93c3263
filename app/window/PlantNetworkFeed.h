#pragma once

#include <QObject>

#include "MonitorSession.h"
#include "MqttPart.h"
#include "PartLoader.h"

namespace pravolix {

// The publishing half of the plant network link. It lives on the monitoring
// thread, beside the session whose events it hands to the part, so that
// publishing never waits on the window; the reports it gets go back to the
// window on their own.
class PlantNetworkFeed : public QObject {
public:
    PlantNetworkFeed(PartLoader<MqttPart>& loader, bool loadable, const SettingsStore& store,
                     MqttPart::Reports reports);
    // Publishes "stopped", then sends what waits, for at most 2 s.
    ~PlantNetworkFeed() override;

    // On the monitoring thread, once the session is there.
    void follow(MonitorSession& session);
    // Loads the part when publishing is on, or restarts a loaded one with the
    // settings in the file.
    void start();

private:
    void publishState();

    PartLoader<MqttPart>& loader_;
    bool loadable_;
    const SettingsStore& store_;
    MqttPart::Reports reports_;
    MonitorSession* session_ = nullptr;
    MqttPart* part_ = nullptr;
    bool requesting_ = false;
};

}  // namespace pravolix
