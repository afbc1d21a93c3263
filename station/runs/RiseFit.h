#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "ReadingHistory.h"

namespace pravolix {

// The rules of a rate-of-rise test, each spelled once.
struct RiseRules {
    // Second-half slope over first-half slope: at or above this the rise is
    // constant (a leak), at or below kFallingOff it falls off (outgassing).
    static constexpr double kConstant = 0.7;
    static constexpr double kFallingOff = 0.5;
    // A rise of fewer counts than this over the hold is below what the
    // monitor's whole mm Hg can tell.
    static constexpr double kLeastCounts = 5;
    // A pressure above this ends the test: the chamber is open, or the leak is large.
    static constexpr int kChamberOpen = 600;
    // No reading for this long, or a reading after a gap: the monitor stopped answering.
    static constexpr std::int64_t kLongestSilence = 30 * 1000;
    static constexpr double kMbarPerMmHg = 1.33322;
    static constexpr double kDefaultLimit = 1.0;

    static constexpr bool endsTest(int value) { return value > kChamberOpen; }
};

struct RiseSettings {
    // mm Hg a minute.
    double limit = RiseRules::kDefaultLimit;
    // The chamber's volume in litres, for the leak rate.
    std::optional<double> volumeLitres;
};

enum class RiseOutcome {
    Measured,         // a rate, a shape and a verdict
    BelowResolution,  // the rise is below `resolution`: hold longer
    ChamberOpen,      // a reading passed RiseRules::kChamberOpen
    MonitorSilent,    // the monitor stopped answering during the hold
};
enum class RiseShape { Constant, FallingOff, CannotTell };
enum class RiseVerdict { Pass, Fail, Undecided };

struct RiseResult {
    RiseOutcome outcome = RiseOutcome::MonitorSilent;
    RiseVerdict verdict = RiseVerdict::Undecided;
    // Least-squares slope over the hold, mm Hg a minute.
    std::optional<double> rate;
    // Second-half slope over first-half slope, and what it says.
    std::optional<double> shapeRatio;
    RiseShape shape = RiseShape::CannotTell;
    // BelowResolution: the rate is below this, mm Hg a minute.
    std::optional<double> resolution;
    // Q = V dp/dt in mbar l/s, with a volume set.
    std::optional<double> leakRate;
    // ChamberOpen, MonitorSilent: when it ended (ms since the epoch).
    std::optional<std::int64_t> endedAt;
};

// Judges the hold from `holdStart` to `holdEnd` (ms since the epoch) by the
// readings [first, last) of `history` that lie in it. Readings in
// MonitorError carry no pressure and are passed over.
RiseResult fitRise(const ReadingHistory& history, std::size_t first, std::size_t last,
                   std::int64_t holdStart, std::int64_t holdEnd, const RiseSettings& settings = {});

}  // namespace pravolix
