#include "MonitorReceiver.h"

#include <algorithm>

#include "ReadingConversion.h"

namespace pravolix {

MonitorReceiver::MonitorReceiver(MonitorPort& port) : port_(port) {}

std::optional<Reading> MonitorReceiver::tick() {
    callFailed_ = false;
    if (!port_.PortOpen()) return std::nullopt;
    D2XXUnit& unit = port_.unit();
    // A failed status query may leave a stale count behind; reading on it would
    // only wait out the read time-out for nothing.
    callFailed_ = unit.GetFTDeviceStatus() != d2xx::kOk;
    if (!callFailed_ && unit.RxQueueBytes > 0) {
        const std::uint32_t wanted =
            std::min<std::uint32_t>(unit.RxQueueBytes, D2XXUnit::kBufferSize);
        const std::uint32_t received = unit.ReadFTDevice(wanted);
        // Bytes reported waiting that cannot be read: the read failed.
        callFailed_ = received == 0;
        receiveText_.append(unit.ReadBuffer.data(), received);
    }
    // One line per tick, even when more are waiting.
    const std::optional<std::string> line = receiveText_.cutLine();
    if (!line) return std::nullopt;
    return readingFromLine(*line);
}

}  // namespace pravolix
