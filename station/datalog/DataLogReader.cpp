/*
 * Turns the text of a data log back into readings in one forward pass of a LogCursor. The header
 * comes first, then the column titles, whose separator decides whether records carry time stamps,
 * then the records, so these steps must run in that order on one cursor. Timed records go through
 * TimedReadings, which spreads the readings of one second; untimed ones are appended by their
 * number. Reading a whole log and appending to a history share these steps, and the in-memory
 * functions wrap their bytes as a LogSource.
 */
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
        // Taken before headerLine moves the cursor on, so the message names the line that failed.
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
    // Without the first title there is no title line: what stands here is left to be read as the
    // first record.
    if (!cursor.take(kLogColumnTitles[0])) return std::nullopt;
    const auto separator = cursor.takeAny();
    // Both gaps between the titles must hold the same character; a tab first and a comma second is
    // refused.
    if (!separator || !cursor.take(kLogColumnTitles[1]) || cursor.takeAny() != separator ||
        !cursor.take(kLogColumnTitles[2]) || !cursor.takeLineEnd())
        refuse(cursor, "the column titles");
    return separator;
}

// Appends the readings one by one. Readings of one second are appended at
// that second and spread over it once the next second begins.
class TimedReadings {
public:
    TimedReadings(ReadingHistory& history, std::uint16_t warningLevel,
                  const LogReadOptions& options)
        : history_(history), warningLevel_(warningLevel), options_(options) {}

    void add(std::int64_t second, int value) {
        // A second counts only once it is over: with `until` at 5000, second 4000 is kept and 5000
        // is not. Readings outside the window return before any state changes, so they neither end
        // a second nor cause a break.
        if (second < options_.from || second > options_.until - 1000) return;
        if (count_ > 0 && second != second_) {
            // One reading a second needs no spreading (most logs at Interval 1000).
            if (count_ > 1) history_.spreadLast(count_, second_);
            // A clock set back is a break.
            gapBefore_ = second < second_;
            count_ = 0;
        }
        second_ = second;
        // Only the first reading of a second can carry the break; the others of that second follow
        // on from it.
        history_.append(second, value, VacuumRule::loggedState(value, warningLevel_),
                        count_ == 0 && gapBefore_);
        ++count_;
    }
    // The last second has no later one to trigger its spreading, so this must run after the last
    // add.
    void finish() {
        if (count_ > 0) history_.spreadLast(count_, second_);
    }

private:
    ReadingHistory& history_;
    std::uint16_t warningLevel_;
    const LogReadOptions& options_;
    std::int64_t second_ = 0;
    std::size_t count_ = 0;
    bool gapBefore_ = false;
};

// The records after the header into `history`; false when stopped.
bool readRecords(LogCursor& cursor, std::optional<char> separator, ReadingHistory& history,
                 std::uint16_t warningLevel, const LogReadOptions& options, LogReadNotes& notes) {
    TimedReadings timed(history, warningLevel, options);
    LocalHours hours;
    LogCursor::Record record;
    for (std::int64_t number = 1;; ++number) {
        cursor.topUp();
        // A stop leaves the readings appended so far in the history, the last second still
        // unspread.
        if (cursor.stopped()) return false;
        if (cursor.atEnd()) break;
        cursor.markLineStart();
        const int line = cursor.lineNumber() + 1;
        if (!cursor.takeRecord(separator, record)) {
            if (cursor.cutRecordAtEnd(separator)) {
                notes.cutLine = line;
                notes.skippedLines += options.skipForeignLines ? 1 : 0;
                break;
            }
            if (!options.skipForeignLines) refuse(cursor, "a reading", line);
            cursor.skipLine();
            ++notes.skippedLines;
            // A foreign line uses up no reading number: after reading 1 and one such line, the
            // next reading is still 2.
            --number;
            continue;
        }
        if (!separator) {
            history.append(number, record.value,
                           VacuumRule::loggedState(record.value, warningLevel));
            continue;
        }
        std::int64_t time = 0;
        if (!hours.toMSecs(record.year, record.month, record.day, record.hour, record.minute,
                           record.second, time)) {
            // The record has the right form but names no real date, such as 30 February.
            // takeRecord has already passed the line, so skipLine here would lose the next one.
            if (!options.skipForeignLines) refuse(cursor, "a reading", line);
            ++notes.skippedLines;
            continue;
        }
        timed.add(time, record.value);
    }
    if (separator) timed.finish();
    return true;
}

}  // namespace

std::optional<DataLog> readDataLog(const LogSource& source, std::uint16_t warningLevel,
                                   const LogProgress& progress, std::size_t buffer) {
    LogCursor cursor(source, progress, buffer);
    DataLog log;
    log.serial = readHeader(cursor);
    const std::optional<char> separator = readColumnTitles(cursor);
    log.history = ReadingHistory(separator.has_value());
    // The default options refuse foreign lines and set no time window; `log` also serves as the
    // notes, so the cut line lands in the result.
    if (!readRecords(cursor, separator, log.history, warningLevel, {}, log)) return std::nullopt;
    if (separator) flagLogGaps(log.history);
    return log;
}

std::optional<LogReadNotes> appendDataLog(const LogSource& source, ReadingHistory& into,
                                          std::uint16_t warningLevel, const LogReadOptions& options,
                                          const LogProgress& progress, std::size_t buffer) {
    LogCursor cursor(source, progress, buffer);
    LogReadNotes notes;
    notes.serial = readHeader(cursor);
    const std::optional<char> separator = readColumnTitles(cursor);
    // Checked before the first record, so a log of the wrong kind leaves `into` untouched.
    if (separator.has_value() != into.timed())
        throw NotADataLog(separator ? "a log with time stamps where none are wanted"
                                    : "a log without time stamps");
    if (!readRecords(cursor, separator, into, warningLevel, options, notes)) return std::nullopt;
    return notes;
}

namespace {

// The source consumes the caller's view itself, which must outlive it and is shorter after each
// call; an empty view gives 0, the end of the log.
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
    // Large logs stay at the streaming size: 5,000,000 bytes still get 1,048,576.
    return std::clamp(bytes.size() + 1, 4 * LogCursor::kRecordRoom, kLogReadBuffer);
}

}  // namespace

ReadingHistory readDataLog(std::string_view bytes, std::uint16_t warningLevel) {
    const std::size_t buffer = bufferFor(bytes);
    // Without a progress function nothing stops the read, so the result holds a log whenever no
    // exception is raised.
    return std::move(readDataLog(sourceOf(bytes), warningLevel, {}, buffer)->history);
}

std::string dataLogSerial(std::string_view bytes) {
    const LogSource source = sourceOf(bytes);
    const LogProgress none;
    LogCursor cursor(source, none, bufferFor(bytes));
    // Only the header is checked; a bad record further down goes unnoticed here.
    return readHeader(cursor);
}

}  // namespace pravolix
