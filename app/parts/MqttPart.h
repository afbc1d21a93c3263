#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <string>

#include "JudgedRun.h"
#include "MonitorState.h"
#include "SettingsStore.h"
#include "TakenReading.h"

class QWidget;

namespace pravolix {

// What the window asks of the plant network: publishing each judged reading
// and the monitoring's state to the MQTT broker, and the "Plant network…"
// dialog. Loaded from a module of its own when first needed (PlantNetworkLink),
// so that with publishing off nothing of it is loaded.
class MqttPart {
public:
    // The module's entry point takes nothing and returns a new MqttPart that
    // the caller owns. The publishing calls come from the monitoring thread,
    // the dialog from the window's.
    static constexpr const char* kEntryName = "pravolix_mqtt_part_create";
    static constexpr const char* kName = "plant network";

    // Called on the thread that publishes: the broker's state for the status
    // bar, and one notice per outage.
    struct Reports {
        std::function<void(const QString&)> status;
        std::function<void(const QString&)> notice;
    };

    virtual ~MqttPart() = default;

    // Publishes for the monitor `serial` with the settings in the file as
    // they are now, replacing any earlier link; with UseMQ off it only ends
    // that link. Never waits on the network.
    virtual void start(const SettingsStore& store, const std::string& serial,
                       std::uint32_t intervalMs, Reports reports) = 0;
    virtual void publishReading(const TakenReading& reading) = 0;
    // A pump-down under way told slow, on the station's slow topic.
    virtual void publishSlowRun(const SlowRun& slow) = 0;
    // How the monitoring stands; the part gives it the station's word.
    virtual void publishState(bool connected, LinkState link, bool requesting) = 0;
    // Sends what waits and "offline", for at most 2 s; then nothing is published.
    virtual void finish() = 0;
    // The dialog, modal; true when the settings were saved.
    virtual bool editPlantNetwork(QWidget* parent, const SettingsStore& store,
                                  const std::string& serial) = 0;
};

}  // namespace pravolix
