// The edges of the run rule: the 60 s start, the 30 s vent, the 5 min gap,
// atmosphere as the chamber shows it, and runs cut short.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "RunCutter.h"
#include "RunSeries.h"

namespace pravolix {
namespace {

using namespace test;

// Checks where a series of pressure readings is cut into runs and why each run ends. A table of
// cases writes readings through a Station and returns the expected starts; one parameterised test
// cuts the history and compares starts and ends pairwise. Three further tests feed a RunCutter
// directly, because atmosphere, progress and a requested stop can be asked of it between or after
// readings. The cases rely on the maker's clock moving on with each write, so the order of hold,
// pumpDown, silence and vent calls is the time line itself.
struct EdgeCase {
    // Also becomes the gtest parameter name, so it must be unique and made of letters and digits.
    std::string name;
    // Writes the series; returns where the runs should start, in order.
    std::function<std::vector<std::int64_t>(Station&)> write;
    // One entry per expected run, in the order of the starts; its size is also the number of runs
    // the cut must give.
    std::vector<RunEnd> ends;
};

// Failures name the case, not its bytes.
void PrintTo(const EdgeCase& c, std::ostream* out) { *out << c.name; }

// A pump-down that lingers just below the start drop for `lingerMs`
// before the pump pulls.
std::int64_t lingeringStart(Station& s, std::int64_t lingerMs) {
    // Taken before the hold, since now() moves on with what is written; this is the time of the
    // first reading below the start drop.
    const std::int64_t lingerStart = s.maker.now();
    s.maker.hold(kAir - RunRules::kStartDrop - 5, lingerMs);
    const std::int64_t pumpStart = s.maker.now();
    // Starts from the linger pressure, not from kAir, so that the pressure does not jump back up
    // between the two stretches.
    s.maker.pumpDown({kAir - RunRules::kStartDrop - 5, 15, 60}, 10 * kMinute);
    s.vent();
    // The confirming reading is the first below atmosphere - 60 (699).
    const std::int64_t confirmed = pumpStart + msTo({kAir - RunRules::kStartDrop - 5, 15, 60},
                                                    kAir - RunRules::kConfirmDrop - 1);
    // After a 90 s linger, confirmed - 60 s lies at least 30 s past lingerStart, so it is the
    // start. After 20 s the pump confirms well inside the 60 s, the difference falls before
    // lingerStart, and the first low reading is the start.
    return std::max(lingerStart, confirmed - RunRules::kConfirmWithin);
}

std::vector<EdgeCase> edgeCases() {
    // Offset from the pump's beginning to the first reading under the start level; the -1 is there
    // because msTo accepts a reading equal to its value. The lambdas copy it, as they run after
    // this function has returned.
    const std::int64_t usualStart = msTo(kUsualPump, kAir - RunRules::kStartDrop - 1);
    return {
        {"startIsTheFirstDropWithin60sOfTheConfirmingOne",
         [](Station& s) { return std::vector{lingeringStart(s, 90 * kSecond)}; },
         {RunEnd::Vented}},
        {"startAtTheFirstDropWhenConfirmedInTime",
         [](Station& s) { return std::vector{lingeringStart(s, 20 * kSecond)}; },
         {RunEnd::Vented}},
        {"aDipBackToAtmosphereStartsNothing",
         [usualStart](Station& s) {
             // Deep enough to look like a start, but it ends without a reading below the
             // confirming level, so only the real pump-down afterwards counts.
             s.maker.hold(kAir - RunRules::kStartDrop - 5, 10 * kSecond);
             s.vent(kMinute);
             return std::vector{s.run() + usualStart};
         },
         {RunEnd::Vented}},
        // Back at atmosphere for 29 readings (28 s), then down at once again.
        {"ventShorterThan30sIsNoEnd",
         [usualStart](Station& s) {
             const std::int64_t began = s.maker.now();
             s.maker.pumpDown(kUsualPump, 2 * kMinute);
             // The pressure stays below atmosphere afterwards, so both stretches of vacuum belong
             // to one run, with the start of the first.
             s.maker.hold(kAir, RunRules::kVentHold - kSecond);
             s.maker.hold(300, kMinute);
             s.vent();
             return std::vector{began + usualStart};
         },
         {RunEnd::Vented}},
        // 31 readings: the last 30 s after the first.
        {"ventOf30sEndsTheRun",
         [usualStart](Station& s) {
             const std::int64_t began = s.maker.now();
             s.maker.pumpDown(kUsualPump, 2 * kMinute);
             s.maker.hold(kAir, RunRules::kVentHold + kSecond);
             // The first reading at 300 is already below both the start and the confirming level,
             // so the second run starts exactly here, with no usualStart added.
             const std::int64_t again = s.maker.now();
             s.maker.hold(300, kMinute);
             s.vent();
             return std::vector{began + usualStart, again};
         },
         {RunEnd::Vented, RunEnd::Vented}},
        {"gapOf4MinutesIsNoEnd",
         [usualStart](Station& s) {
             const std::int64_t began = s.maker.now();
             s.maker.pumpDown(kUsualPump, 2 * kMinute);
             // Under the 5 min limit, so the readings at 20 continue the same run and the vent
             // after them ends it.
             s.maker.silence(4 * kMinute);
             s.maker.hold(20, 5 * kMinute);
             s.vent();
             return std::vector{began + usualStart};
         },
         {RunEnd::Vented}},
        {"gapOf6MinutesEndsTheRun",
         [usualStart](Station& s) {
             const std::int64_t began = s.maker.now();
             s.maker.pumpDown(kUsualPump, 2 * kMinute);
             // Over the limit: the run ends as Gap. The readings at 20 that follow open no second
             // run, since no atmosphere was seen before them.
             s.maker.silence(6 * kMinute);
             s.maker.hold(20, 5 * kMinute);
             s.vent();
             return std::vector{began + usualStart};
         },
         {RunEnd::Gap}},
        // Vented, then silent, then under vacuum: pumped down unseen, no run.
        {"aGapWhileVentedLeavesNoStartBehindIt",
         [usualStart](Station& s) {
             s.maker.silence(10 * kMinute);
             s.maker.hold(20, 5 * kMinute);
             s.vent();
             return std::vector{s.run() + usualStart};
         },
         {RunEnd::Vented}},
        {"runAtTheSeriesEnd",
         [usualStart](Station& s) {
             const std::int64_t began = s.maker.now();
             s.maker.pumpDown(kUsualPump, 5 * kMinute);
             return std::vector{began + usualStart};
         },
         {RunEnd::SeriesEnd}},
        {"seriesEndingInAVentTooShortToTell",
         [usualStart](Station& s) {
             const std::int64_t began = s.maker.now();
             s.maker.pumpDown(kUsualPump, 5 * kMinute);
             // Ten seconds are too few for the 30 s rule, so the end of the series closes the run
             // and the reason is SeriesEnd, not Vented.
             s.maker.hold(kAir, 10 * kSecond);
             return std::vector{began + usualStart};
         },
         {RunEnd::SeriesEnd}},
        {"seriesOpeningUnderVacuumHasNoStart",
         [usualStart](Station& s) {
             // Drops the ten vented minutes the test wrote first, so that the series opens with
             // the readings at 30.
             s.history.clear();
             s.maker.hold(30, 10 * kMinute);
             s.vent(kMinute);
             return std::vector{s.run() + usualStart};
         },
         {RunEnd::Vented}},
        {"theFirstReadingsAtAtmosphereAreEnough",
         [usualStart](Station& s) {
             s.history.clear();
             // Three readings replace the ten vented minutes as the sole evidence of atmosphere
             // before the pump-down.
             s.maker.hold(kAir, 3 * kSecond);
             return std::vector{s.run() + usualStart};
         },
         {RunEnd::Vented}},
    };
}

class RunCutterEdges : public testing::TestWithParam<EdgeCase> {};

TEST_P(RunCutterEdges, CutsWhereTheRuleSays) {
    Station station;
    // Gives the cutter an atmosphere before the case writes; cases that need another opening clear
    // the history.
    station.vent(10 * kMinute);
    const std::vector<std::int64_t> starts = GetParam().write(station);
    const std::vector<pravolix::Run> runs = cutRuns(station.history, kWarningLevel);
    // Fatal on a mismatch, because the loop below indexes starts and ends by the run's number.
    ASSERT_EQ(runs.size(), GetParam().ends.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].figures.start, starts[i]) << i;
        EXPECT_EQ(runs[i].end, GetParam().ends[i]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Rule, RunCutterEdges, testing::ValuesIn(edgeCases()),
                         [](const testing::TestParamInfo<EdgeCase>& info) {
                             return info.param.name;
                         });

// High up, a vented chamber reads far below 760: atmosphere is what it reads,
// and still is after a run longer than its 10 minutes.
TEST(RunCutterAtmosphere, FollowsTheVentedChamber) {
    constexpr double kHighUp = 630;
    const PumpDownShape pump{kHighUp, 15, 60};
    Station station;
    station.vent(10 * kMinute, kHighUp);
    const std::int64_t first = station.run(pump, 40 * kMinute);
    const std::int64_t second = station.run(pump, 5 * kMinute);
    // Fed by hand instead of through cutRuns, so that its atmosphere can be read after the last
    // reading.
    RunCutter cutter(kWarningLevel);
    std::vector<pravolix::Run> runs;
    station.history.forEach(0, station.history.size(),
                            [&](std::size_t i, const ReadingHistory::Entry& reading) {
                                if (auto run = cutter.add(i, reading)) runs.push_back(*run);
                            });
    EXPECT_EQ(cutter.atmosphere(), kHighUp);
    ASSERT_EQ(runs.size(), 2u);
    // The start drop is taken from 630, the level this chamber vents to, not from kAir.
    EXPECT_EQ(runs[0].figures.start, first + msTo(pump, kHighUp - RunRules::kStartDrop - 1));
    EXPECT_EQ(runs[0].end, RunEnd::Vented);
    EXPECT_EQ(runs[1].figures.start, second + msTo(pump, kHighUp - RunRules::kStartDrop - 1));
    EXPECT_EQ(runs[1].end, RunEnd::Vented);
}

// The vented chamber's pressure drifts with the weather; the median follows
// it and a lone spike does not move it.
TEST(RunCutterAtmosphere, IsTheMedianOfTheLastTenMinutesVented) {
    RunCutter cutter(kWarningLevel);
    std::size_t index = 0;
    std::int64_t at = kDayStart;
    // Index and time are captured by reference and run on from call to call, so successive feeds
    // form one unbroken series, a reading a second.
    auto feed = [&](int value, std::int64_t ms) {
        for (const std::int64_t end = at + ms; at < end; at += kSecond)
            cutter.add(index++,
                       {at, static_cast<std::int16_t>(value), ReadingState::VacuumWarning, false});
    };
    EXPECT_EQ(cutter.atmosphere(), RunRules::kDefaultAtmosphere);
    feed(750, 10 * kMinute);
    EXPECT_EQ(cutter.atmosphere(), 750);
    feed(990, 2 * kMinute);
    // Of the last ten minutes, about 480 readings are 750 and 120 are 990, so the median stays at
    // 750.
    EXPECT_EQ(cutter.atmosphere(), 750);
    feed(742, 7 * kMinute);
    // Now about 420 of the 600 readings are 742, more than half, so the median has moved there.
    EXPECT_EQ(cutter.atmosphere(), 742);
}

// The live monitoring asks after the run under way, and stops it.
TEST(RunCutterLive, TellsTheRunUnderWayAndEndsItWhenRequestsStop) {
    Station station;
    station.vent(10 * kMinute);
    const std::int64_t began = station.maker.now();
    station.maker.pumpDown(kUsualPump, 3 * kMinute);
    RunCutter cutter(kWarningLevel);
    const std::int64_t crossing = began + msTo(kUsualPump, RunRules::kAlignLevel);
    const std::int64_t reached = began + msTo(kUsualPump, kWarningLevel);
    bool sawUnreached = false;
    station.history.forEach(
        0, station.history.size(), [&](std::size_t i, const ReadingHistory::Entry& reading) {
            // add returns a run only once it has ended, and this series has no vent.
            EXPECT_FALSE(cutter.add(i, reading));
            const auto progress = cutter.progress();
            // Until the confirming reading there is no progress, even though the start, once
            // known, lies before it.
            if (reading.position < began + msTo(kUsualPump, kAir - RunRules::kConfirmDrop - 1)) {
                EXPECT_FALSE(progress) << reading.position - began;
                return;
            }
            ASSERT_TRUE(progress);
            EXPECT_EQ(progress->pressure, reading.value);
            EXPECT_EQ(progress->at, reading.position);
            EXPECT_EQ(progress->sinceCrossing.has_value(), reading.position >= crossing);
            if (progress->sinceCrossing) {
                EXPECT_EQ(*progress->sinceCrossing, reading.position - crossing);
            }
            EXPECT_EQ(progress->reachedWarningLevel, reading.position >= reached);
            // Proves that the loop met readings above WLevel during the run, so the comparison
            // before it was tested on both outcomes.
            sawUnreached = sawUnreached || !progress->reachedWarningLevel;
        });
    EXPECT_TRUE(sawUnreached);
    // Hands back the run under way and closes it, so progress is empty afterwards.
    const auto run = cutter.requestsStopped();
    ASSERT_TRUE(run);
    EXPECT_EQ(run->end, RunEnd::RequestsStopped);
    EXPECT_FALSE(cutter.progress());
    // Readings after the stop, still under vacuum, start nothing.
    std::size_t index = station.history.size();
    // Two minutes at 20, far below the confirming level: without atmosphere seen since the stop,
    // they must not open a run.
    for (int k = 0; k < 120; ++k)
        cutter.add(index++,
                   {station.maker.now() + k * kSecond, 20, ReadingState::VacuumOk, k == 0});
    EXPECT_FALSE(cutter.running());
    EXPECT_FALSE(cutter.finish());
}

}  // namespace
}  // namespace pravolix
