#pragma once

#include <cstdint>
#include <functional>

#include "PumpDownScript.h"
#include "ReadingHistory.h"

namespace pravolix {

// Writes series that know their answer into a history, one reading each
// `step` ms from `start`, in whole mm Hg and in the state a log read back
// gives them (so a reading below the fault threshold is a fault).
class SeriesMaker {
public:
    SeriesMaker(ReadingHistory& history, std::int64_t start, std::int64_t step,
                std::uint16_t warningLevel);

    // Where the next reading goes.
    std::int64_t now() const { return now_; }
    // Readings of `value` for `ms`.
    void hold(double value, std::int64_t ms);
    // Readings along `shape` for `ms`, from its start.
    void pumpDown(const PumpDownShape& shape, std::int64_t ms);
    // Readings of pressure(seconds since this stretch began) for `ms`.
    void follow(const std::function<double(double)>& pressure, std::int64_t ms);
    // No readings for `ms`; the next one is flagged as following a gap.
    void silence(std::int64_t ms);
    // The whole script, a reading each step, none while it is silent.
    void play(const PumpDownScript& script);

private:
    void add(double value);

    ReadingHistory& history_;
    std::int64_t now_;
    std::int64_t step_;
    std::uint16_t warningLevel_;
    bool gap_ = false;
};

}  // namespace pravolix
