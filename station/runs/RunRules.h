#pragma once

#include <array>
#include <cstdint>

namespace pravolix {

// Where a pump-down starts and ends, and what is measured of it: each number
// spelled once. Pressures in mm Hg, times in ms.
struct RunRules {
    // Atmosphere until a vented chamber has been seen.
    static constexpr int kDefaultAtmosphere = 760;
    // Atmosphere is the median of the vented readings of this last stretch of
    // vented time (not of wall time: a long run does not forget it).
    static constexpr std::int64_t kAtmosphereSpan = 10 * 60 * 1000;
    // A reading out of a run at or above this counts as vented; a run whose
    // lowest pressure stays above it is no run.
    static constexpr int kRunDepth = 600;
    // A start: a reading this far below atmosphere...
    static constexpr int kStartDrop = 20;
    // ...followed within kConfirmWithin by one this far below.
    static constexpr int kConfirmDrop = 60;
    static constexpr std::int64_t kConfirmWithin = 60 * 1000;
    // Back at atmosphere - kStartDrop or above for this long: vented, the run ended.
    static constexpr std::int64_t kVentHold = 30 * 1000;
    // A step between readings longer than this ends a run.
    static constexpr std::int64_t kLongestGap = 5 * 60 * 1000;
    // Runs are laid over each other from their crossing of this pressure.
    static constexpr int kAlignLevel = 700;
    // Pressures whose time from the crossing is a figure (besides WLevel).
    static constexpr std::array<int, 5> kMarkLevels{400, 100, 50, 20, 10};
    // Minutes after the crossing whose pressure is a figure.
    static constexpr std::array<int, 4> kMarkMinutes{1, 5, 10, 30};
    // The pump-down constant is fitted to ln p between these pressures.
    static constexpr int kFitHigh = 600;
    static constexpr int kFitLow = 100;
    // The curve kept for the baseline: one point a second, for this long.
    static constexpr std::int64_t kCurveStep = 1000;
    static constexpr std::int64_t kCurveSpan = 60 * 60 * 1000;
};

}  // namespace pravolix
