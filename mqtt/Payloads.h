#pragma once

#include <QDateTime>
#include <cstdint>
#include <string>
#include <string_view>

#include "StationTopics.h"

namespace pravolix::mqtt {

// What goes out for one judged reading.
struct ReadingMessage {
    QDateTime time;      // when it was taken, with its offset from UTC
    int value = 0;       // mm Hg
    std::string state;   // "initial-delay", "ok", "warning" or "error"
    std::string serial;  // the monitor's, single-byte
};

// {"time": "2026-12-16T10:14:07.123+01:00", "value": 742, "unit": "mmHg",
//  "state": "ok", "serial": "PV000001"}
std::string readingPayload(const ReadingMessage& reading);

// The retained Home Assistant sensor config: a pressure in mmHg, read from
// the reading topic, stale after three request intervals (at least 3 s).
std::string discoveryPayload(const StationTopics& topics, std::string_view station,
                             std::string_view serial, std::uint32_t intervalMs);

// {"dropped": 12}
std::string droppedPayload(std::uint64_t count);

// Seconds after which a station that sent nothing counts as stale.
std::uint32_t expireAfterSeconds(std::uint32_t intervalMs);

}  // namespace pravolix::mqtt
