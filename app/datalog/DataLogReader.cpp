/*
 * Turns the bytes of a data log back into a ReadingHistory, or throws NotADataLog naming the line
 * that does not fit. A LogCursor walks the bytes once: first the fixed header, then an optional
 * column-title line, then one record after another. Whether the title line is there decides if
 * records carry date and time, and it also supplies the separator they must use. Positions and
 * values are collected first and appended to the history at the end, because spreading the
 * readings and finding gaps needs all the times together.
 */
#include "DataLogReader.h"

#include <QDateTime>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "LogFormat.h"
#include "VacuumRule.h"

namespace pravolix {
namespace {

// Cuts the log into its lines by the layout the program writes, so that a
// separator of any byte, CR and LF included, stays inside its record.
class LogCursor {
public:
    explicit LogCursor(std::string_view bytes) : bytes_(bytes) {}

    bool atEnd() const { return pos_ >= bytes_.size(); }
    int lineNumber() const { return line_; }

    // One header line up to its line end; false when there is none.
    std::optional<std::string_view> headerLine() {
        // The line ends at LF or at the end of the bytes, and one CR before that is dropped, so
        // CRLF and LF files read alike.
        if (atEnd()) return std::nullopt;
        std::size_t end = bytes_.find('\n', pos_);
        if (end == std::string_view::npos) end = bytes_.size();
        std::string_view line = bytes_.substr(pos_, end - pos_);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        pos_ = end + 1;
        ++line_;
        return line;
    }

    // Moves on only when the whole text matches, which lets a caller try one form and then another
    // from the same place.
    bool take(std::string_view text) {
        if (bytes_.substr(pos_, text.size()) != text) return false;
        pos_ += text.size();
        return true;
    }
    std::optional<char> takeAny() {
        if (atEnd()) return std::nullopt;
        return bytes_[pos_++];
    }
    // Needs exactly `count` digits, leading zeros included: "07" gives 7. After a failure the
    // digits already read stay consumed, so the caller has to give the line up.
    std::optional<int> takeDigits(int count) {
        int value = 0;
        for (int i = 0; i < count; ++i) {
            if (atEnd() || bytes_[pos_] < '0' || bytes_[pos_] > '9') return std::nullopt;
            value = value * 10 + (bytes_[pos_++] - '0');
        }
        return value;
    }
    // The reading text: plain decimal from -99 to 999.
    std::optional<int> takeReading() {
        const bool negative = take("-");
        int value = 0;
        int digits = 0;
        // Stopping at four digits keeps the value small however long the run is. "12345" is read
        // as 1234 and refused as too high; "00012" is read as 1, and the "2" left over then fails
        // as a line end.
        while (!atEnd() && bytes_[pos_] >= '0' && bytes_[pos_] <= '9' && digits < 4) {
            value = value * 10 + (bytes_[pos_++] - '0');
            ++digits;
        }
        if (digits == 0 || value > (negative ? 99 : VacuumRule::kHighestReading))
            return std::nullopt;
        return negative ? -value : value;
    }
    // A record's line end; the last line may lack one.
    bool takeLineEnd() {
        // The end of the bytes counts as a line end, and line_ goes up only on success, so a
        // refused line still has its own number.
        if (atEnd() || take("\r\n") || take("\n")) {
            ++line_;
            return true;
        }
        return false;
    }

    // The start of line `line_ + 1`, shown in the message, unprintable bytes as "?".
    std::string shownLine() const {
        std::string shown;
        // Starts at the marked line start, not at pos_, so the message shows the line from its
        // beginning even when the fault is far into it. It shows 40 characters at most.
        for (std::size_t i = lineStart_; i < bytes_.size() && shown.size() < 40; ++i) {
            const char c = bytes_[i];
            if (c == '\n' || (c == '\r' && i + 1 < bytes_.size() && bytes_[i + 1] == '\n')) break;
            shown += c >= ' ' && c <= '~' ? c : '?';
        }
        return shown;
    }
    // Must be called before each line is read, or a refusal would quote an earlier line.
    void markLineStart() { lineStart_ = pos_; }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
    std::size_t lineStart_ = 0;
    int line_ = 0;
};

// line_ counts finished lines, so the faulty one is line_ + 1. Call this before the line's end has
// been taken.
[[noreturn]] void refuse(const LogCursor& cursor, const char* what) {
    throw NotADataLog("line " + std::to_string(cursor.lineNumber() + 1) + " is not " + what +
                      ": \"" + cursor.shownLine() + "\"");
}

// Returns the serial number.
std::string readHeader(LogCursor& cursor) {
    std::string serial;
    for (std::size_t i = 0; i < kLogHeader.size(); ++i) {
        const LogHeaderLine& expected = kLogHeader[i];
        cursor.markLineStart();
        // Noted before headerLine(), which already counts the line as finished.
        const int number = cursor.lineNumber() + 1;
        const auto line = cursor.headerLine();
        // A labelled line has to match only as far as its label, since a value follows; the others
        // must match in full.
        const bool matches =
            line && (expected.labelled ? line->starts_with(expected.text) : *line == expected.text);
        if (!matches)
            throw NotADataLog("line " + std::to_string(number) + " is not the data log header: \"" +
                              cursor.shownLine() + "\"");
        if (i == kLogSerialLine) serial = std::string(line->substr(expected.text.size()));
    }
    return serial;
}

// Reads "dd.MM.yyyy", the separator, the time and the separator again. An empty result leaves the
// cursor somewhere inside the record.
std::optional<std::int64_t> takeDateAndTime(LogCursor& cursor, char separator) {
    const auto day = cursor.takeDigits(2);
    if (!day || !cursor.take(".")) return std::nullopt;
    const auto month = cursor.takeDigits(2);
    if (!month || !cursor.take(".")) return std::nullopt;
    const auto year = cursor.takeDigits(4);
    if (!year || cursor.takeAny() != separator) return std::nullopt;
    const auto hour = cursor.takeDigits(2);
    const auto timeSeparator = cursor.takeAny();
    // The character after the hour may be anything but a digit, and the same one must follow the
    // minute: "12:30:05" and "12.30.05" pass, "12:30.05" does not.
    if (!hour || !timeSeparator || (*timeSeparator >= '0' && *timeSeparator <= '9'))
        return std::nullopt;
    const auto minute = cursor.takeDigits(2);
    if (!minute || cursor.takeAny() != timeSeparator) return std::nullopt;
    const auto second = cursor.takeDigits(2);
    if (!second || cursor.takeAny() != separator) return std::nullopt;
    const QDate date(*year, *month, *day);
    const QTime time(*hour, *minute, *second);
    // Two digits can still be out of range: 31.02. or hour 24 is refused here.
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    return QDateTime(date, time).toMSecsSinceEpoch();
}

// The readings of one second spread evenly over it; a gap flagged where a
// step exceeds three times the median step.
void placeTimedReadings(std::vector<std::int64_t>& positions, std::vector<bool>& gaps) {
    for (std::size_t first = 0; first < positions.size();) {
        std::size_t end = first + 1;
        while (end < positions.size() && positions[end] == positions[first]) ++end;
        const auto count = static_cast<std::int64_t>(end - first);
        // Four readings stamped with the same second land at 0, 250, 500 and 750 ms; the integer
        // division puts three at 0, 333 and 666. The first stays in place, so the run can be
        // compared against it.
        for (std::size_t i = first + 1; i < end; ++i)
            positions[i] += static_cast<std::int64_t>(i - first) * 1000 / count;
        first = end;
    }
    gaps.assign(positions.size(), false);
    // Fewer than three readings give at most one step, which has no others to be measured against,
    // so nothing is flagged.
    if (positions.size() < 3) return;
    std::vector<std::int64_t> steps;
    steps.reserve(positions.size() - 1);
    for (std::size_t i = 1; i < positions.size(); ++i)
        steps.push_back(positions[i] - positions[i - 1]);
    auto middle = steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2);
    std::nth_element(steps.begin(), middle, steps.end());
    // With steps of 250, 250, 250 and 1250 ms the median is 250 and the limit 750, so the last
    // step is a gap. The floor of 1 ms keeps the limit above zero when the median step is 0.
    const std::int64_t longest = 3 * std::max<std::int64_t>(*middle, 1);
    // A flag belongs to the reading after the step, so the first reading never has one.
    for (std::size_t i = 1; i < positions.size(); ++i) {
        const std::int64_t step = positions[i] - positions[i - 1];
        // A clock set back is a break as well.
        gaps[i] = step > longest || step < 0;
    }
}

}  // namespace

std::string dataLogSerial(std::string_view bytes) {
    LogCursor cursor(bytes);
    return readHeader(cursor);
}

ReadingHistory readDataLog(std::string_view bytes, std::uint16_t warningLevel) {
    LogCursor cursor(bytes);
    readHeader(cursor);
    cursor.markLineStart();
    std::optional<char> separator;
    // When the first title does not match, nothing is consumed: the line is read as the first
    // record of a log without times.
    if (cursor.take(kLogColumnTitles[0])) {
        separator = cursor.takeAny();
        // The same byte must stand between all three titles; it is then required in every record.
        if (!separator || !cursor.take(kLogColumnTitles[1]) || cursor.takeAny() != separator ||
            !cursor.take(kLogColumnTitles[2]) || !cursor.takeLineEnd())
            refuse(cursor, "the column titles");
    }
    ReadingHistory history(separator.has_value());
    std::vector<std::int64_t> positions;
    std::vector<std::int16_t> values;
    // Without times the position is simply the reading's number, counted from 1.
    for (std::int64_t number = 1; !cursor.atEnd(); ++number) {
        cursor.markLineStart();
        std::int64_t position = number;
        if (separator) {
            const auto time = takeDateAndTime(cursor, *separator);
            if (!time) refuse(cursor, "a reading");
            position = *time;
        }
        const auto value = cursor.takeReading();
        if (!value || !cursor.takeLineEnd()) refuse(cursor, "a reading");
        positions.push_back(position);
        // takeReading() has already limited the value to -99 to 999, so it fits 16 bits.
        values.push_back(static_cast<std::int16_t>(*value));
    }
    std::vector<bool> gaps(positions.size(), false);
    // Reading numbers are evenly spaced by nature, so a log without times keeps every gap flag
    // false.
    if (separator) placeTimedReadings(positions, gaps);
    for (std::size_t i = 0; i < positions.size(); ++i)
        history.append(positions[i], values[i], VacuumRule::loggedState(values[i], warningLevel),
                       gaps[i]);
    return history;
}

}  // namespace pravolix
