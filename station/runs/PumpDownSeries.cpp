/*
 * Writes made-up pressure readings into a history along a running clock. hold and pumpDown are
 * both follow with a different pressure function, and play samples a script; their readings go
 * through add, which moves the clock one step, while silence moves it and writes nothing.
 */
#include "PumpDownSeries.h"

#include <cmath>

#include "VacuumRule.h"

namespace pravolix {

SeriesMaker::SeriesMaker(ReadingHistory& history, std::int64_t start, std::int64_t step,
                         std::uint16_t warningLevel)
    : history_(history), now_(start), step_(step), warningLevel_(warningLevel) {}

void SeriesMaker::add(double pressure) {
    const int value = static_cast<int>(std::lround(pressure));
    history_.append(now_, value, VacuumRule::loggedState(value, warningLevel_), gap_);
    // Only the first reading after a silence carries the gap.
    gap_ = false;
    now_ += step_;
}

void SeriesMaker::hold(double value, std::int64_t ms) {
    follow([value](double) { return value; }, ms);
}

void SeriesMaker::pumpDown(const PumpDownShape& shape, std::int64_t ms) {
    follow([&shape](double seconds) { return shape.pressureAt(seconds); }, ms);
}

void SeriesMaker::follow(const std::function<double(double)>& pressure, std::int64_t ms) {
    // Fixed here because add moves now_: 2500 ms at a step of 1000 gives readings at 0, 1000 and
    // 2000.
    const std::int64_t start = now_;
    while (now_ < start + ms) add(pressure(static_cast<double>(now_ - start) / 1000.0));
}

void SeriesMaker::silence(std::int64_t ms) {
    now_ += ms;
    gap_ = true;
}

void SeriesMaker::play(const PumpDownScript& script) {
    const std::int64_t start = now_;
    const auto length = static_cast<std::int64_t>(script.length() * 1000.0);
    while (now_ < start + length) {
        if (const auto pressure = script.pressureAt(static_cast<double>(now_ - start) / 1000.0))
            add(*pressure);
        else
            silence(step_);
    }
}

}  // namespace pravolix
