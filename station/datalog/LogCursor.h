#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DataLogReader.h"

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
    bool takeRecord(std::optional<char> separator, Record& record);
    // The file ends inside the line begun, and what there is of it is the
    // start of a record: a record a power cut left half written.
    bool cutRecordAtEnd(std::optional<char> separator) const;

    // Passes over the rest of the line begun, however long, up to its LF.
    void skipLine();

    // The start of the line begun, unprintable bytes as "?".
    std::string shownLine() const;

private:
    void fill();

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
