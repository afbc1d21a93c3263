#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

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
    // The runs the baseline was made of (1 for a reference run).
    std::size_t baselineRuns = 0;
    std::uint16_t warningLevel = 0;
};

// A run under way told slow: it has not reached the warning level by
// slowFactor times the baseline's time. Times in ms since the epoch (UTC),
// durations in ms from the 700 mm Hg crossing.
struct SlowRun {
    std::int64_t start = 0;
    std::int64_t crossing = 0;
    std::int64_t at = 0;
    int pressure = 0;
    std::int64_t sinceCrossing = 0;
    double baselineToWarningLevel = 0;
    std::uint16_t warningLevel = 0;
};

}  // namespace pravolix
