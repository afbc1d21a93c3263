#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "JudgedRun.h"

namespace pravolix {

// The retained run topic's JSON: times as every line that leaves the
// program writes them (`timeText`), durations in seconds from the 700 mm Hg
// crossing, pressures in mm Hg, null for a figure the run did not get to.
std::string runPayload(const std::string& serial, const JudgedRun& run);

// The run's one journal line, after the station's name: its start with its
// offset, the time to WLevel, the lowest pressure, S/V, how it ended and
// the verdict.
std::string runLine(const JudgedRun& run);

// A run under way told slow (`slowRunLine`), on the station's `slow` topic:
// serial, start, crossing and now by `timeText`, the pressure and the time
// since the crossing, the baseline's time to the warning level (seconds),
// the warning level.
std::string slowRunPayload(const std::string& serial, const SlowRun& slow);

}  // namespace pravolix
