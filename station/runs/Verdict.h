#pragma once

#include <cstdint>
#include <optional>

#include "Baseline.h"
#include "RunCutter.h"

namespace pravolix {

// How far a run may stray from its baseline. Starting points, not a standard;
// the settings hold a station's own.
struct VerdictThresholds {
    // Slow: the time to the warning level passes this many times the baseline's...
    double slowFactor = 1.2;
    // ...or the baseline's plus this many median absolute deviations, whichever is later.
    double slowDeviations = 3.0;
    // Tail high: the lowest pressure lies above the baseline's by more than this
    // many median absolute deviations...
    double tailDeviations = 3.0;
    // ...and by more than this many mm Hg.
    double tailLeastMmHg = 2.0;
};

struct RunVerdict {
    // Empty where it cannot be told: a baseline without a time to the warning
    // level, or a run that ended before the limit without reaching it.
    std::optional<bool> slow;
    bool tailHigh = false;
    // The limits the run was held to: ms from the crossing, mm Hg.
    std::optional<double> slowAfter;
    double tailAbove = 0;
};

RunVerdict judgeRun(const RunFigures& run, const Baseline& baseline,
                    const VerdictThresholds& thresholds = {});

// While a run is under way: the time from the crossing after which a run that
// has not reached the warning level is told as slow (slowFactor times the
// baseline's time), and whether this one is.
std::optional<double> liveSlowAfter(const Baseline& baseline,
                                    const VerdictThresholds& thresholds = {});
bool slowSoFar(const RunProgress& progress, const Baseline& baseline,
               const VerdictThresholds& thresholds = {});

}  // namespace pravolix
