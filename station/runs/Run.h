#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "RunRules.h"

namespace pravolix {

// Why a run ended.
enum class RunEnd {
    Vented,           // the pressure stayed near atmosphere for the vent hold
    Gap,              // a step between readings longer than the longest gap
    RequestsStopped,  // the monitoring was stopped
    SeriesEnd,        // the readings ended (a history's last reading, or still running)
};

// The figures of one pump-down. Times are ms since the epoch (UTC) or ms from
// the 700 mm Hg crossing; a figure the run did not get to is empty.
struct RunFigures {
    std::int64_t start = 0;
    std::int64_t end = 0;
    // The first reading at or below the align level: every "time to" and
    // "after N minutes" counts from here.
    std::int64_t crossing = 0;
    // Time from the crossing to the first reading at or below each of
    // RunRules::kMarkLevels, and to the warning level (negative for a level
    // above the align level, reached before it).
    std::array<std::optional<std::int64_t>, RunRules::kMarkLevels.size()> timeToLevel;
    std::optional<std::int64_t> timeToWarningLevel;
    // The pressure RunRules::kMarkMinutes after the crossing: the last reading
    // at or before that moment.
    std::array<std::optional<int>, RunRules::kMarkMinutes.size()> pressureAfter;
    int lowest = 0;
    // Time at or below the warning level: each such reading counts until the next.
    std::int64_t timeAtOrBelowWarningLevel = 0;
    // The pump-down constant S/V in 1/min: minus the least-squares slope of
    // ln p over time between RunRules::kFitHigh and kFitLow on the way down.
    std::optional<double> pumpDownPerMinute;
    // Entries into VacuumWarning and into MonitorError within the run.
    int warnings = 0;
    int faultStops = 0;
};

// One pump-down cut from a series: its readings [first, last) in the history
// it was cut from, how it ended, its figures, and its curve from the crossing
// (one pressure each RunRules::kCurveStep, up to kCurveSpan or its end).
struct Run {
    std::size_t first = 0;
    std::size_t last = 0;
    RunEnd end = RunEnd::SeriesEnd;
    RunFigures figures;
    std::vector<std::int16_t> curve;
};

}  // namespace pravolix
