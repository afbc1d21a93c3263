/*
 * Writes the data log's text: file names, header and records. Dates go out through putTwoDigits(),
 * which takes any number, so the year is first checked to lie in 1 to 9999 and a runtime_error is
 * thrown if it does not. The record() given a QDateTime breaks it into a LogStamp and hands that
 * to the other, which builds the line. Header and records need the same useTimeStamp and
 * separator, or the column titles do not match the columns.
 */
#include "LogFormat.h"

#include <stdexcept>

namespace pravolix {
namespace {

const std::string kLineEnd(kLogLineEnd);

constexpr const char* kNoValidClock = "The system clock gave no valid date and time";

// Keeps the last two digits of `value`, 7 as "07" and 123 as "23", and returns the place after
// them. No terminator is written.
char* putTwoDigits(char* out, int value) {
    *out++ = static_cast<char>('0' + value / 10 % 10);
    *out++ = static_cast<char>('0' + value % 10);
    return out;
}

std::string twoDigits(int value) {
    char digits[2];
    putTwoDigits(digits, value);
    return {digits, 2};
}

// Refused where the date enters: an invalid one would give digits of garbage.
const QDateTime& requireValid(const QDateTime& time) {
    if (!time.isValid() || time.date().year() < 1 || time.date().year() > 9999)
        throw std::runtime_error(kNoValidClock);
    return time;
}

std::string dateDigits(const QDate& date) {
    // 5 March 2024 gives "240305". Nothing is checked here: the callers refuse a bad date first.
    return twoDigits(date.year() % 100) + twoDigits(date.month()) + twoDigits(date.day());
}

// yymmdd_hhnnss
std::string stampDigits(const QDateTime& at) {
    requireValid(at);
    const QTime time = at.time();
    return dateDigits(at.date()) + "_" + twoDigits(time.hour()) + twoDigits(time.minute()) +
           twoDigits(time.second());
}

}  // namespace

std::string LogFormat::fileName(const QDateTime& start) {
    return std::string(kLogFilePrefix) + stampDigits(start) + ".txt";
}

std::string LogFormat::dailyFileName(const std::string& serial, const QDate& day) {
    if (!day.isValid() || day.year() < 1 || day.year() > 9999)
        throw std::runtime_error(kNoValidClock);
    return std::string(kLogFilePrefix) + serialInFileName(serial) + "_" + dateDigits(day) + ".txt";
}

std::string LogFormat::stampedFileName(const std::string& serial, const QDateTime& at,
                                       const std::string& suffix) {
    return std::string(kLogFilePrefix) + serialInFileName(serial) + "_" + stampDigits(at) + "." +
           suffix;
}

std::string LogFormat::serialInFileName(const std::string& serial) {
    std::string safe = serial;
    // Works byte by byte, so a two-byte UTF-8 letter becomes "__". Different serials can end up
    // alike: "A/1" and "A 1" both give "A_1".
    for (char& c : safe) {
        const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                           (c >= 'a' && c <= 'z') || c == '-' || c == '_';
        if (!plain) c = '_';
    }
    return safe.empty() ? "_" : safe;
}

std::string LogFormat::header(const std::string& version, const std::string& serial) const {
    const std::string values[] = {version, serial};
    // Steps on at each labelled line, so the values must stand in the header's order, one for each
    // such line; a further labelled line would read past the array.
    const std::string* value = values;
    std::string text;
    for (const LogHeaderLine& line : kLogHeader)
        text += std::string(line.text) + (line.labelled ? *value++ : "") + kLineEnd;
    if (useTimeStamp)
        text += std::string(kLogColumnTitles[0]) + separator + std::string(kLogColumnTitles[1]) +
                separator + std::string(kLogColumnTitles[2]) + kLineEnd;
    return text;
}

std::string LogFormat::record(const std::string& readingText, const QDateTime& now) const {
    // Without time stamps the clock is not looked at, so an invalid one raises nothing.
    if (!useTimeStamp) return record(readingText, LogStamp{});
    // One date() only: each costs a look at the local time.
    const QDate date = now.isValid() ? now.date() : QDate();
    const QTime time = now.time();
    // An invalid `now` has left a null date, whose year is 0, so this call throws.
    return record(readingText, LogStamp{date.year(), date.month(), date.day(), time.hour(),
                                        time.minute(), time.second()});
}

// Written digit by digit into one buffer: a record is written for every
// reading, so it costs no temporary strings.
std::string LogFormat::record(const std::string& readingText, const LogStamp& stamp) const {
    std::string text;
    if (!useTimeStamp) {
        text.reserve(readingText.size() + kLogLineEnd.size());
        text.append(readingText).append(kLogLineEnd);
        return text;
    }
    if (stamp.year < 1 || stamp.year > 9999) throw std::runtime_error(kNoValidClock);
    // The longest stamp takes 20 bytes: ten for the date, eight for the time and two separators.
    char stampText[32];
    char* out = putTwoDigits(stampText, stamp.day);
    *out++ = '.';
    out = putTwoDigits(out, stamp.month);
    *out++ = '.';
    // The year as a plain number, as it always was: no leading zeros.
    bool started = false;
    for (int unit = 1000; unit > 0; unit /= 10) {
        const int digit = stamp.year / unit % 10;
        // Zeros are dropped only before the first other digit: 987 is written "987", while 2024
        // keeps its inner 0.
        started = started || digit != 0;
        if (started) *out++ = static_cast<char>('0' + digit);
    }
    *out++ = separator;
    out = putTwoDigits(out, stamp.hour);
    *out++ = timeSeparator;
    out = putTwoDigits(out, stamp.minute);
    *out++ = timeSeparator;
    out = putTwoDigits(out, stamp.second);
    *out++ = separator;
    const auto stampSize = static_cast<std::size_t>(out - stampText);
    text.reserve(stampSize + readingText.size() + kLogLineEnd.size());
    text.append(stampText, stampSize).append(readingText).append(kLogLineEnd);
    return text;
}

// Takes the character after the first run of h in the short time format: "HH.mm" gives a dot.
char timeSeparatorOf(const QLocale& locale) {
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    const qsizetype hour = format.indexOf(QLatin1Char('h'), 0, Qt::CaseInsensitive);
    if (hour < 0) return ':';
    qsizetype i = hour;
    while (i < format.size() && format[i].toLower() == QLatin1Char('h')) ++i;
    if (i >= format.size()) return ':';
    const QChar separator = format[i];
    // A digit could not be read back, as LogCursor refuses one in this place. A quote opens
    // literal text in a Qt format, so "HH'h'mm" falls back to a colon.
    if (separator.isLetterOrNumber() || separator.isSpace() || separator.unicode() > 0x7E ||
        separator == QLatin1Char('\''))
        return ':';
    return static_cast<char>(separator.unicode());
}

}  // namespace pravolix
