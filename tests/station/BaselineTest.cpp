// The baseline of a station's runs and the verdict against it.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Baseline.h"
#include "JudgedRuns.h"
#include "RunCutter.h"
#include "RunSeries.h"
#include "Verdict.h"

namespace pravolix {
namespace {

using namespace test;

pravolix::Run madeRun(std::optional<std::int64_t> toWarning, int lowest,
                      std::vector<std::int16_t> curve = {}, RunEnd end = RunEnd::Vented) {
    pravolix::Run run;
    run.end = end;
    run.figures.timeToWarningLevel = toWarning;
    run.figures.lowest = lowest;
    run.curve = std::move(curve);
    return run;
}

// Times to WLevel 100, 110, 120, 130, 200 s: median 120 s, deviations 20,
// 10, 0, 10, 80, their median 10 s. Lowest 11, 13, 15, 17, 19: median 15,
// deviation 2.
std::vector<pravolix::Run> fiveRuns() {
    std::vector<pravolix::Run> runs;
    const std::int64_t times[] = {130, 100, 200, 120, 110};
    const int lowest[] = {17, 11, 19, 15, 13};
    for (int i = 0; i < 5; ++i) runs.push_back(madeRun(times[i] * kSecond, lowest[i]));
    return runs;
}

TEST(Baseline, IsTheMedianRunOfTheLastFiveThatFit) {
    std::vector<pravolix::Run> runs = fiveRuns();
    // Runs cut short or that never reached WLevel are no part of it.
    runs.insert(runs.begin() + 2, madeRun(900 * kSecond, 400, {}, RunEnd::Gap));
    runs.insert(runs.begin() + 3, madeRun(std::nullopt, 150));
    runs.push_back(madeRun(1000 * kSecond, 300, {}, RunEnd::SeriesEnd));
    const auto baseline = baselineOfLast(runs);
    ASSERT_TRUE(baseline);
    EXPECT_EQ(baseline->runs, 5u);
    EXPECT_EQ(baseline->timeToWarningLevel, 120.0 * kSecond);
    EXPECT_EQ(baseline->timeToWarningLevelDeviation, 10.0 * kSecond);
    EXPECT_EQ(baseline->lowest, 15);
    EXPECT_EQ(baseline->lowestDeviation, 2);

    // One more early run: the last five still decide.
    runs.insert(runs.begin(), madeRun(5000 * kSecond, 500));
    EXPECT_EQ(baselineOfLast(runs)->timeToWarningLevel, 120.0 * kSecond);
    // Seven asked for, six fit: all six.
    EXPECT_EQ(baselineOfLast(runs, 7)->runs, 6u);
}

TEST(Baseline, NeedsFiveRunsThatFit) {
    std::vector<pravolix::Run> runs = fiveRuns();
    runs.back().end = RunEnd::Gap;
    EXPECT_FALSE(baselineOfLast(runs));
    EXPECT_FALSE(baselineOfLast({}));
}

TEST(Baseline, AFigureFewerThanHalfReachedIsLeftOut) {
    std::vector<pravolix::Run> runs = fiveRuns();
    runs[0].figures.timeToLevel[4] = 300 * kSecond;
    runs[1].figures.timeToLevel[4] = 400 * kSecond;
    for (pravolix::Run& run : runs) run.figures.timeToLevel[3] = 200 * kSecond;
    runs[4].figures.timeToLevel[3].reset();
    const auto baseline = baselineOfLast(runs);
    ASSERT_TRUE(baseline);
    EXPECT_FALSE(baseline->timeToLevel[4]);
    EXPECT_EQ(baseline->timeToLevel[3], 200.0 * kSecond);
}

TEST(Baseline, CurveIsTheMedianWithinTheRunsBand) {
    std::vector<pravolix::Run> runs = fiveRuns();
    runs[0].curve = {700, 500, 300, 100};
    runs[1].curve = {700, 520, 320};
    runs[2].curve = {700, 480, 280, 90, 40};
    runs[3].curve = {700, 510};
    runs[4].curve = {700, 490, 310, 110, 60, 30};
    const auto baseline = baselineOfLast(runs);
    ASSERT_TRUE(baseline);
    // The fourth point: three runs have it; the fifth: two of five, left out.
    EXPECT_EQ(baseline->curve, (std::vector<double>{700, 500, 305, 100}));
    EXPECT_EQ(baseline->curveLow, (std::vector<std::int16_t>{700, 480, 280, 90}));
    EXPECT_EQ(baseline->curveHigh, (std::vector<std::int16_t>{700, 520, 320, 110}));
}

struct VerdictCase {
    std::string name;
    std::optional<std::int64_t> toWarning;
    std::int64_t crossingToEnd;
    int lowest;
    std::optional<bool> slow;
    bool tailHigh;
};

// Failures name the case, not its bytes.
void PrintTo(const VerdictCase& c, std::ostream* out) { *out << c.name; }

class Verdicts : public testing::TestWithParam<VerdictCase> {};

// Against fiveRuns(): slow past max(1.2 x 120, 120 + 3 x 10) = 150 s; tail
// high above 15 + max(3 x 2, 2) = 21 mm Hg.
TEST_P(Verdicts, AgainstTheBaseline) {
    const VerdictCase& c = GetParam();
    const auto baseline = baselineOfLast(fiveRuns());
    ASSERT_TRUE(baseline);
    RunFigures run;
    run.crossing = kDayStart;
    run.end = kDayStart + c.crossingToEnd;
    run.timeToWarningLevel = c.toWarning;
    run.lowest = c.lowest;
    const RunVerdict verdict = judgeRun(run, *baseline);
    EXPECT_EQ(verdict.slow, c.slow);
    EXPECT_EQ(verdict.tailHigh, c.tailHigh);
    EXPECT_EQ(verdict.slowAfter, 150.0 * kSecond);
    EXPECT_EQ(verdict.tailAbove, 21);
}

INSTANTIATE_TEST_SUITE_P(
    Baseline, Verdicts,
    testing::Values(VerdictCase{"usual", 120 * kSecond, 20 * kMinute, 15, false, false},
                    VerdictCase{"atTheSlowLimit", 150 * kSecond, 20 * kMinute, 15, false, false},
                    VerdictCase{"pastTheSlowLimit", 151 * kSecond, 20 * kMinute, 15, true, false},
                    VerdictCase{"neverReachedPastTheLimit", std::nullopt, 151 * kSecond, 300, true,
                                true},
                    VerdictCase{"neverReachedEndedBefore", std::nullopt, 149 * kSecond, 300,
                                std::nullopt, true},
                    VerdictCase{"atTheTailLimit", 120 * kSecond, 20 * kMinute, 21, false, false},
                    VerdictCase{"pastTheTailLimit", 120 * kSecond, 20 * kMinute, 22, false, true}),
    [](const testing::TestParamInfo<VerdictCase>& info) { return info.param.name; });

// With runs alike, the deviations vanish: the factor and the 2 mm Hg decide.
TEST(Verdict, RunsAlikeLeaveTheFactorAndTheLeastRise) {
    std::vector<pravolix::Run> runs(5, madeRun(100 * kSecond, 15));
    const auto baseline = baselineOfLast(runs);
    ASSERT_TRUE(baseline);
    RunFigures run;
    run.timeToWarningLevel = 121 * kSecond;
    run.lowest = 18;
    const RunVerdict verdict = judgeRun(run, *baseline);
    EXPECT_EQ(verdict.slowAfter, 120.0 * kSecond);
    EXPECT_EQ(verdict.slow, true);
    EXPECT_TRUE(verdict.tailHigh);
    run.timeToWarningLevel = 120 * kSecond;
    run.lowest = 17;
    EXPECT_EQ(judgeRun(run, *baseline).slow, false);
    EXPECT_FALSE(judgeRun(run, *baseline).tailHigh);
    // Thresholds of a station's own.
    VerdictThresholds strict;
    strict.slowFactor = 1.1;
    strict.tailLeastMmHg = 1;
    EXPECT_EQ(judgeRun(run, *baseline, strict).slow, true);
    EXPECT_TRUE(judgeRun(run, *baseline, strict).tailHigh);
}

TEST(Verdict, AReferenceRunIsABaselineOfOne) {
    const Baseline baseline = referenceBaseline(madeRun(100 * kSecond, 15, {700, 400, 200}));
    EXPECT_EQ(baseline.runs, 1u);
    EXPECT_EQ(baseline.timeToWarningLevel, 100.0 * kSecond);
    EXPECT_EQ(baseline.timeToWarningLevelDeviation, 0.0);
    EXPECT_EQ(baseline.curve, (std::vector<double>{700, 400, 200}));
    EXPECT_EQ(baseline.curveLow, baseline.curveHigh);
    RunFigures run;
    run.timeToWarningLevel = 125 * kSecond;
    run.lowest = 15;
    EXPECT_EQ(judgeRun(run, baseline).slow, true);
}

TEST(Verdict, SlowSoFarWhileTheRunIsUnderWay) {
    const auto baseline = baselineOfLast(fiveRuns());
    ASSERT_TRUE(baseline);
    // The live check is the factor alone: 1.2 x 120 s.
    EXPECT_EQ(liveSlowAfter(*baseline), 144.0 * kSecond);
    RunProgress progress;
    progress.sinceCrossing = 144 * kSecond;
    EXPECT_FALSE(slowSoFar(progress, *baseline));
    progress.sinceCrossing = 145 * kSecond;
    EXPECT_TRUE(slowSoFar(progress, *baseline));
    progress.reachedWarningLevel = true;
    EXPECT_FALSE(slowSoFar(progress, *baseline));
    progress.reachedWarningLevel = false;
    progress.sinceCrossing.reset();
    EXPECT_FALSE(slowSoFar(progress, *baseline));
    Baseline without = *baseline;
    without.timeToWarningLevel.reset();
    progress.sinceCrossing = 999 * kSecond;
    EXPECT_FALSE(slowSoFar(progress, without));
}

// Three usual runs, a slow pump and a leak, then two more usual runs: the
// last five that fit hold both strays, so the baseline of a history leaves
// out what that first baseline judges slow or high, and both stand out.
TEST(JudgedRuns, TheBaselineIsMadeOfAcceptedRunsOnly) {
    Station station;
    station.vent();
    for (int i = 0; i < 3; ++i) station.run();
    station.run(PumpDownShape{kAir, 15, 120});
    station.run(PumpDownShape{kAir, 40, 60});
    for (int i = 0; i < 2; ++i) station.run();
    const JudgedRuns judged = runsOf(station.history, kWarningLevel);
    ASSERT_EQ(judged.runs.size(), 7u);
    ASSERT_TRUE(judged.baseline);
    EXPECT_EQ(judged.baseline->runs, 5u);
    EXPECT_EQ(judged.baseline->lowest, 15);
    ASSERT_EQ(judged.verdicts.size(), 7u);
    EXPECT_EQ(judged.verdicts[3].slow, true);
    EXPECT_FALSE(judged.verdicts[3].tailHigh);
    EXPECT_TRUE(judged.verdicts[4].tailHigh);
    for (std::size_t i : {0u, 1u, 2u, 5u, 6u}) {
        EXPECT_EQ(judged.verdicts[i].slow, false) << "run " << i;
        EXPECT_FALSE(judged.verdicts[i].tailHigh) << "run " << i;
    }
}

}  // namespace
}  // namespace pravolix
