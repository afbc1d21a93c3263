#pragma once

#include <cstdint>
#include <optional>

namespace pravolix {

// A log's local date and time as milliseconds since the epoch, as QDateTime
// gives it, without a QDateTime for every line: the start of each local hour
// is worked out once, and an hour in which the clock changes is left to
// QDateTime line by line.
class LocalHours {
public:
    // Empty for a date or time that does not exist.
    std::optional<std::int64_t> toMSecs(int year, int month, int day, int hour, int minute,
                                        int second);

private:
    std::int64_t key_ = -1;
    bool valid_ = false;
    bool even_ = false;
    std::int64_t hourStart_ = 0;
};

}  // namespace pravolix
