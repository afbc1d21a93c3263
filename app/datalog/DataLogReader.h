#pragma once

#include <cstdint>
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

// Reads the bytes of a data log back into its readings: with date and time
// against local time, without them against the reading number (1, 2, ...).
// Any separator is taken from the column-title line. A log tells no initial
// delay, so a reading counts as a warning above `warningLevel` and as a
// fault below the fault threshold. A log's times are whole seconds: the
// readings of one second are spread evenly over it, and a step of more than
// three times the median step is a gap. Raises NotADataLog.
ReadingHistory readDataLog(std::string_view bytes, std::uint16_t warningLevel);

// The monitor's serial number from the log's header. Raises NotADataLog.
std::string dataLogSerial(std::string_view bytes);

}  // namespace pravolix
