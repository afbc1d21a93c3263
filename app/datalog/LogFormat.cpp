/*
 * Builds the texts of a data log: its file name, its header and its records. The header's column
 * titles and the date and time in each record both depend on useTimeStamp and use the same
 * separator, which is how the reader recognises a timed log. Dates pass requireValid() before
 * their digits are written.
 */
#include "LogFormat.h"

#include <stdexcept>

namespace pravolix {
namespace {

const std::string kLineEnd(kLogLineEnd);

// Keeps the last two digits, with a leading zero: 7 gives "07".
std::string twoDigits(int value) {
    return std::string{char('0' + value / 10 % 10), char('0' + value % 10)};
}

// Refused where the date enters: an invalid one would give digits of garbage.
const QDateTime& requireValid(const QDateTime& time) {
    // QDateTime also represents years before 1 and after 9999, which would not fit the four-digit
    // year of a record.
    if (!time.isValid() || time.date().year() < 1 || time.date().year() > 9999)
        throw std::runtime_error("The system clock gave no valid date and time");
    return time;
}

}  // namespace

std::string LogFormat::fileName(const QDateTime& start) {
    requireValid(start);
    const QDate date = start.date();
    const QTime time = start.time();
    // For 5 March 2024, 07:08:09, the prefix is followed by "240305_070809.txt".
    return std::string(kLogFilePrefix) + twoDigits(date.year() % 100) + twoDigits(date.month()) +
           twoDigits(date.day()) + "_" + twoDigits(time.hour()) + twoDigits(time.minute()) +
           twoDigits(time.second()) + ".txt";
}

std::string LogFormat::header(const std::string& version, const std::string& serial) const {
    const std::string values[] = {version, serial};
    const std::string* value = values;
    std::string text;
    // Labelled lines take the values in turn, version first and then serial. kLogHeader must
    // therefore have no more than two of them, in that order, or the pointer runs past the array.
    for (const LogHeaderLine& line : kLogHeader)
        text += std::string(line.text) + (line.labelled ? *value++ : "") + kLineEnd;
    if (useTimeStamp)
        text += std::string(kLogColumnTitles[0]) + separator + std::string(kLogColumnTitles[1]) +
                separator + std::string(kLogColumnTitles[2]) + kLineEnd;
    return text;
}

std::string LogFormat::record(const std::string& readingText, const QDateTime& now) const {
    std::string text;
    if (useTimeStamp) {
        // A record without a time stamp does not use `now`, so an invalid clock stops only timed
        // logs.
        requireValid(now);
        const QDate date = now.date();
        const QTime time = now.time();
        text = twoDigits(date.day()) + "." + twoDigits(date.month()) + "." +
               std::to_string(date.year()) + separator + twoDigits(time.hour()) + timeSeparator +
               twoDigits(time.minute()) + timeSeparator + twoDigits(time.second()) + separator;
    }
    return text + readingText + kLineEnd;
}

// Takes the character right after the hour in the locale's short time format: "HH:mm" gives ':'
// and "H.mm" gives '.'. Where that is no plain ASCII sign, the result is ':'.
char timeSeparatorOf(const QLocale& locale) {
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    const qsizetype hour = format.indexOf(QLatin1Char('h'), 0, Qt::CaseInsensitive);
    if (hour < 0) return ':';
    qsizetype i = hour;
    while (i < format.size() && format[i].toLower() == QLatin1Char('h')) ++i;
    if (i >= format.size()) return ':';
    const QChar separator = format[i];
    // A quote opens literal text in a Qt format, as in "HH'h'mm", and is not itself a separator.
    // Digits are barred too, as the reader could not tell them from the time.
    if (separator.isLetterOrNumber() || separator.isSpace() || separator.unicode() > 0x7E ||
        separator == QLatin1Char('\''))
        return ':';
    return static_cast<char>(separator.unicode());
}

}  // namespace pravolix
