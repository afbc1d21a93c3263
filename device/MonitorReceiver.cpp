#include "MonitorReceiver.h"

#include <algorithm>

#include "ReadingConversion.h"

namespace pravolix {

MonitorReceiver::MonitorReceiver(MonitorPort& port) : port_(port) {}

std::optional<Reading> MonitorReceiver::tick() {
    if (!port_.PortOpen()) return std::nullopt;
    D2XXUnit& unit = port_.unit();
    // A failed status query may leave a stale count behind; reading on it would
    // only wait out the read time-out for nothing.
    if (unit.GetFTDeviceStatus() == d2xx::kOk && unit.RxQueueBytes > 0) {
        const std::uint32_t wanted =
            std::min<std::uint32_t>(unit.RxQueueBytes, D2XXUnit::kBufferSize);
        const std::uint32_t received = unit.ReadFTDevice(wanted);
        receiveText_.append(unit.ReadBuffer.data(), received);
    }
    // One line per tick, even when more are waiting.
    const std::optional<std::string> line = receiveText_.cutLine();
    if (!line) return std::nullopt;
    return readingFromLine(*line);
}

}  // namespace pravolix
