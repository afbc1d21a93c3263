// The rate-of-rise fit over holds made to know their answer: a hold of 10
// minutes, a reading a second, from 20 mm Hg.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "RiseFit.h"
#include "RunSeries.h"

namespace pravolix {
namespace {

using namespace test;

constexpr std::int64_t kHold = 10 * kMinute;

struct RiseCase {
    std::string name;
    // Writes the hold from its start.
    std::function<void(SeriesMaker&)> write;
    RiseSettings settings;
    RiseOutcome outcome;
    RiseVerdict verdict;
    // Left empty, the rate is not checked; an empty `leakRate` or `endedAt` must be missing from
    // the result too.
    std::optional<double> rate;  // mm Hg a minute, to a hundredth
    RiseShape shape;
    std::optional<double> resolution;
    std::optional<double> leakRate;       // mbar l/s, to a hundredth
    std::optional<std::int64_t> endedAt;  // ms from the hold's start
};

// Failures name the case, not its bytes.
void PrintTo(const RiseCase& c, std::ostream* out) { *out << c.name; }

// Turns a pressure over minutes into a writer, as `follow` counts in seconds. The extra second
// puts a reading of the curve at the very end of the hold, where the 900 mm Hg written after it
// would otherwise begin. The function is captured by value because the writer runs after this call
// has returned.
std::function<void(SeriesMaker&)> rising(std::function<double(double minutes)> pressure) {
    return [pressure](SeriesMaker& maker) {
        maker.follow([pressure](double seconds) { return pressure(seconds / 60.0); },
                     kHold + kSecond);
    };
}

RiseSettings limit(double perMinute, std::optional<double> litres = std::nullopt) {
    RiseSettings settings;
    settings.limit = perMinute;
    settings.volumeLitres = litres;
    return settings;
}

std::vector<RiseCase> riseCases() {
    // An even rise, 20 to 40 mm Hg over the hold. The outgassing curve below it starts at 7.5 mm
    // Hg a minute and ends near 0.05: about 13.8 in the first half, 1.1 in the second.
    const auto leak = rising([](double m) { return 20 + 2 * m; });
    // Outgassing levels out: 20 + 15 (1 - e^(-t / 2 min)).
    const auto outgassing = rising([](double m) { return 20 + 15 * (1 - std::exp(-m / 2)); });
    // A rise of 0.3 a minute adds 3 mm Hg in all and stays below the resolution of 0.5. The
    // verdict then hangs on the limit: the default one passes, while 0.4 is finer than the
    // resolution and stays undecided. A vent fails the test at its first open reading, at 5
    // minutes; silence leaves it undecided.
    return {
        {"leakFailsTheDefaultLimit",
         leak,
         {},
         RiseOutcome::Measured,
         RiseVerdict::Fail,
         2.0,
         RiseShape::Constant,
         std::nullopt,
         std::nullopt,
         std::nullopt},
        {"leakPassesAWiderLimit", leak, limit(3.0), RiseOutcome::Measured, RiseVerdict::Pass, 2.0,
         RiseShape::Constant, std::nullopt, std::nullopt, std::nullopt},
        // Q = 50 l x 2 mm Hg/min x 1.33322 mbar/mm Hg / 60 s/min.
        {"leakRateWithAVolume", leak, limit(1.0, 50.0), RiseOutcome::Measured, RiseVerdict::Fail,
         2.0, RiseShape::Constant, std::nullopt, 2.222, std::nullopt},
        {"outgassingFallsOff", outgassing, limit(2.0), RiseOutcome::Measured, RiseVerdict::Pass,
         std::nullopt, RiseShape::FallingOff, std::nullopt, std::nullopt, std::nullopt},
        // 2 mm Hg/min, then 1.2: a ratio of 0.6.
        {"inBetweenCannotTell",
         rising([](double m) { return m < 5 ? 20 + 2 * m : 30 + 1.2 * (m - 5); }),
         {},
         RiseOutcome::Measured,
         RiseVerdict::Fail,
         std::nullopt,
         RiseShape::CannotTell,
         std::nullopt,
         std::nullopt,
         std::nullopt},
        {"threeCountsInTenMinutesIsBelowResolution",
         rising([](double m) { return 20 + 0.3 * m; }),
         {},
         RiseOutcome::BelowResolution,
         RiseVerdict::Pass,
         std::nullopt,
         RiseShape::CannotTell,
         0.5,
         std::nullopt,
         std::nullopt},
        {"belowAResolutionOverTheLimitIsUndecided", rising([](double m) { return 20 + 0.3 * m; }),
         limit(0.4), RiseOutcome::BelowResolution, RiseVerdict::Undecided, std::nullopt,
         RiseShape::CannotTell, 0.5, std::nullopt, std::nullopt},
        {"ventInTheMiddleEndsAt600",
         rising([](double m) { return m < 5 ? 20 + 2 * m : 760; }),
         {},
         RiseOutcome::ChamberOpen,
         RiseVerdict::Fail,
         std::nullopt,
         RiseShape::CannotTell,
         std::nullopt,
         std::nullopt,
         5 * kMinute},
        {"monitorStopsAnswering",
         [](SeriesMaker& maker) {
             maker.follow([](double s) { return 20 + 2 * s / 60; }, 4 * kMinute);
             // Four minutes written and seven silent reach past the 10 of the hold, so no later
             // reading falls inside it. The last answer came at 3:59, which is where the test
             // ends.
             maker.silence(7 * kMinute);
         },
         {},
         RiseOutcome::MonitorSilent,
         RiseVerdict::Undecided,
         std::nullopt,
         RiseShape::CannotTell,
         std::nullopt,
         std::nullopt,
         4 * kMinute - kSecond},
        {"monitorSilentAWhileAndBack",
         [](SeriesMaker& maker) {
             maker.hold(20, 4 * kMinute);
             // Twenty seconds without an answer are enough to end the test at the last reading
             // before them, even though readings come back.
             maker.silence(20 * kSecond);
             maker.hold(30, 6 * kMinute);
         },
         {},
         RiseOutcome::MonitorSilent,
         RiseVerdict::Undecided,
         std::nullopt,
         RiseShape::CannotTell,
         std::nullopt,
         std::nullopt,
         4 * kMinute - kSecond},
    };
}

class RiseFits : public testing::TestWithParam<RiseCase> {};

TEST_P(RiseFits, RateShapeAndVerdict) {
    const RiseCase& c = GetParam();
    ReadingHistory history;
    SeriesMaker maker(history, kDayStart, kSecond, 700);
    // Readings before and after the hold are no part of it.
    maker.hold(15, kMinute);
    const std::int64_t start = maker.now();
    c.write(maker);
    // 900 mm Hg is over the 600 that ends a test, so a reading taken from after the hold would
    // change the outcome.
    maker.hold(900, kMinute);
    // The fit gets every index of the history and has to find the hold by its times alone.
    const RiseResult result = fitRise(history, 0, history.size(), start, start + kHold, c.settings);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.verdict, c.verdict);
    EXPECT_EQ(result.shape, c.shape);
    if (c.rate) {
        ASSERT_TRUE(result.rate);
        EXPECT_NEAR(*result.rate, *c.rate, 0.01);
    }
    if (c.shape != RiseShape::CannotTell) {
        ASSERT_TRUE(result.shapeRatio);
    }
    // Compared exactly, empty against empty too; 0.5 has an exact binary form.
    EXPECT_EQ(result.resolution, c.resolution);
    EXPECT_EQ(result.leakRate.has_value(), c.leakRate.has_value());
    if (c.leakRate && result.leakRate) {
        EXPECT_NEAR(*result.leakRate, *c.leakRate, 0.01);
    }
    EXPECT_EQ(result.endedAt.has_value(), c.endedAt.has_value());
    if (c.endedAt && result.endedAt) {
        EXPECT_EQ(*result.endedAt - start, *c.endedAt);
    }
}

// The case name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Hold, RiseFits, testing::ValuesIn(riseCases()),
                         [](const testing::TestParamInfo<RiseCase>& info) {
                             return info.param.name;
                         });

// 600 itself still belongs to a hold; the test ends above it.
TEST(RiseRules, ARisePast600EndsTheTest) {
    EXPECT_FALSE(RiseRules::endsTest(600));
    EXPECT_TRUE(RiseRules::endsTest(601));
}

}  // namespace
}  // namespace pravolix
