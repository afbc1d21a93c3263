#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Publisher.h"
#include "RunMessage.h"
#include "Settings.h"
#include "StationState.h"
#include "TakenReading.h"

namespace pravolix {

// One station on the broker, built the same way for the window's part and
// the station service: its name, topics and discovery config from the MQTT
// settings, its readings' payloads and its state word. Publishing never
// waits; the link itself is the Publisher's.
class BrokerStation {
public:
    struct Setup {
        PlantNetworkSettings network;
        std::string serial;
        std::string password;
        std::uint32_t intervalMs = 0;
        // Certificate authorities for the link instead of the system's (tests).
        std::string caFile;
    };

    BrokerStation(const Setup& setup, mqtt::Publisher::Listener listener);

    void publishReading(const TakenReading& reading);
    // The retained state topic's word.
    void publishState(StationState state);
    // The retained run topic: the last pump-down's figures and verdict.
    void publishRun(const JudgedRun& run);
    // The slow topic: a run under way told slow.
    void publishSlowRun(const SlowRun& slow);

    // MQStation, or the monitor's serial.
    const std::string& name() const { return name_; }
    mqtt::Publisher& publisher() { return *publisher_; }
    const mqtt::Publisher& publisher() const { return *publisher_; }

private:
    std::string serial_;
    std::string name_;
    std::unique_ptr<mqtt::Publisher> publisher_;
};

}  // namespace pravolix
