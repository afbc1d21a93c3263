#include "LocalHours.h"

#include <QDateTime>

namespace pravolix {
namespace {

constexpr std::int64_t kHour = 3600000;
constexpr std::int64_t kDay = 24 * kHour;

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

std::optional<std::int64_t> LocalHours::toMSecs(int year, int month, int day, int hour, int minute,
                                                int second) {
    if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
    const std::int64_t key = ((std::int64_t{year} * 100 + month) * 100 + day) * 100 + hour;
    if (key != key_) {
        key_ = key;
        const QDate date(year, month, day);
        valid_ = date.isValid();
        if (valid_) {
            hourStart_ = QDateTime(date, QTime(hour, 0, 0)).toMSecsSinceEpoch();
            // The clock changes at most once an hour: same offset at both ends, none inside.
            even_ =
                QDateTime(date, QTime(hour, 59, 59)).toMSecsSinceEpoch() - hourStart_ == 3599000;
        }
    }
    if (!valid_) return std::nullopt;
    if (!even_)
        return QDateTime(QDate(year, month, day), QTime(hour, minute, second)).toMSecsSinceEpoch();
    return hourStart_ + minute * 60000 + second * 1000;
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
