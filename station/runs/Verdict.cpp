/*
 * Holds a run against its baseline, once with full figures after it ended and once while it is
 * under way.
 */
#include "Verdict.h"

#include <algorithm>

namespace pravolix {

RunVerdict judgeRun(const RunFigures& run, const Baseline& baseline,
                    const VerdictThresholds& thresholds) {
    RunVerdict verdict;
    if (baseline.timeToWarningLevel) {
        const double usual = *baseline.timeToWarningLevel;
        const double spread = baseline.timeToWarningLevelDeviation.value_or(0);
        // For a usual 300 s and a spread of 10 s, the defaults give max(360, 330) = 360 s; a
        // spread of 30 s moves it to 390 s.
        const double limit =
            std::max(thresholds.slowFactor * usual, usual + thresholds.slowDeviations * spread);
        verdict.slowAfter = limit;
        if (run.timeToWarningLevel)
            verdict.slow = static_cast<double>(*run.timeToWarningLevel) > limit;
        else if (static_cast<double>(run.end - run.crossing) > limit)
            verdict.slow = true;
    }
    // A baseline of 5 with a deviation of 0.5 gives 5 + max(1.5, 2) = 7, so 7 passes and 8 is
    // high.
    verdict.tailAbove =
        baseline.lowest +
        std::max(thresholds.tailDeviations * baseline.lowestDeviation, thresholds.tailLeastMmHg);
    verdict.tailHigh = run.lowest > verdict.tailAbove;
    return verdict;
}

std::optional<double> liveSlowAfter(const Baseline& baseline, const VerdictThresholds& thresholds) {
    if (!baseline.timeToWarningLevel) return std::nullopt;
    // Leaves out the spread, so a run can be told slow live and still pass judgeRun's later limit.
    return thresholds.slowFactor * *baseline.timeToWarningLevel;
}

bool slowSoFar(const RunProgress& progress, const Baseline& baseline,
               const VerdictThresholds& thresholds) {
    const auto limit = liveSlowAfter(baseline, thresholds);
    return limit && !progress.reachedWarningLevel && progress.sinceCrossing &&
           static_cast<double>(*progress.sinceCrossing) > *limit;
}

}  // namespace pravolix
