/*
 * Turns the network settings and a judged reading into the values the broker side takes. The name
 * from stationName is meant to be passed on to brokerOptions, where it becomes part of the client
 * id.
 */
#include "PublishingValues.h"

namespace pravolix {

std::string stationName(const PlantNetworkSettings& network, const std::string& serial) {
    return network.MQStation.empty() ? serial : network.MQStation;
}

mqtt::BrokerOptions brokerOptions(const PlantNetworkSettings& network, const std::string& password,
                                  const std::string& station) {
    mqtt::BrokerOptions options;
    options.host = network.MQHost;
    options.port = network.MQPort;
    options.tls = PlantNetworkSettings::encrypted(network.MQTls);
    options.user = network.MQUser;
    const bool local =
        network.MQHost == "127.0.0.1" || network.MQHost == "::1" || network.MQHost == "localhost";
    if (options.tls || local) options.password = password;
    options.clientId = "pravolix-" + mqtt::discoveryId(station);
    return options;
}

mqtt::ReadingMessage readingMessage(const TakenReading& reading, const std::string& serial) {
    return {reading.time, reading.value, readingStateName(reading.state), serial};
}

}  // namespace pravolix
