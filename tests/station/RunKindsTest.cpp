// The six kinds of pump-down a station shows, each after five usual runs
// that make its baseline: cut, measured and judged.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "RunCutter.h"
#include "RunSeries.h"
#include "Verdict.h"

namespace pravolix {
namespace {

using namespace test;

constexpr std::int64_t kPumpMs = 20 * kMinute;

// A run the case expects: how it ends, the pump it followed from `began`
// for `pumpMs` (its figures are then known to the second), and its verdict.
struct ExpectedRun {
    RunEnd end;
    PumpDownShape shape;
    std::int64_t pumpMs;
    std::optional<bool> slow;
    bool tailHigh;
};

struct Kind {
    std::string name;
    // Writes the kind into the station; returns when each expected run's pump began.
    std::function<std::vector<std::int64_t>(Station&)> write;
    std::vector<ExpectedRun> runs;
};

// Failures name the case, not its bytes.
void PrintTo(const Kind& c, std::ostream* out) { *out << c.name; }

const PumpDownShape kSlowPump{kAir, 15, 120};
const PumpDownShape kLeak{kAir, 30, 60};
const PumpDownShape kStuckNear700{kAir, 690, 20};

std::vector<Kind> kinds() {
    return {
        {"normal",
         [](Station& s) { return std::vector{s.run()}; },
         {{RunEnd::Vented, kUsualPump, kPumpMs, false, false}}},
        {"slowPump",
         [](Station& s) { return std::vector{s.run(kSlowPump)}; },
         {{RunEnd::Vented, kSlowPump, kPumpMs, true, false}}},
        {"leak",
         [](Station& s) { return std::vector{s.run(kLeak)}; },
         {{RunEnd::Vented, kLeak, kPumpMs, false, true}}},
        {"ventInTheMiddle",
         [](Station& s) {
             const std::int64_t first = s.maker.now();
             s.maker.pumpDown(kUsualPump, 90 * kSecond);
             s.vent(kMinute);
             return std::vector{first, s.run()};
         },
         // The first never reached WLevel and ended before it was due.
         {{RunEnd::Vented, kUsualPump, 90 * kSecond, std::nullopt, true},
          {RunEnd::Vented, kUsualPump, kPumpMs, false, false}}},
        {"gapOfTenMinutes",
         [](Station& s) {
             const std::int64_t began = s.maker.now();
             s.maker.pumpDown(kUsualPump, kMinute);
             s.maker.silence(10 * kMinute);
             // The pump ran on through the gap; nothing after it is a run's.
             s.maker.follow([](double t) { return kUsualPump.pressureAt(t + 660); }, 10 * kMinute);
             s.vent();
             return std::vector{began};
         },
         {{RunEnd::Gap, kUsualPump, kMinute, std::nullopt, true}}},
        {"neverLeaves700",
         [](Station& s) {
             s.run(kStuckNear700, 10 * kMinute);
             return std::vector<std::int64_t>{};
         },
         {}},
    };
}

class RunKinds : public testing::TestWithParam<Kind> {};

TEST_P(RunKinds, CutMeasuredAndJudged) {
    const Kind& kind = GetParam();
    Station station;
    station.vent(10 * kMinute);
    for (const double tau : {57.0, 59.0, 60.0, 61.0, 63.0}) station.run({kAir, 15, tau});
    const std::vector<std::int64_t> began = kind.write(station);

    const std::vector<pravolix::Run> runs = cutRuns(station.history, kWarningLevel);
    ASSERT_EQ(runs.size(), 5 + kind.runs.size());
    const auto baseline = baselineOfLast(std::span(runs).first(5));
    ASSERT_TRUE(baseline);

    for (std::size_t i = 0; i < kind.runs.size(); ++i) {
        SCOPED_TRACE("run " + std::to_string(i));
        const ExpectedRun& want = kind.runs[i];
        const pravolix::Run& run = runs[5 + i];
        const RunFigures& got = run.figures;
        const std::int64_t crossing = msTo(want.shape, RunRules::kAlignLevel);
        EXPECT_EQ(run.end, want.end);
        EXPECT_EQ(got.start, began[i] + msTo(want.shape, kAir - RunRules::kStartDrop - 1));
        EXPECT_EQ(got.end, began[i] + want.pumpMs - kSecond);
        EXPECT_EQ(got.crossing, began[i] + crossing);
        EXPECT_EQ(station.history.at(run.first).position, got.start);
        EXPECT_EQ(station.history.at(run.last - 1).position, got.end);
        EXPECT_EQ(got.lowest, readingAt(want.shape, want.pumpMs - kSecond));

        for (std::size_t l = 0; l < RunRules::kMarkLevels.size(); ++l) {
            const std::int64_t at = msTo(want.shape, RunRules::kMarkLevels[l]);
            if (at >= 0 && at < want.pumpMs)
                EXPECT_EQ(got.timeToLevel[l], at - crossing);
            else
                EXPECT_FALSE(got.timeToLevel[l]) << RunRules::kMarkLevels[l];
        }
        const std::int64_t toWarning = msTo(want.shape, kWarningLevel);
        if (toWarning < want.pumpMs) {
            EXPECT_EQ(got.timeToWarningLevel, toWarning - crossing);
            EXPECT_EQ(got.timeAtOrBelowWarningLevel, want.pumpMs - kSecond - toWarning);
        } else {
            EXPECT_FALSE(got.timeToWarningLevel);
            EXPECT_EQ(got.timeAtOrBelowWarningLevel, 0);
        }
        for (std::size_t m = 0; m < RunRules::kMarkMinutes.size(); ++m) {
            const std::int64_t at = crossing + RunRules::kMarkMinutes[m] * kMinute;
            if (at < want.pumpMs)
                EXPECT_EQ(got.pressureAfter[m], readingAt(want.shape, at));
            else
                EXPECT_FALSE(got.pressureAfter[m]) << RunRules::kMarkMinutes[m];
        }
        // S/V is 1/tau where the floor is far below; the floor bends ln p a little.
        ASSERT_TRUE(got.pumpDownPerMinute);
        EXPECT_NEAR(*got.pumpDownPerMinute, 60.0 / want.shape.tauSeconds,
                    0.15 * 60.0 / want.shape.tauSeconds);
        EXPECT_EQ(got.warnings, 0);
        EXPECT_EQ(got.faultStops, 0);

        const RunVerdict verdict = judgeRun(got, *baseline);
        EXPECT_EQ(verdict.slow, want.slow);
        EXPECT_EQ(verdict.tailHigh, want.tailHigh);
    }
}

INSTANTIATE_TEST_SUITE_P(Station, RunKinds, testing::ValuesIn(kinds()),
                         [](const testing::TestParamInfo<Kind>& info) { return info.param.name; });

}  // namespace
}  // namespace pravolix

namespace pravolix {
namespace {

using namespace test;

// The script the simulated monitor plays, written as a day of readings: each
// kind cut and judged as above.
TEST(RunScript, AllSixKindsAfterFiveUsualRuns) {
    using K = RunKind;
    const PumpDownScript script(
        {K::Normal, K::Normal, K::Normal, K::Normal, K::Normal, K::Normal, K::SlowPump, K::Leak,
         K::VentInTheMiddle, K::Gap, K::NeverLeaves700},
        ScriptTiming{});
    Station station;
    station.maker.play(script);
    const auto runs = cutRuns(station.history, kWarningLevel);
    ASSERT_EQ(runs.size(), 11u);
    const auto baseline = baselineOfLast(std::span(runs).first(5));
    ASSERT_TRUE(baseline);
    struct Told {
        RunEnd end;
        bool slow;
        bool tailHigh;
    };
    // The usual, slow, leak, the vent's two halves, the gap; the stuck pump is no run.
    const Told told[] = {{RunEnd::Vented, false, false}, {RunEnd::Vented, true, false},
                         {RunEnd::Vented, false, true},  {RunEnd::Vented, false, false},
                         {RunEnd::Vented, false, false}, {RunEnd::Gap, false, false}};
    for (std::size_t i = 0; i < std::size(told); ++i) {
        const pravolix::Run& run = runs[5 + i];
        const RunVerdict verdict = judgeRun(run.figures, *baseline);
        EXPECT_EQ(run.end, told[i].end) << i;
        EXPECT_EQ(verdict.slow, told[i].slow) << i;
        EXPECT_EQ(verdict.tailHigh, told[i].tailHigh) << i;
    }
    // Nothing is cut after the last vent began.
    EXPECT_LT(runs.back().figures.end,
              kDayStart + static_cast<std::int64_t>(script.length() * 1000));
}

}  // namespace
}  // namespace pravolix

namespace pravolix {
namespace {

using namespace test;

// The live check on a slow pump fed a reading at a time: told once the run
// is 1.2 times the baseline's time to WLevel past its crossing, not before;
// the usual pump is never told.
TEST(RunScript, ASlowPumpIsToldWhileItHappens) {
    Station station;
    station.vent(10 * kMinute);
    for (int i = 0; i < 5; ++i) station.run();
    const auto baseline = baselineOfLast(cutRuns(station.history, kWarningLevel));
    ASSERT_TRUE(baseline);
    const std::size_t before = station.history.size();
    const std::int64_t slowBegan = station.run({kAir, 15, 120});
    station.run();

    RunCutter cutter(kWarningLevel);
    std::optional<std::int64_t> toldAt;
    std::set<std::int64_t> runsTold;
    station.history.forEach(0, station.history.size(),
                            [&](std::size_t i, const ReadingHistory::Entry& reading) {
                                cutter.add(i, reading);
                                const auto progress = cutter.progress();
                                if (!progress || !slowSoFar(*progress, *baseline)) return;
                                runsTold.insert(progress->start);
                                if (!toldAt) toldAt = reading.position;
                                EXPECT_GE(i, before);
                            });
    const std::int64_t usual =
        msTo(kUsualPump, kWarningLevel) - msTo(kUsualPump, RunRules::kAlignLevel);
    const std::int64_t crossing = slowBegan + msTo({kAir, 15, 120}, RunRules::kAlignLevel);
    ASSERT_TRUE(toldAt);
    // The first reading past 1.2 x the usual time, a reading a second.
    EXPECT_EQ(*toldAt, crossing + (usual * 12 / 10 / kSecond + 1) * kSecond);
    EXPECT_EQ(runsTold, (std::set<std::int64_t>{
                            slowBegan + msTo({kAir, 15, 120}, kAir - RunRules::kStartDrop - 1)}));
}

}  // namespace
}  // namespace pravolix
