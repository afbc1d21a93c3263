#pragma once

#include <cstdint>

#include "ReadingState.h"

namespace pravolix {

// The warning level and the fault threshold: the one place a reading is
// compared with them. Readings are compared as the monitor's 16-bit value,
// so -5 is held as 65531: above every usual warning level, never a fault.
struct VacuumRule {
    static constexpr std::uint16_t kFaultThreshold = 10;
    // Three digits after "mmHg:": nothing a monitor sends reads higher.
    static constexpr int kHighestReading = 999;

    static constexpr std::uint16_t held(int value) { return static_cast<std::uint16_t>(value); }
    static constexpr bool isWarning(int value, std::uint16_t warningLevel) {
        return held(value) > warningLevel;
    }
    static constexpr bool isFault(int value) { return held(value) < kFaultThreshold; }
    // A level above every reading a monitor can send never warns.
    static constexpr bool levelAboveAnyReading(std::uint16_t level) {
        return level > kHighestReading;
    }

    // A reading read back from a data log, which tells no initial delay. A
    // negative value is drawn below the fault line there, so it is shown as
    // a fault too.
    static constexpr ReadingState loggedState(int value, std::uint16_t warningLevel) {
        if (value < 0 || isFault(value)) return ReadingState::MonitorError;
        return isWarning(value, warningLevel) ? ReadingState::VacuumWarning
                                              : ReadingState::VacuumOk;
    }
};

}  // namespace pravolix
