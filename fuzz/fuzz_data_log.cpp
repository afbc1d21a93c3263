#include <QDateTime>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "DataLogReader.h"
#include "LogFormat.h"

using namespace pravolix;

namespace {

// Bytes from the input, zero once it is used up.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
    bool empty() const { return at_ >= size_; }
    std::string rest() {
        std::string bytes(reinterpret_cast<const char*>(data_ + at_), size_ - at_);
        at_ = size_;
        return bytes;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Reads through a buffer of `buffer` bytes from a source giving `piece` at most.
std::optional<DataLog> readInPieces(const std::string& bytes, std::size_t buffer,
                                    std::size_t piece) {
    std::size_t at = 0;
    return readDataLog(
        [&](char* into, std::size_t room) {
            const std::size_t count = std::min({room, piece, bytes.size() - at});
            std::copy_n(bytes.data() + at, count, into);
            at += count;
            return count;
        },
        100, {}, buffer);
}

bool same(const ReadingHistory& a, const ReadingHistory& b) {
    if (a.size() != b.size() || a.timed() != b.timed()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto x = a.at(i);
        const auto y = b.at(i);
        if (x.position != y.position || x.value != y.value || x.state != y.state ||
            x.gapBefore != y.gapBefore)
            return false;
    }
    return true;
}

// Any bytes: the reader's own error or a log, the same through any buffer.
void readAnyBytes(Input& input) {
    const std::size_t buffer = 256 + input.next() * 4;
    const std::size_t piece = 1 + input.next() * 8;
    const std::string bytes = input.rest();
    std::optional<ReadingHistory> whole;
    std::string refused;
    try {
        whole = readDataLog(bytes, 100);
    } catch (const NotADataLog& error) {
        refused = error.what();
    }
    // A header line longer than the buffer is refused there alone.
    std::size_t longest = 0;
    for (std::size_t start = 0, line = 0; line < kLogHeader.size() && start < bytes.size();
         ++line) {
        const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
        longest = std::max(longest, end - start);
        start = end + 1;
    }
    if (longest + 1 >= buffer) return;
    try {
        const auto pieces = readInPieces(bytes, buffer, piece);
        if (!whole || !pieces || !same(*whole, pieces->history)) std::abort();
    } catch (const NotADataLog& error) {
        if (refused != error.what()) std::abort();
    }
}

// Readings the program logs read back exactly: values, and times by the
// reader's rule, worked out here the plain way.
// A local time whose wall clock also stands an hour earlier or later: the
// hour the clocks go back over.
bool inRepeatedHour(const QDateTime& time) {
    const auto sameWall = [&](const QDateTime& other) {
        return other.date() == time.date() && other.time().hour() == time.time().hour();
    };
    return sameWall(time.addSecs(3600)) || sameWall(time.addSecs(-3600));
}

void roundTrip(Input& input) {
    LogFormat format;
    format.useTimeStamp = input.next() % 4 != 0;
    format.separator = static_cast<char>(input.next());
    const char timeSeparators[] = ":.-/";
    format.timeSeparator = timeSeparators[input.next() % 4];
    std::string serial;
    for (int length = input.next() % 12; length > 0; --length)
        serial += static_cast<char>(' ' + input.next() % 95);
    // Within a year either side of a clock change.
    QDateTime time = QDateTime(QDate(2024, 3, 1), QTime(0, 0)).addSecs(input.next() * 86400 * 2);
    std::string log = format.header("1.0.2.7", serial);
    std::vector<int> values;
    std::vector<std::int64_t> seconds;
    while (!input.empty() && values.size() < 500) {
        const int high = input.next();
        const int value = (high << 8 | input.next()) % 1099 - 99;
        // Mostly forward, now and then a silence or the clock set back.
        const std::uint8_t step = input.next();
        const QDateTime next = time.addMSecs(step < 200   ? step * 10
                                             : step < 250 ? (step - 199) * 60000
                                                          : -(step - 249) * 7000);
        // A clock set back into the hour that autumn repeats reads, in a log
        // of local times, as that hour's second pass, which is the reader's
        // rule; where it was the first pass no reader could tell, so it is left out.
        if (step < 250 || !inRepeatedHour(next)) time = next;
        log += format.record(std::to_string(value), time);
        values.push_back(value);
        // The record's whole second, at the instant it was written.
        seconds.push_back(time.addMSecs(-time.time().msec()).toMSecsSinceEpoch());
    }
    const auto read = readInPieces(log, 256 + input.next() * 4, 1 + values.size());
    if (!read || read->serial != serial || read->history.size() != values.size() ||
        read->history.timed() != format.useTimeStamp)
        std::abort();
    const std::size_t count = values.size();
    std::vector<std::int64_t> positions(count);
    std::vector<bool> gaps(count, false);
    for (std::size_t first = 0; first < count;) {
        std::size_t end = first;
        while (end < count && seconds[end] == seconds[first]) ++end;
        for (std::size_t i = first; i < end; ++i) {
            const auto spread = static_cast<std::int64_t>((i - first) * 1000 / (end - first));
            positions[i] = std::max(seconds[first] + spread, i > 0 ? positions[i - 1] : INT64_MIN);
        }
        if (first > 0 && seconds[first] < seconds[first - 1]) gaps[first] = true;
        first = end;
    }
    if (count >= 3) {
        std::vector<std::int64_t> steps;
        for (std::size_t i = 1; i < count; ++i) steps.push_back(positions[i] - positions[i - 1]);
        std::sort(steps.begin(), steps.end());
        const std::int64_t longest = 3 * std::max<std::int64_t>(steps[(count - 1) / 2], 1);
        for (std::size_t i = 1; i < count; ++i)
            gaps[i] = gaps[i] || positions[i] - positions[i - 1] > longest;
    } else {
        gaps.assign(count, false);
    }
    for (std::size_t i = 0; i < count; ++i) {
        const auto entry = read->history.at(i);
        const std::int64_t position =
            format.useTimeStamp ? positions[i] : static_cast<std::int64_t>(i + 1);
        if (entry.value != values[i] || entry.position != position ||
            entry.gapBefore != (format.useTimeStamp && gaps[i]))
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Local time with clock changes: an hour skipped, one repeated.
    setenv("TZ", "Europe/Berlin", 1);
    return 0;
}

// Input: the first byte picks a round trip or bytes read as they are.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(data, size);
    if (input.next() % 2 == 0)
        roundTrip(input);
    else
        readAnyBytes(input);
    return 0;
}
