/*
 * Measures how fast the pressure rises during a hold and judges the rate against a limit. One pass
 * over the readings feeds three line fits, one for the whole hold and one for each half, unless a
 * silence or a high pressure ends the test first. What follows runs from the least to the most
 * that can be said: silent at the end, too small a rise to tell, then a rate with its shape and
 * leak rate.
 */
#include "RiseFit.h"

#include "Statistics.h"

namespace pravolix {
namespace {

constexpr double kMsPerMinute = 60.0 * 1000.0;
constexpr double kSecondsPerMinute = 60.0;

RiseShape shapeOf(double ratio) {
    if (ratio >= RiseRules::kConstant) return RiseShape::Constant;
    if (ratio <= RiseRules::kFallingOff) return RiseShape::FallingOff;
    return RiseShape::CannotTell;
}

}  // namespace

RiseResult fitRise(const ReadingHistory& history, std::size_t first, std::size_t last,
                   std::int64_t holdStart, std::int64_t holdEnd, const RiseSettings& settings) {
    RiseResult result;
    const std::int64_t middle = holdStart + (holdEnd - holdStart) / 2;
    LineFit whole, firstHalf, secondHalf;
    std::int64_t previous = holdStart;
    bool ended = false;
    bool seen = false;
    history.forEach(first, last, [&](std::size_t, const ReadingHistory::Entry& reading) {
        if (ended || reading.position < holdStart || reading.position > holdEnd) return;
        // A gap before the hold's first reading is told by its distance from the start.
        const bool gap = seen && reading.gapBefore;
        seen = true;
        if (gap || reading.position - previous > RiseRules::kLongestSilence) {
            result.outcome = RiseOutcome::MonitorSilent;
            result.endedAt = previous;
            ended = true;
            return;
        }
        // Moved on before the state is looked at, so a reading in MonitorError still counts as an
        // answer and does not add to a silence.
        previous = reading.position;
        if (reading.state == ReadingState::MonitorError) return;
        if (RiseRules::endsTest(reading.value)) {
            result.outcome = RiseOutcome::ChamberOpen;
            result.verdict = RiseVerdict::Fail;
            result.endedAt = reading.position;
            ended = true;
            return;
        }
        const double minutes = static_cast<double>(reading.position - holdStart) / kMsPerMinute;
        whole.add(minutes, reading.value);
        (reading.position < middle ? firstHalf : secondHalf).add(minutes, reading.value);
    });
    if (ended) return result;
    // Also catches a hold without readings, where previous is still holdStart. The outcome is
    // MonitorSilent from the start, so only the time is set.
    if (holdEnd - previous > RiseRules::kLongestSilence) {
        result.endedAt = previous;
        return result;
    }
    result.rate = whole.slope();
    if (!result.rate) return result;

    const double holdMinutes = static_cast<double>(holdEnd - holdStart) / kMsPerMinute;
    // Over 10 minutes a rate of 0.4 makes 4 counts, too few; the resolution is 5 / 10 = 0.5, which
    // passes a limit of 1.0. Over 4 minutes it is 1.25 and the verdict stays undecided. A falling
    // pressure lands here too.
    if (*result.rate * holdMinutes < RiseRules::kLeastCounts) {
        result.outcome = RiseOutcome::BelowResolution;
        result.resolution = RiseRules::kLeastCounts / holdMinutes;
        result.verdict =
            *result.resolution <= settings.limit ? RiseVerdict::Pass : RiseVerdict::Undecided;
        return result;
    }
    result.outcome = RiseOutcome::Measured;
    result.verdict = *result.rate <= settings.limit ? RiseVerdict::Pass : RiseVerdict::Fail;
    const auto early = firstHalf.slope();
    const auto late = secondHalf.slope();
    if (early && late && *early > 0) {
        result.shapeRatio = *late / *early;
        result.shape = shapeOf(*result.shapeRatio);
    }
    if (settings.volumeLitres)
        result.leakRate =
            *settings.volumeLitres * *result.rate * RiseRules::kMbarPerMmHg / kSecondsPerMinute;
    return result;
}

}  // namespace pravolix
