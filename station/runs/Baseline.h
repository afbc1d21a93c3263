#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "Run.h"

namespace pravolix {

// A station's usual pump-down: the median of each figure over its runs, with
// the median absolute deviation of those a verdict weighs, and the median
// curve from the align crossing within the band of the runs' lowest and
// highest. A figure or a curve point is the median of the runs that have it,
// and is left out where fewer than half of them do (a time to 10 mm Hg that
// one run of five reached is no station's habit). Times in ms.
struct Baseline {
    static constexpr std::size_t kLeastRuns = 5;

    std::size_t runs = 0;
    std::array<std::optional<double>, RunRules::kMarkLevels.size()> timeToLevel;
    std::optional<double> timeToWarningLevel;
    std::optional<double> timeToWarningLevelDeviation;
    std::array<std::optional<double>, RunRules::kMarkMinutes.size()> pressureAfter;
    double lowest = 0;
    double lowestDeviation = 0;
    double timeAtOrBelowWarningLevel = 0;
    std::optional<double> pumpDownPerMinute;
    // One point each RunRules::kCurveStep from the crossing.
    std::vector<double> curve;
    std::vector<std::int16_t> curveLow;
    std::vector<std::int16_t> curveHigh;
};

// A run a baseline may be made of: it ended vented, not cut short by a gap,
// a stop or the series' end, and it reached the warning level.
bool fitsBaseline(const Run& run);

// The baseline of the last `count` runs of `runs` that fit one, or of as many
// as there are; none while there are fewer than Baseline::kLeastRuns.
std::optional<Baseline> baselineOfLast(std::span<const Run> runs,
                                       std::size_t count = Baseline::kLeastRuns);

// The baseline an engineer marks: one reference run, no deviation.
Baseline referenceBaseline(const Run& run);

}  // namespace pravolix
