#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pravolix::d2xx {

// One FTDI bridge bound to the kernel's serial driver, as sysfs shows it.
struct SerialBridge {
    std::string ttyName;                // "ttyUSB0": the node under the device root
    std::string description;            // the USB product string, empty when it has none
    std::optional<std::string> serial;  // the USB serial number, absent when it has none
};

// Every ttyUSB<n> under `sysRoot`/class/tty whose USB device has FTDI's vendor
// id 0403, in the order of n, so the list does not change between refreshes.
std::vector<SerialBridge> scanSerialBridges(const std::string& sysRoot);

}  // namespace pravolix::d2xx
