#pragma once

#include <string>

#include "BrokerHandle.h"
#include "Payloads.h"
#include "Settings.h"
#include "TakenReading.h"

namespace pravolix {

// The station's name on the broker: MQStation, or the monitor's serial.
std::string stationName(const PlantNetworkSettings& network, const std::string& serial);

// How to reach the broker. The password goes only over TLS or to this
// machine, as the mail's does.
mqtt::BrokerOptions brokerOptions(const PlantNetworkSettings& network, const std::string& password,
                                  const std::string& station);

// A judged reading as the broker's payload takes it.
mqtt::ReadingMessage readingMessage(const TakenReading& reading, const std::string& serial);

}  // namespace pravolix
