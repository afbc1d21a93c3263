// Figures that the six kinds leave untouched: fault readings and warnings
// inside a run, the curve kept for the baseline, a warning level above the
// align level.
#include <gtest/gtest.h>

#include "RunCutter.h"
#include "RunSeries.h"

namespace pravolix {
namespace {

using namespace test;

// Checks the figures measured on a single run: fault stops, lowest pressure, warnings, time at or
// below WLevel, the curve and the time to the warning level. Each test writes a series, cuts it
// and compares with values worked out from the pump's shape. onlyRun expects exactly one run but
// does not abort, and returns an empty Run if there is none, so the checks after it fail without
// reading past the end.
pravolix::Run onlyRun(const Station& station, std::uint16_t warningLevel = kWarningLevel) {
    const std::vector<pravolix::Run> runs = cutRuns(station.history, warningLevel);
    EXPECT_EQ(runs.size(), 1u);
    return runs.empty() ? pravolix::Run{} : runs.front();
}

TEST(RunFigures, FaultReadingsAreCountedAndCarryNoPressure) {
    Station station;
    station.vent(10 * kMinute);
    station.maker.pumpDown(kUsualPump, 5 * kMinute);
    station.maker.hold(0, 5 * kSecond);
    station.maker.hold(40, kMinute);
    station.maker.hold(-1, 5 * kSecond);
    station.maker.hold(40, kMinute);
    station.vent();
    const pravolix::Run run = onlyRun(station);
    EXPECT_EQ(run.end, RunEnd::Vented);
    EXPECT_EQ(run.figures.faultStops, 2);
    // Five minutes of pumping write readings from 0 to 299 s, so the last is a second short of 5
    // min. The later holds at 40 are higher, and the 0 and -1 must not count as pressures.
    EXPECT_EQ(run.figures.lowest, readingAt(kUsualPump, 5 * kMinute - kSecond));
}

TEST(RunFigures, EachEntryIntoAWarningIsCounted) {
    Station station;
    station.vent(10 * kMinute);
    station.maker.pumpDown(kUsualPump, 5 * kMinute);
    for (int leak = 0; leak < 2; ++leak) {
        station.maker.hold(kWarningLevel + 20, kMinute);
        station.maker.hold(kWarningLevel - 50, kMinute);
    }
    station.vent();
    const pravolix::Run run = onlyRun(station);
    EXPECT_EQ(run.figures.warnings, 2);
    EXPECT_EQ(run.figures.faultStops, 0);
    // Below WLevel: from the pump-down's first reading there until the first
    // leak, then each minute at 50 mm Hg but the last reading's own second.
    const std::int64_t pumped = 5 * kMinute - msTo(kUsualPump, kWarningLevel);
    // The two holds at 50 add 60 s and 59 s: the first lasts until the next leak's reading, the
    // second ends with the run's last reading.
    EXPECT_EQ(run.figures.timeAtOrBelowWarningLevel, pumped + kMinute + kMinute - kSecond);
}

TEST(RunFigures, TheCurveIsAReadingASecondFromTheCrossing) {
    Station station;
    station.vent(10 * kMinute);
    const std::int64_t began = station.maker.now();
    station.maker.pumpDown(kUsualPump, 5 * kMinute);
    station.vent();
    const pravolix::Run run = onlyRun(station);
    const std::int64_t crossing = msTo(kUsualPump, RunRules::kAlignLevel);
    // Both ends count: a crossing at 100 s would give the readings from 100 to 299 s, which is 200
    // points.
    ASSERT_EQ(run.curve.size(),
              static_cast<std::size_t>((5 * kMinute - kSecond - crossing) / kSecond + 1));
    for (std::size_t k = 0; k < run.curve.size(); k += 37)
        EXPECT_EQ(run.curve[k],
                  readingAt(kUsualPump, crossing + static_cast<std::int64_t>(k) * kSecond))
            << k;
    EXPECT_EQ(run.figures.crossing, began + crossing);
}

TEST(RunFigures, TheCurveOfALongRunStopsAtItsSpan) {
    // Readings every 2.5 s: the curve holds the last reading at each second.
    ReadingHistory history;
    SeriesMaker maker(history, kDayStart, 2500, kWarningLevel);
    maker.hold(kAir, 10 * kMinute);
    maker.pumpDown(kUsualPump, 70 * kMinute);
    maker.hold(kAir, kMinute);
    const auto runs = cutRuns(history, kWarningLevel);
    ASSERT_EQ(runs.size(), 1u);
    const pravolix::Run& run = runs.front();
    EXPECT_EQ(run.curve.size(),
              static_cast<std::size_t>(RunRules::kCurveSpan / RunRules::kCurveStep + 1));
    // Taken from the run, because msTo steps in whole seconds while these readings come every 2.5
    // s.
    const std::int64_t crossing = run.figures.crossing - (kDayStart + 10 * kMinute);
    for (std::size_t k = 0; k < 20; ++k) {
        const std::int64_t at = crossing + static_cast<std::int64_t>(k) * kSecond;
        // Rounds down to the latest reading: 6000 and 7000 ms both take the one at 5000, and 8000
        // takes the one at 7500. This works because the pump begins on a reading.
        EXPECT_EQ(run.curve[k], readingAt(kUsualPump, at - at % 2500)) << k;
    }
}

TEST(RunFigures, AWarningLevelAboveTheAlignLevelIsReachedBeforeIt) {
    Station station;
    station.vent(10 * kMinute);
    station.run(kUsualPump, 5 * kMinute);
    // The series is written with a WLevel of 100; only the cut is given 720.
    const pravolix::Run run = onlyRun(station, 720);
    ASSERT_TRUE(run.figures.timeToWarningLevel);
    // Times count from the align level's crossing, so a level passed on the way down to it gives a
    // negative time.
    EXPECT_EQ(*run.figures.timeToWarningLevel,
              msTo(kUsualPump, 720) - msTo(kUsualPump, RunRules::kAlignLevel));
    EXPECT_LT(*run.figures.timeToWarningLevel, 0);
}

}  // namespace
}  // namespace pravolix
