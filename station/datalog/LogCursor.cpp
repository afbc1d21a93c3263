/*
 * Walks a log by moving pos_ through a buffer that fill() refills from the source. Header lines,
 * short texts and records are matched at pos_, and a failed match leaves it on the same bytes, so
 * the caller can try another form or call skipLine(). fill(), cutRecordAtEnd() and shownLine()
 * work from lineStart_ instead, which markLineStart() sets. A refill moves the bytes, so views
 * into the buffer taken before it no longer hold.
 */
#include "LogCursor.h"

#include <algorithm>
#include <cstring>

#include "VacuumRule.h"

namespace pravolix {
namespace {

// Reads `count` digits at `p`, none past `end`.
bool digits(const char*& p, const char* end, int count, int& value) {
    if (end - p < count) return false;
    value = 0;
    for (int i = 0; i < count; ++i) {
        // The unsigned subtraction wraps for a byte below '0', so the one test against 9 refuses
        // both sides: '/' gives a huge number, ':' gives 10.
        const unsigned digit = static_cast<unsigned char>(p[i]) - unsigned{'0'};
        if (digit > 9) return false;
        value = value * 10 + static_cast<int>(digit);
    }
    p += count;
    return true;
}

bool byte(const char*& p, const char* end, char wanted) {
    if (p >= end || *p != wanted) return false;
    ++p;
    return true;
}

}  // namespace

// Fills at once, so atEnd() knows an empty log from the start. Source and progress are held by
// reference and must outlive the cursor.
LogCursor::LogCursor(const LogSource& source, const LogProgress& progress, std::size_t buffer)
    : source_(source), progress_(progress), buffer_(std::max(buffer, 4 * kRecordRoom)) {
    fill();
}

void LogCursor::fill() {
    // Keep the line begun: a message may show it.
    const std::size_t keep = std::min(lineStart_, pos_);
    // The two ranges can overlap, hence memmove. With lineStart_ 200, pos_ 230 and end_ 256, 56
    // bytes move to the front and pos_ becomes 30.
    std::memmove(buffer_.data(), buffer_.data() + keep, end_ - keep);
    end_ -= keep;
    pos_ -= keep;
    lineStart_ -= keep;
    // The source may give less than asked for; only 0 means the end. It is not called with a full
    // buffer, where 0 would mislead.
    while (end_ < buffer_.size() && !eof_) {
        const std::size_t got = source_(buffer_.data() + end_, buffer_.size() - end_);
        if (got == 0) eof_ = true;
        end_ += got;
        read_ += got;
    }
    if (progress_ && !progress_(read_)) stopped_ = true;
}

std::optional<std::string_view> LogCursor::headerLine() {
    topUp();
    if (atEnd()) return std::nullopt;
    const auto find = [&] {
        const char* from = buffer_.data() + pos_;
        return static_cast<const char*>(std::memchr(from, '\n', end_ - pos_));
    };
    const char* lineEnd = find();
    if (!lineEnd && !eof_) {
        fill();
        lineEnd = find();
        // Still no LF and more to come: the line does not fit. At the file's end a last line
        // without LF is accepted.
        if (!lineEnd && !eof_) return std::nullopt;
    }
    const std::size_t end = lineEnd ? static_cast<std::size_t>(lineEnd - buffer_.data()) : end_;
    std::string_view line(buffer_.data() + pos_, end - pos_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos_ = lineEnd ? end + 1 : end_;
    ++line_;
    return line;
}

bool LogCursor::take(std::string_view text) {
    topUp();
    if (end_ - std::min(pos_, end_) < text.size() ||
        std::string_view(buffer_.data() + pos_, text.size()) != text)
        return false;
    pos_ += text.size();
    return true;
}

std::optional<char> LogCursor::takeAny() {
    topUp();
    if (pos_ >= end_) return std::nullopt;
    return buffer_[pos_++];
}

bool LogCursor::takeLineEnd() {
    if (atEnd() || take("\r\n") || take("\n")) {
        ++line_;
        return true;
    }
    return false;
}

// Checks each byte against the end, and also serves logs without date and time. On false `record`
// may be partly overwritten, but pos_ and line_ are unchanged.
bool LogCursor::takeRecordNearEnd(std::optional<char> separator, Record& record) {
    const char* p = buffer_.data() + pos_;
    const char* const end = buffer_.data() + end_;
    if (separator) {
        const char sep = *separator;
        if (!digits(p, end, 2, record.day) || !byte(p, end, '.') ||
            !digits(p, end, 2, record.month) || !byte(p, end, '.') ||
            !digits(p, end, 4, record.year) || !byte(p, end, sep) ||
            !digits(p, end, 2, record.hour) || p >= end || isDigit(*p))
            return false;
        const char timeSeparator = *p++;
        if (!digits(p, end, 2, record.minute) || !byte(p, end, timeSeparator) ||
            !digits(p, end, 2, record.second) || !byte(p, end, sep))
            return false;
    }
    // The reading text: plain decimal from -99 to 999.
    const bool negative = byte(p, end, '-');
    int value = 0;
    int count = 0;
    // Up to four digits are read, so 1000 reaches the range test and fails there; of 00123 the 3
    // is left over and fails as a line end.
    while (p < end && isDigit(*p) && count < 4) {
        value = value * 10 + (*p++ - '0');
        ++count;
    }
    if (count == 0 || value > (negative ? 99 : VacuumRule::kHighestReading)) return false;
    record.value = negative ? -value : value;
    // The line end. A record started with its room in the buffer, so its end
    // is there unless the file ends, and then the record was cut short.
    if (p < end && *p == '\n')
        ++p;
    else if (p + 1 < end && p[0] == '\r' && p[1] == '\n')
        p += 2;
    else
        return false;
    pos_ = static_cast<std::size_t>(p - buffer_.data());
    ++line_;
    return true;
}

bool LogCursor::cutRecordAtEnd(std::optional<char> separator) const {
    if (!eof_ || end_ - lineStart_ >= kRecordRoom) return false;
    const std::string_view rest(buffer_.data() + lineStart_, end_ - lineStart_);
    std::size_t at = 0;
    const auto more = [&] { return at < rest.size(); };
    if (separator) {
        // A record's date and time, field by field: d digit, s separator, t time separator.
        static constexpr std::string_view kStamp = "dd.dd.ddddsddtddtdds";
        char timeSeparator = 0;
        for (const char expected : kStamp) {
            // The bytes ran out while all of them fitted, as in "01.02.20": a cut record.
            if (!more()) return true;
            const char c = rest[at++];
            const bool fits = expected == 'd'   ? isDigit(c)
                              : expected == 's' ? c == *separator
                              : expected == 't' ? (timeSeparator ? c == timeSeparator : !isDigit(c))
                                                : c == expected;
            if (!fits) return false;
            if (expected == 't') timeSeparator = c;
        }
    }
    if (more() && rest[at] == '-') ++at;
    std::size_t count = 0;
    while (more() && isDigit(rest[at]) && count < 3) {
        ++at;
        ++count;
    }
    // A CR whose LF is missing still counts as cut, but only after a digit.
    if (more() && count > 0 && rest[at] == '\r') ++at;
    return !more();
}

// Drops what is buffered before each refill, so the line may be longer than the buffer. After such
// a refill shownLine() can no longer show the line's start.
void LogCursor::skipLine() {
    for (;;) {
        const auto* from = buffer_.data() + pos_;
        if (const auto* lineEnd = static_cast<const char*>(std::memchr(from, '\n', end_ - pos_))) {
            pos_ = static_cast<std::size_t>(lineEnd - buffer_.data()) + 1;
            break;
        }
        // Nothing of a line passed over need be kept.
        pos_ = lineStart_ = end_;
        if (eof_) break;
        fill();
        if (stopped_) return;
    }
    ++line_;
}

std::string LogCursor::shownLine() const {
    std::string shown;
    for (std::size_t i = lineStart_; i < end_ && shown.size() < 40; ++i) {
        const char c = buffer_[i];
        if (c == '\n' || (c == '\r' && i + 1 < end_ && buffer_[i + 1] == '\n')) break;
        shown += c >= ' ' && c <= '~' ? c : '?';
    }
    return shown;
}

}  // namespace pravolix
