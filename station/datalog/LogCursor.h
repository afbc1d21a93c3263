#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DataLogReader.h"
#include "VacuumRule.h"

namespace pravolix {

// Walks a log streamed through a buffer of fixed size. Lines are cut by the
// layout the program writes, so that a separator of any byte, CR and LF
// included, stays inside its record. The buffer is topped up whenever less
// than a record's room is left, keeping the line begun, so a record and the
// start of a line shown in a message are always whole in it.
class LogCursor {
public:
    // More than the longest record (27 bytes) and the 40 bytes a message shows.
    static constexpr std::size_t kRecordRoom = 64;

    LogCursor(const LogSource& source, const LogProgress& progress, std::size_t buffer);

    bool atEnd() const { return eof_ && pos_ >= end_; }
    // The read was stopped by its progress.
    bool stopped() const { return stopped_; }
    int lineNumber() const { return line_; }
    void markLineStart() { lineStart_ = pos_; }
    void topUp() {
        if (!eof_ && end_ - pos_ < kRecordRoom) fill();
    }

    // One header line up to its line end; none past the end or when the line
    // is longer than the buffer.
    std::optional<std::string_view> headerLine();
    bool take(std::string_view text);
    std::optional<char> takeAny();
    // A record's line end; the last line may lack one.
    bool takeLineEnd();

    // One record: its date and time as the fields read (when `separator` is
    // given) and its reading, up to its line end; false when the line is not
    // one, or is one cut short.
    struct Record {
        int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
        int value = 0;
    };
    // Inline: a long log is millions of records, nearly all of them with
    // their room in the buffer and a date and time.
    [[gnu::always_inline]] bool takeRecord(std::optional<char> separator, Record& record) {
        if (!separator || end_ - pos_ < kRecordRoom) return takeRecordNearEnd(separator, record);
        const char* p = buffer_.data() + pos_;
        if (!stampAt(p, *separator, record) || !valueAt(p, record)) return false;
        pos_ = static_cast<std::size_t>(p - buffer_.data());
        ++line_;
        return true;
    }
    // The file ends inside the line begun, and what there is of it is the
    // start of a record: a record a power cut left half written.
    bool cutRecordAtEnd(std::optional<char> separator) const;

    // Passes over the rest of the line begun, however long, up to its LF.
    void skipLine();

    // The start of the line begun, unprintable bytes as "?".
    std::string shownLine() const;

private:
    // The parts of a record at `p`, which has a record's room before the
    // buffer's end, so no byte is checked against it; `p` moves past them.
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    // Two digits at p[at].
    static bool twoDigits(const char* p, int at, int& value) {
        const unsigned tens = static_cast<unsigned char>(p[at]) - unsigned{'0'};
        const unsigned ones = static_cast<unsigned char>(p[at + 1]) - unsigned{'0'};
        value = static_cast<int>(tens * 10 + ones);
        return tens <= 9 && ones <= 9;
    }
    // The date and time, "dd.mm.yyyy" `sep` "hh" t "mm" t "ss" `sep`, t any
    // byte but a digit. The date and hour are the same bytes as the last
    // record's for an hour of lines: they are compared, not read again.
    [[gnu::always_inline]] bool stampAt(const char*& p, char sep, Record& record) {
        std::uint64_t head = 0, tail = 0;
        std::memcpy(&head, p, sizeof head);
        std::memcpy(&tail, p + kHourText - sizeof tail, sizeof tail);
        if (head != hourHead_ || tail != hourTail_ || !hourKnown_) {
            int day = 0, month = 0, century = 0, year = 0, hour = 0;
            if (!twoDigits(p, 0, day) || p[2] != '.' || !twoDigits(p, 3, month) || p[5] != '.' ||
                !twoDigits(p, 6, century) || !twoDigits(p, 8, year) || p[10] != sep ||
                !twoDigits(p, 11, hour))
                return false;
            hour_ = {day, month, century * 100 + year, hour};
            hourHead_ = head;
            hourTail_ = tail;
            hourKnown_ = true;
        }
        record.day = hour_.day;
        record.month = hour_.month;
        record.year = hour_.year;
        record.hour = hour_.hour;
        if (isDigit(p[13]) || !twoDigits(p, 14, record.minute) || p[16] != p[13] ||
            !twoDigits(p, 17, record.second) || p[19] != sep)
            return false;
        p += 20;
        return true;
    }
    // The reading, plain decimal from -99 to 999, and its line end.
    static bool valueAt(const char*& p, Record& record) {
        const bool negative = *p == '-';
        p += negative ? 1 : 0;
        // One digit, then up to three more.
        if (!isDigit(p[0])) return false;
        int value = *p++ - '0';
        for (int more = 0; more < 3 && isDigit(*p); ++more) value = value * 10 + (*p++ - '0');
        if (value > (negative ? 99 : VacuumRule::kHighestReading)) return false;
        record.value = negative ? -value : value;
        if (*p == '\n') {
            ++p;
            return true;
        }
        if (p[0] != '\r' || p[1] != '\n') return false;
        p += 2;
        return true;
    }

    bool takeRecordNearEnd(std::optional<char> separator, Record& record);
    void fill();

    // The date and hour of the last record read at fixed places, its
    // text ("dd.mm.yyyy" separator "hh") as two words that overlap.
    static constexpr std::size_t kHourText = 13;
    struct Hour {
        int day = 0, month = 0, year = 0, hour = 0;
    };
    Hour hour_;
    std::uint64_t hourHead_ = 0;
    std::uint64_t hourTail_ = 0;
    bool hourKnown_ = false;

    const LogSource& source_;
    const LogProgress& progress_;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::size_t lineStart_ = 0;
    std::uint64_t read_ = 0;
    bool eof_ = false;
    bool stopped_ = false;
    int line_ = 0;
};

}  // namespace pravolix
