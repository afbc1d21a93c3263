#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "Run.h"
#include "Verdict.h"

namespace pravolix {

// One pump-down as it goes out when it ends: its figures, how it ended,
// and its verdict against the baseline of the station's earlier runs.
struct JudgedRun {
    RunFigures figures;
    RunEnd end = RunEnd::SeriesEnd;
    // Empty while there is no baseline yet.
    std::optional<RunVerdict> verdict;
    // The runs the baseline was made of.
    std::size_t baselineRuns = 0;
    std::uint16_t warningLevel = 0;
};

// The retained run topic's JSON: times as every line that leaves the
// program writes them (`timeText`), durations in seconds from the 700 mm Hg
// crossing, pressures in mm Hg, null for a figure the run did not get to.
std::string runPayload(const std::string& serial, const JudgedRun& run);

// The run's one journal line, after the station's name: its start with its
// offset, the time to WLevel, the lowest pressure, S/V, how it ended and
// the verdict.
std::string runLine(const JudgedRun& run);

// A run under way told slow: "pump-down slow, 412 mm Hg after 6 min 10 s;
// the baseline reaches 100 mm Hg in 5 min 02 s" (times from the crossing).
std::string slowRunLine(int pressure, std::int64_t sinceCrossing, std::uint16_t warningLevel,
                        double baselineToWarningLevel);

}  // namespace pravolix
