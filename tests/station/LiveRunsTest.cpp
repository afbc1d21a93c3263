#include <gtest/gtest.h>

#include <QDateTime>
#include <string>
#include <vector>

#include "LiveRuns.h"
#include "PumpDownSeries.h"
#include "RunCutter.h"
#include "RunText.h"

namespace pravolix {
namespace {

constexpr std::uint16_t kWarningLevel = 100;

struct Told {
    std::vector<JudgedRun> runs;
    // Each slow warning with the index of the run it came in (runs ended before it).
    std::vector<std::pair<std::size_t, std::string>> slow;
    std::vector<std::string> referenceNews;
};

ReadingHistory historyOf(const std::vector<RunKind>& kinds, const QDate& day) {
    ScriptTiming timing;
    timing.tauSeconds = 10;
    timing.runSeconds = 120;
    timing.ventSeconds = 40;
    ReadingHistory history;
    SeriesMaker maker(history, QDateTime(day, QTime(8, 0)).toMSecsSinceEpoch(), 1000,
                      kWarningLevel);
    maker.play(PumpDownScript(kinds, timing));
    return history;
}

// A station's readings played through LiveRuns as a session feeds them,
// after the runs its logs held before the start, cut at `seedLevel`.
Told play(const std::vector<RunKind>& kinds, const RunJudging& judging = {},
          const std::vector<Run>& seed = {}, std::uint16_t seedLevel = kWarningLevel) {
    const ReadingHistory history = historyOf(kinds, QDate(2026, 12, 18));
    LiveRuns runs(kWarningLevel, judging);
    runs.seed(seed, seedLevel);
    Told told;
    for (std::size_t i = 0; i < history.size(); ++i) {
        const ReadingHistory::Entry entry = history.at(i);
        TakenReading reading;
        reading.value = entry.value;
        reading.text = std::to_string(entry.value);
        reading.time = QDateTime::fromMSecsSinceEpoch(entry.position);
        reading.state = entry.state;
        if (auto run = runs.add(reading)) told.runs.push_back(*run);
        if (auto slow = runs.slowNews())
            told.slow.emplace_back(told.runs.size(), slowRunLine(*slow));
        if (auto news = runs.referenceNews()) told.referenceNews.push_back(*news);
    }
    return told;
}

// Five runs make the baseline: the slow pump after them is told once, while
// it runs, in words; the usual ones are not; the slow pump before the
// baseline is not told.
TEST(LiveRunsTest, ASlowPumpDownIsToldOnceWhileItRunsAgainstTheBaseline) {
    using enum RunKind;
    const Told told =
        play({Normal, SlowPump, Normal, Normal, Normal, Normal, Normal, SlowPump, Normal});
    ASSERT_EQ(told.runs.size(), 9u);
    // A baseline once five runs ended before: from the sixth on.
    for (std::size_t i = 0; i < 5; ++i) EXPECT_FALSE(told.runs[i].verdict) << i;
    ASSERT_TRUE(told.runs[5].verdict);
    EXPECT_EQ(told.runs[5].verdict->slow, false);
    EXPECT_EQ(told.runs[5].baselineRuns, 5u);
    ASSERT_TRUE(told.runs[7].verdict);
    EXPECT_EQ(told.runs[7].verdict->slow, true);
    EXPECT_EQ(told.runs[8].verdict->slow, false);

    ASSERT_EQ(told.slow.size(), 1u);
    EXPECT_EQ(told.slow[0].first, 7u);  // during the eighth run, before it ended
    const std::string& text = told.slow[0].second;
    EXPECT_EQ(text.rfind("pump-down slow, ", 0), 0u) << text;
    EXPECT_NE(text.find(" mm Hg after "), std::string::npos) << text;
    EXPECT_NE(text.find("; the baseline reaches 100 mm Hg in "), std::string::npos) << text;
    // Told while still above the warning level.
    const int pressure = std::stoi(text.substr(std::string("pump-down slow, ").size()));
    EXPECT_GT(pressure, kWarningLevel) << text;
}

std::vector<std::size_t> slowRunsTold(const Told& told) {
    std::vector<std::size_t> runs;
    for (const auto& slow : told.slow) runs.push_back(slow.first);
    return runs;
}

struct JudgingCase {
    const char* name;
    RunsSettings settings;
    // The reference: the start of this run of the series, or a time of no run.
    std::optional<std::size_t> referenceRun;
    bool referenceOfNoRun;
    std::vector<std::size_t> slowTold;
    std::size_t referenceNews;
};

class LiveJudging : public ::testing::TestWithParam<JudgingCase> {};

// Five usual runs, a slow pump, a usual run, a slow pump again: which slow
// pumps are told while they run, by the settings' thresholds and reference.
TEST_P(LiveJudging, TheSettingsDecideWhichRunsAreToldSlow) {
    using enum RunKind;
    const std::vector<RunKind> kinds{Normal, Normal,   Normal, Normal,
                                     Normal, SlowPump, Normal, SlowPump};
    const JudgingCase& c = GetParam();
    std::optional<std::string> reference;
    if (c.referenceRun) {
        const Told first = play(kinds);
        ASSERT_GT(first.runs.size(), *c.referenceRun);
        reference = QDateTime::fromMSecsSinceEpoch(first.runs[*c.referenceRun].figures.start)
                        .toString(Qt::ISODateWithMs)
                        .toStdString();
    }
    if (c.referenceOfNoRun) reference = "2020-01-01T00:00:00.000+01:00";
    const Told told = play(kinds, runJudging(c.settings, reference));
    ASSERT_EQ(told.runs.size(), kinds.size());
    EXPECT_EQ(slowRunsTold(told), c.slowTold);
    ASSERT_EQ(told.referenceNews.size(), c.referenceNews);
    if (c.referenceNews) {
        EXPECT_NE(told.referenceNews[0].find("is not among the 1 runs held"), std::string::npos)
            << told.referenceNews[0];
    }
}

RunsSettings slowFactor(double factor) {
    RunsSettings settings;
    settings.SlowFactor = factor;
    return settings;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LiveJudging,
    ::testing::Values(JudgingCase{"Defaults", {}, std::nullopt, false, {5, 7}, 0},
                      // Twice the time constant is twice the time: a factor of 2.5 lets it pass.
                      JudgingCase{
                          "FactorAboveTheSlowPump", slowFactor(2.5), std::nullopt, false, {}, 0},
                      JudgingCase{"FactorBelowIt", slowFactor(1.9), std::nullopt, false, {5, 7}, 0},
                      // The first slow pump marked: told while the median stands in, then
                      // the second is no slower than its reference.
                      JudgingCase{"SlowRunAsReference", {}, 5, false, {5}, 1},
                      // A usual run marked: one run is a baseline at once.
                      JudgingCase{"FirstRunAsReference", {}, 0, false, {5, 7}, 0},
                      JudgingCase{"ReferenceOfNoRunToldOnce", {}, std::nullopt, true, {5, 7}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// After a restart: five usual runs of the days before, read from the logs,
// make the baseline at once, so the first slow pump is told and judged; runs
// cut at another warning level are not taken.
TEST(LiveRunsTest, RunsOfTheLogsBeforeTheStartMakeTheBaselineAtOnce) {
    using enum RunKind;
    const std::vector<pravolix::Run> before =
        cutRuns(historyOf({Normal, Normal, Normal, Normal, Normal}, QDate(2026, 12, 17)),
                kWarningLevel);
    ASSERT_EQ(before.size(), 5u);
    const Told told = play({SlowPump, Normal}, {}, before);
    ASSERT_EQ(told.runs.size(), 2u);
    ASSERT_TRUE(told.runs[0].verdict);
    EXPECT_TRUE(told.runs[0].verdict->slow);
    EXPECT_EQ(told.runs[0].baselineRuns, 5u);
    EXPECT_EQ(told.runs[1].verdict->slow, false);
    ASSERT_EQ(told.slow.size(), 1u);
    EXPECT_EQ(told.slow[0].first, 0u);

    const Told otherLevel = play({SlowPump}, {}, before, kWarningLevel + 50);
    ASSERT_EQ(otherLevel.runs.size(), 1u);
    EXPECT_FALSE(otherLevel.runs[0].verdict);
    EXPECT_TRUE(otherLevel.slow.empty());
}

}  // namespace
}  // namespace pravolix
