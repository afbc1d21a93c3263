#include "LocalHours.h"

#include <QDateTime>
#include <utility>

namespace pravolix {
namespace {

constexpr std::int64_t kHour = 3600000;
constexpr std::int64_t kDay = 24 * kHour;
// 1970-01-01 as a Julian day.
constexpr std::int64_t kEpochJulianDay = 2440588;
// Far enough from an hour to be on the far side of a change of its offset.
constexpr std::int64_t kBracket = 18 * kHour;

// The local offset from UTC in ms at a moment.
std::int64_t offsetAt(std::int64_t msecsSinceEpoch) {
    return std::int64_t{QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch).offsetFromUtc()} * 1000;
}

std::int64_t floorDivide(std::int64_t value, std::int64_t by) {
    return value / by - (value % by < 0 ? 1 : 0);
}

LogStamp stampOfDateTime(const QDateTime& time) {
    const QDate date = time.date();
    const QTime clock = time.time();
    return {date.year(), date.month(), date.day(), clock.hour(), clock.minute(), clock.second()};
}

// The local wall clock's milliseconds since 1970-01-01 00:00, proleptic
// Gregorian, as date and time (days to a civil date as in H. Hinnant's
// "chrono-compatible low-level date algorithms").
LogStamp stampOfWallClock(std::int64_t wallMSecs) {
    const std::int64_t days = floorDivide(wallMSecs, kDay);
    const std::int64_t intoDay = wallMSecs - days * kDay;
    const std::int64_t shifted = days + 719468;
    const std::int64_t era = floorDivide(shifted, 146097);
    const std::int64_t dayOfEra = shifted - era * 146097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    const auto day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    const auto month =
        static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    const auto year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    const auto seconds = static_cast<int>(intoDay / 1000);
    return {year, month, day, seconds / 3600, seconds / 60 % 60, seconds % 60};
}

}  // namespace

bool LocalHours::toMSecsOfNewHour(int year, int month, int day, int hour, int minute, int second,
                                  std::int64_t& moment) {
    const std::int64_t key = keyOf(year, month, day, hour);
    if (key != key_) {
        key_ = key;
        const QDate date(year, month, day);
        valid_ = date.isValid();
        if (valid_) {
            wallHour_ = (date.toJulianDay() - kEpochJulianDay) * kDay + hour * kHour;
            // Offsets change months apart: one long before the hour and one
            // long after it bracket any change near it.
            offsets_[0] = offsetAt(wallHour_ - kBracket);
            offsets_[1] = offsetAt(wallHour_ + kBracket);
            offsetBefore_ = offsets_[0];
            if (offsets_[1] > offsets_[0]) std::swap(offsets_[0], offsets_[1]);
            for (int i = 0; i < 2; ++i) {
                // The same offset on both sides: the same answer, without asking again
                // (each ask reads the time zone's file state).
                if (i == 1 && offsets_[1] == offsets_[0]) {
                    held_[1] = held_[0];
                    break;
                }
                const bool atStart = offsetAt(wallHour_ - offsets_[i]) == offsets_[i];
                const bool atEnd = offsetAt(wallHour_ + kHour - 1 - offsets_[i]) == offsets_[i];
                held_[i] = atStart && atEnd   ? Held::Whole
                           : atStart || atEnd ? Held::Partly
                                              : Held::Never;
            }
            evenOffset_.reset();
            if (offsets_[0] == offsets_[1] || held_[1] == Held::Never)
                if (held_[0] == Held::Whole) evenOffset_ = offsets_[0];
            if (held_[0] == Held::Never && held_[1] == Held::Whole) evenOffset_ = offsets_[1];
        }
    }
    if (!valid_) return false;
    const std::int64_t wall = wallHour_ + minute * 60000 + second * 1000;
    moment = evenOffset_ ? wall - *evenOffset_ : resolve(wall);
    last_ = moment;
    return true;
}

std::int64_t LocalHours::resolve(std::int64_t wall) {
    std::int64_t lived[2];
    int count = 0;
    for (int i = 0; i < 2; ++i) {
        const std::int64_t moment = wall - offsets_[i];
        if (held_[i] == Held::Whole ||
            (held_[i] == Held::Partly && offsetAt(moment) == offsets_[i]))
            lived[count++] = moment;
    }
    // A time the clock jumped over: read with the offset before the jump.
    if (count == 0) return wall - offsetBefore_;
    for (int i = 0; i < count; ++i)
        if (!last_ || lived[i] >= *last_) return lived[i];
    return lived[count - 1];
}

LogStamp LocalHours::stampOf(std::int64_t msecsSinceEpoch) {
    const std::int64_t utcHour = floorDivide(msecsSinceEpoch, kHour);
    if (utcHour != utcHour_) {
        utcHour_ = utcHour;
        // The same offset at both ends: the clock does not change inside.
        const std::int64_t start = utcHour * kHour;
        const int atStart = QDateTime::fromMSecsSinceEpoch(start).offsetFromUtc();
        const int atEnd = QDateTime::fromMSecsSinceEpoch(start + kHour - 1).offsetFromUtc();
        utcHourOffset_.reset();
        if (atStart == atEnd) utcHourOffset_ = std::int64_t{atStart} * 1000;
    }
    if (!utcHourOffset_) return stampOfDateTime(QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch));
    return stampOfWallClock(msecsSinceEpoch + *utcHourOffset_);
}

}  // namespace pravolix
