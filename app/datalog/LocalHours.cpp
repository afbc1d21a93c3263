/*
 * Converts local date and time to epoch milliseconds, remembering the last hour asked for. Further
 * lines of that hour cost one comparison and a sum, unless the clock changes within it.
 */
#include "LocalHours.h"

#include <QDateTime>

namespace pravolix {

std::optional<std::int64_t> LocalHours::toMSecs(int year, int month, int day, int hour, int minute,
                                                int second) {
    // Checked before the key is built, where an hour of 100 would run into the day digits.
    if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
    // The decimal digits side by side: 5 March 2024, 07 h gives 2024030507.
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

}  // namespace pravolix
