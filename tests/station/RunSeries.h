#pragma once

#include <cmath>
#include <cstdint>

#include "PumpDownSeries.h"
#include "ReadingHistory.h"

// What the run tests share: a reading a second, WLevel 100 mm Hg, a vented
// chamber at 760 mm Hg, and the usual pump of time constant 60 s.
namespace pravolix::test {

inline constexpr std::int64_t kSecond = 1000;
inline constexpr std::int64_t kMinute = 60 * kSecond;
inline constexpr std::int64_t kDayStart = 1797552000000;  // 2026-12-18 00:00 UTC
inline constexpr std::uint16_t kWarningLevel = 100;
inline constexpr double kAir = 760;
inline constexpr PumpDownShape kUsualPump{kAir, 15, 60};

struct Station {
    ReadingHistory history;
    SeriesMaker maker{history, kDayStart, kSecond, kWarningLevel};

    void vent(std::int64_t ms = 3 * kMinute, double air = kAir) { maker.hold(air, ms); }
    // A pump-down along `shape` for `ms`, then vented; returns when it began.
    std::int64_t run(const PumpDownShape& shape = kUsualPump, std::int64_t ms = 20 * kMinute) {
        const std::int64_t began = maker.now();
        maker.pumpDown(shape, ms);
        vent(3 * kMinute, shape.from);
        return began;
    }
};

// The first whole second at which `shape` reads `value` or below once
// rounded, as the maker's readings do; -1 if not within a day.
inline std::int64_t msTo(const PumpDownShape& shape, double value) {
    for (std::int64_t ms = 0; ms < 24 * 60 * kMinute; ms += kSecond)
        if (shape.pressureAt(static_cast<double>(ms) / 1000.0) < value + 0.5) return ms;
    return -1;
}

// The reading of `shape` at `ms` from its start.
inline int readingAt(const PumpDownShape& shape, std::int64_t ms) {
    return static_cast<int>(std::lround(shape.pressureAt(static_cast<double>(ms) / 1000.0)));
}

}  // namespace pravolix::test
