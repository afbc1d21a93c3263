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

// What a data log holds: its readings and the monitor's serial number.
struct DataLog {
    ReadingHistory history;
    std::string serial;
    // The number of a last line cut short (a power cut while it was
    // written), which is not taken as a reading; 0 when the log ends whole.
    int cutLine = 0;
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

// The same from bytes in memory.
ReadingHistory readDataLog(std::string_view bytes, std::uint16_t warningLevel);
// The monitor's serial number from the log's header. Raises NotADataLog.
std::string dataLogSerial(std::string_view bytes);

}  // namespace pravolix
