/*
 * Builds a run's figures in one pass, with each pressure standing until the next reading that
 * carries one. Moments are kept as absolute times while readings come in, and figures() turns them
 * into times from the crossing, so a level reached before the crossing needs no special case.
 */
#include "RunMeasure.h"

#include <cmath>

namespace pravolix {
namespace {

constexpr double kMsPerMinute = 60.0 * 1000.0;

}  // namespace

RunMeasure::RunMeasure(std::uint16_t warningLevel, std::optional<ReadingState> before)
    : warningLevel_(warningLevel), state_(before) {}

void RunMeasure::add(std::int64_t position, int value, ReadingState state) {
    if (!started_) figures_.start = position;
    started_ = true;
    figures_.end = position;
    // Only a change of state counts: warning, fault, warning gives two warnings and one fault
    // stop.
    if (state != state_) {
        if (state == ReadingState::VacuumWarning) ++figures_.warnings;
        if (state == ReadingState::MonitorError) ++figures_.faultStops;
        state_ = state;
    }
    if (state != ReadingState::MonitorError) addPressure(position, value);
}

void RunMeasure::addPressure(std::int64_t position, int value) {
    if (!lastValue_ || value < figures_.lowest) figures_.lowest = value;
    // The step belongs to the reading that opens it: with a warning level of 100, 50 at 0 s and
    // 300 at 10 s add 10 s.
    if (lastValue_ && *lastValue_ <= warningLevel_)
        figures_.timeAtOrBelowWarningLevel += position - *lastPosition_;
    if (!warningAt_ && value <= warningLevel_) warningAt_ = position;
    for (std::size_t i = 0; i < levelAt_.size(); ++i)
        if (!levelAt_[i] && value <= RunRules::kMarkLevels[i]) levelAt_[i] = position;

    if (!crossing_ && value <= RunRules::kAlignLevel) {
        crossing_ = position;
        nextCurvePoint_ = position;
    }
    if (crossing_) {
        for (std::size_t i = 0; i < figures_.pressureAfter.size(); ++i) {
            const std::int64_t at =
                *crossing_ + static_cast<std::int64_t>(RunRules::kMarkMinutes[i]) * 60 * 1000;
            // With readings at 58 s and 63 s, the one-minute figure is the pressure from 58 s. A
            // mark lies after the crossing, so lastValue_ is set whenever it is needed.
            if (!figures_.pressureAfter[i] && at <= position)
                figures_.pressureAfter[i] = at == position ? value : *lastValue_;
        }
        const std::int64_t curveEnd = *crossing_ + RunRules::kCurveSpan;
        // Fills the points passed since the last reading: from 690 at the crossing to 650 at 2500
        // ms, the points at 1000 and 2000 ms get 690.
        while (nextCurvePoint_ < position && nextCurvePoint_ <= curveEnd) {
            curve_.push_back(static_cast<std::int16_t>(*lastValue_));
            nextCurvePoint_ += RunRules::kCurveStep;
        }
        if (nextCurvePoint_ == position && nextCurvePoint_ <= curveEnd) {
            curve_.push_back(static_cast<std::int16_t>(value));
            nextCurvePoint_ += RunRules::kCurveStep;
        }
        // The fit follows the first way down only: a rise afterwards (a
        // leak, a closed valve) is no pumping.
        if (value < RunRules::kFitLow) fitDone_ = true;
        // The first reading below kFitLow has already closed the fit, so it is left out itself.
        if (!fitDone_ && value <= RunRules::kFitHigh && value > 0)
            fit_.add(static_cast<double>(position) / kMsPerMinute, std::log(value));
    }
    lastPosition_ = position;
    lastValue_ = value;
}

RunFigures RunMeasure::figures() const {
    RunFigures figures = figures_;
    if (crossing_) {
        figures.crossing = *crossing_;
        for (std::size_t i = 0; i < levelAt_.size(); ++i)
            if (levelAt_[i]) figures.timeToLevel[i] = *levelAt_[i] - *crossing_;
        if (warningAt_) figures.timeToWarningLevel = *warningAt_ - *crossing_;
    }
    // ln p falls while pumping, so a slope of -0.5 becomes 0.5 per minute.
    if (const auto slope = fit_.slope()) figures.pumpDownPerMinute = -*slope;
    return figures;
}

}  // namespace pravolix
