#pragma once

#include <ostream>

#include "MonitorPort.h"
#include "Reading.h"

// Readable failure messages instead of byte dumps.
namespace pravolix {

inline void PrintTo(const MonitorEntry& entry, std::ostream* out) {
    *out << "{\"" << entry.description << "\", \"" << entry.serial << "\"}";
}

inline void PrintTo(const Reading& reading, std::ostream* out) {
    *out << "{" << reading.value << ", \"" << reading.text << "\"}";
}

}  // namespace pravolix
