/*
 * Publishes one station's readings, states and runs to a broker, turning each into its payload
 * before handing it to the publisher that the constructor sets up.
 */
#include "BrokerStation.h"

#include "Payloads.h"
#include "PublishingValues.h"

namespace pravolix {

BrokerStation::BrokerStation(const Setup& setup, mqtt::Publisher::Listener listener)
    : serial_(setup.serial), name_(stationName(setup.network, setup.serial)) {
    // The publisher and the discovery payload get the same topics, so what is announced matches
    // what is used.
    const auto topics = mqtt::StationTopics::make(setup.network.MQPrefix, name_);
    mqtt::BrokerOptions options = brokerOptions(setup.network, setup.password, name_);
    // Has to be set before the options are moved into the publisher.
    options.caFile = setup.caFile;
    publisher_ = std::make_unique<mqtt::Publisher>(
        std::move(options), topics,
        mqtt::discoveryPayload(topics, name_, serial_, setup.intervalMs), std::move(listener));
}

void BrokerStation::publishReading(const TakenReading& reading) {
    publisher_->publishReading(mqtt::readingPayload(readingMessage(reading, serial_)));
}

void BrokerStation::publishState(StationState state) {
    publisher_->publishState(stationStateName(state));
}

void BrokerStation::publishRun(const JudgedRun& run) {
    publisher_->publishRun(runPayload(serial_, run));
}

void BrokerStation::publishSlowRun(const SlowRun& slow) {
    publisher_->publishSlowRun(slowRunPayload(serial_, slow));
}

}  // namespace pravolix
