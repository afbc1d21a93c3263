#pragma once

#include <cstdint>
#include <optional>

#include "LogFormat.h"

namespace pravolix {

// A log's local date and time to milliseconds since the epoch and back, as
// QDateTime gives them, without a QDateTime for every line: each hour's
// start or offset is worked out once, and an hour in which the clock
// changes is left to QDateTime line by line.
class LocalHours {
public:
    // Empty for a date or time that does not exist.
    std::optional<std::int64_t> toMSecs(int year, int month, int day, int hour, int minute,
                                        int second);
    // The local date and time of a moment.
    LogStamp stampOf(std::int64_t msecsSinceEpoch);

private:
    std::int64_t key_ = -1;
    bool valid_ = false;
    bool even_ = false;
    std::int64_t hourStart_ = 0;

    // The UTC hour last asked of stampOf, and its offset when it has one throughout.
    std::optional<std::int64_t> utcHour_;
    std::optional<std::int64_t> utcHourOffset_;
};

}  // namespace pravolix
