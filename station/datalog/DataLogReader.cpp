#include "DataLogReader.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "LocalHours.h"
#include "LogCursor.h"
#include "LogFormat.h"
#include "LogGaps.h"
#include "VacuumRule.h"

namespace pravolix {
namespace {

[[noreturn]] void refuse(const LogCursor& cursor, const char* what, int number) {
    throw NotADataLog("line " + std::to_string(number) + " is not " + what + ": \"" +
                      cursor.shownLine() + "\"");
}
[[noreturn]] void refuse(const LogCursor& cursor, const char* what) {
    refuse(cursor, what, cursor.lineNumber() + 1);
}

// Returns the serial number.
std::string readHeader(LogCursor& cursor) {
    std::string serial;
    for (std::size_t i = 0; i < kLogHeader.size(); ++i) {
        const LogHeaderLine& expected = kLogHeader[i];
        cursor.markLineStart();
        const int number = cursor.lineNumber() + 1;
        const auto line = cursor.headerLine();
        const bool matches =
            line && (expected.labelled ? line->starts_with(expected.text) : *line == expected.text);
        if (!matches)
            throw NotADataLog("line " + std::to_string(number) + " is not the data log header: \"" +
                              cursor.shownLine() + "\"");
        if (i == kLogSerialLine) serial = std::string(line->substr(expected.text.size()));
    }
    return serial;
}

// The separator the column titles name; none for a log without time stamps.
std::optional<char> readColumnTitles(LogCursor& cursor) {
    cursor.markLineStart();
    if (!cursor.take(kLogColumnTitles[0])) return std::nullopt;
    const auto separator = cursor.takeAny();
    if (!separator || !cursor.take(kLogColumnTitles[1]) || cursor.takeAny() != separator ||
        !cursor.take(kLogColumnTitles[2]) || !cursor.takeLineEnd())
        refuse(cursor, "the column titles");
    return separator;
}

// Appends the readings one by one. Readings of one second are appended at
// that second and spread over it once the next second begins.
class TimedReadings {
public:
    TimedReadings(ReadingHistory& history, std::uint16_t warningLevel)
        : history_(history), warningLevel_(warningLevel) {}

    void add(std::int64_t second, int value) {
        if (count_ > 0 && second != second_) {
            history_.spreadLast(count_, second_);
            // A clock set back is a break.
            gapBefore_ = second < second_;
            count_ = 0;
        }
        second_ = second;
        history_.append(second, value, VacuumRule::loggedState(value, warningLevel_),
                        count_ == 0 && gapBefore_);
        ++count_;
    }
    void finish() { history_.spreadLast(count_, second_); }

private:
    ReadingHistory& history_;
    std::uint16_t warningLevel_;
    std::int64_t second_ = 0;
    std::size_t count_ = 0;
    bool gapBefore_ = false;
};

}  // namespace

std::optional<DataLog> readDataLog(const LogSource& source, std::uint16_t warningLevel,
                                   const LogProgress& progress, std::size_t buffer) {
    LogCursor cursor(source, progress, buffer);
    DataLog log{ReadingHistory(), readHeader(cursor)};
    const std::optional<char> separator = readColumnTitles(cursor);
    log.history = ReadingHistory(separator.has_value());
    ReadingHistory& history = log.history;
    TimedReadings timed(history, warningLevel);
    LocalHours hours;
    LogCursor::Record record;
    for (std::int64_t number = 1;; ++number) {
        cursor.topUp();
        if (cursor.stopped()) return std::nullopt;
        if (cursor.atEnd()) break;
        cursor.markLineStart();
        const int line = cursor.lineNumber() + 1;
        if (!cursor.takeRecord(separator, record)) {
            if (!cursor.cutRecordAtEnd(separator)) refuse(cursor, "a reading", line);
            log.cutLine = line;
            break;
        }
        if (!separator) {
            history.append(number, record.value,
                           VacuumRule::loggedState(record.value, warningLevel));
            continue;
        }
        const auto time = hours.toMSecs(record.year, record.month, record.day, record.hour,
                                        record.minute, record.second);
        if (!time) refuse(cursor, "a reading", line);
        timed.add(*time, record.value);
    }
    if (separator) {
        timed.finish();
        flagLogGaps(history);
    }
    return log;
}

namespace {

LogSource sourceOf(std::string_view& bytes) {
    return [&bytes](char* into, std::size_t room) {
        const std::size_t count = std::min(room, bytes.size());
        std::memcpy(into, bytes.data(), count);
        bytes.remove_prefix(count);
        return count;
    };
}

// Bytes in memory need no more buffer than they fill.
std::size_t bufferFor(std::string_view bytes) {
    return std::clamp(bytes.size() + 1, 4 * LogCursor::kRecordRoom, kLogReadBuffer);
}

}  // namespace

ReadingHistory readDataLog(std::string_view bytes, std::uint16_t warningLevel) {
    const std::size_t buffer = bufferFor(bytes);
    return std::move(readDataLog(sourceOf(bytes), warningLevel, {}, buffer)->history);
}

std::string dataLogSerial(std::string_view bytes) {
    const LogSource source = sourceOf(bytes);
    const LogProgress none;
    LogCursor cursor(source, none, bufferFor(bytes));
    return readHeader(cursor);
}

}  // namespace pravolix
