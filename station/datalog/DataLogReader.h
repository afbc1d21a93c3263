#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ReadingHistory.h"

namespace pravolix {

// A file that is not a data log of this program; the text names the first
// line that is wrong.
class NotADataLog : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a read found in a log besides its readings.
struct LogReadNotes {
    std::string serial;
    // The number of a last line cut short (a power cut while it was
    // written), which is not taken as a reading; 0 when the log ends whole.
    int cutLine = 0;
    // Lines passed over as no record (with `skipForeignLines`), the cut one included.
    int skippedLines = 0;
};

// What a data log holds: its readings and the monitor's serial number.
struct DataLog : LogReadNotes {
    ReadingHistory history;
};

// How a read takes a log's records.
struct LogReadOptions {
    // A line that is no record (another program's, or one cut short before
    // the service wrote on) is passed over and counted instead of refusing
    // the log. The header must still be whole.
    bool skipForeignLines = false;
    // Only readings from `from` and of seconds that ended by `until` (ms since
    // the epoch) are kept: a second a writer may still be filling is left to it.
    std::int64_t from = INT64_MIN;
    std::int64_t until = INT64_MAX;
};

// Gives the next bytes of a log into `into`, at most `room`; 0 at its end.
using LogSource = std::function<std::size_t(char* into, std::size_t room)>;
// Told how many bytes have been read so far; false stops the read.
using LogProgress = std::function<bool(std::uint64_t bytesRead)>;

// The bytes a read holds at once: the log streams through them.
inline constexpr std::size_t kLogReadBuffer = std::size_t{1} << 20;

// Reads a data log back into its readings: with date and time against local
// time, without them against the reading number (1, 2, ...). Any separator
// is taken from the column-title line. A log tells no initial delay, so a
// reading counts as a warning above `warningLevel` and as a fault below the
// fault threshold. A log's times are whole seconds: the readings of one
// second are spread evenly over it, and a step of more than three times the
// median step is a gap, as is a clock set back. Holds the readings and a
// buffer of `buffer` bytes (at least 256), never the whole file. Empty when
// `progress` stopped it. Raises NotADataLog, except for a last record cut
// short, which it tells in `cutLine`.
std::optional<DataLog> readDataLog(const LogSource& source, std::uint16_t warningLevel,
                                   const LogProgress& progress = {},
                                   std::size_t buffer = kLogReadBuffer);

// Appends a log's readings to `into`, whose positions it keeps (a log with
// time stamps into a timed history, one without into one that is not):
// the same rules as above, but the gaps are left for the caller to flag
// once over the whole series (`flagLogGaps`). Raises NotADataLog; empty when
// `progress` stopped it.
std::optional<LogReadNotes> appendDataLog(const LogSource& source, ReadingHistory& into,
                                          std::uint16_t warningLevel, const LogReadOptions& options,
                                          const LogProgress& progress = {},
                                          std::size_t buffer = kLogReadBuffer);

// The same from bytes in memory.
ReadingHistory readDataLog(std::string_view bytes, std::uint16_t warningLevel);
// The monitor's serial number from the log's header. Raises NotADataLog.
std::string dataLogSerial(std::string_view bytes);

}  // namespace pravolix
