#pragma once

#include <cstdint>
#include <optional>

#include "ReadingState.h"
#include "Run.h"
#include "Statistics.h"

namespace pravolix {

// Measures one run as its readings come, in order, so nothing of the run is
// kept but its curve. A reading in MonitorError carries no pressure: it counts
// as a fault stop and is otherwise passed over.
class RunMeasure {
public:
    // `before`: the state of the reading ahead of the run, so a run that
    // opens in a warning counts it as an entry only if that reading was not.
    RunMeasure(std::uint16_t warningLevel, std::optional<ReadingState> before);

    void add(std::int64_t position, int value, ReadingState state);

    bool started() const { return started_; }
    std::int64_t start() const { return figures_.start; }
    int lowest() const { return figures_.lowest; }
    std::optional<std::int64_t> crossing() const { return crossing_; }
    bool reachedWarningLevel() const { return warningAt_.has_value(); }
    // The last reading that carried a pressure.
    std::optional<int> pressure() const { return lastValue_; }

    // The figures so far; the curve is handed over, so call it once, at the end.
    RunFigures figures() const;
    std::vector<std::int16_t> takeCurve() { return std::move(curve_); }

private:
    void addPressure(std::int64_t position, int value);

    std::uint16_t warningLevel_;
    std::optional<ReadingState> state_;
    bool started_ = false;
    RunFigures figures_;
    std::optional<std::int64_t> crossing_;
    std::array<std::optional<std::int64_t>, RunRules::kMarkLevels.size()> levelAt_;
    std::optional<std::int64_t> warningAt_;
    std::optional<std::int64_t> lastPosition_;
    std::optional<int> lastValue_;
    bool fitDone_ = false;
    LineFit fit_;
    std::vector<std::int16_t> curve_;
    std::int64_t nextCurvePoint_ = 0;
};

}  // namespace pravolix
