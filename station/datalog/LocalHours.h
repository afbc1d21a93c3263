#pragma once

#include <cstdint>
#include <optional>

#include "LogFormat.h"

namespace pravolix {

// A log's local date and time to milliseconds since the epoch and back, as
// QDateTime gives them, without a QDateTime for every line: each hour's
// offsets are worked out once, and an hour in which the clock changes is
// looked at line by line. A log's times carry no offset, so the hour the
// clock goes back over appears twice in it: it is read in the log's order,
// the first pass as the earlier moment and the second as the later one,
// neither folded onto the other nor put before it.
class LocalHours {
public:
    // Into `moment`; false for a date or time that does not exist. Asked in
    // the log's order: a local time lived twice is the earliest moment not
    // before the last one given, or the later of the two. Inline for the
    // lines of an hour already looked at with one offset throughout; no
    // optional, whose two parts cost a stall when read back as one.
    bool toMSecs(int year, int month, int day, int hour, int minute, int second,
                 std::int64_t& moment) {
        if (hour > 23 || minute > 59 || second > 59) return false;
        if (keyOf(year, month, day, hour) != key_ || !valid_ || !evenOffset_)
            return toMSecsOfNewHour(year, month, day, hour, minute, second, moment);
        moment = wallHour_ + minute * 60000 + second * 1000 - *evenOffset_;
        last_ = moment;
        return true;
    }
    // The local date and time of a moment.
    LogStamp stampOf(std::int64_t msecsSinceEpoch);

private:
    static std::int64_t keyOf(int year, int month, int day, int hour) {
        return ((std::int64_t{year} * 100 + month) * 100 + day) * 100 + hour;
    }
    bool toMSecsOfNewHour(int year, int month, int day, int hour, int minute, int second,
                          std::int64_t& moment);
    // The moment of a wall-clock time given as ms from 1970-01-01 00:00 local.
    std::int64_t resolve(std::int64_t wall);

    std::int64_t key_ = -1;
    bool valid_ = false;
    // The hour's wall clock as ms from 1970-01-01 00:00 local.
    std::int64_t wallHour_ = 0;
    // The offsets in ms before and after any change near the hour, the
    // earlier moment's first, and how much of the hour each holds for.
    enum class Held { Never, Partly, Whole };
    std::int64_t offsets_[2] = {0, 0};
    std::int64_t offsetBefore_ = 0;
    Held held_[2] = {Held::Never, Held::Never};
    // The one offset of an hour lived once, with no change inside.
    std::optional<std::int64_t> evenOffset_;
    std::optional<std::int64_t> last_;

    // The UTC hour last asked of stampOf, and its offset when it has one throughout.
    std::optional<std::int64_t> utcHour_;
    std::optional<std::int64_t> utcHourOffset_;
};

}  // namespace pravolix
