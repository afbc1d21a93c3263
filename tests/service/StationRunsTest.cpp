#include <gtest/gtest.h>

#include <QDateTime>
#include <string>
#include <vector>

#include "PumpDownSeries.h"
#include "StationRuns.h"

namespace pravolix::service::test {
namespace {

constexpr std::uint16_t kWarningLevel = 100;

struct Told {
    std::vector<JudgedRun> runs;
    // Each slow warning with the index of the run it came in (runs ended before it).
    std::vector<std::pair<std::size_t, std::string>> slow;
};

// A station's readings played through StationRuns as the station feeds them.
Told play(const std::vector<RunKind>& kinds) {
    ScriptTiming timing;
    timing.tauSeconds = 10;
    timing.runSeconds = 120;
    timing.ventSeconds = 40;
    ReadingHistory history;
    SeriesMaker maker(history, QDateTime(QDate(2026, 12, 18), QTime(8, 0)).toMSecsSinceEpoch(),
                      1000, kWarningLevel);
    maker.play(PumpDownScript(kinds, timing));
    StationRuns runs(kWarningLevel);
    Told told;
    for (std::size_t i = 0; i < history.size(); ++i) {
        const ReadingHistory::Entry entry = history.at(i);
        TakenReading reading;
        reading.value = entry.value;
        reading.text = std::to_string(entry.value);
        reading.time = QDateTime::fromMSecsSinceEpoch(entry.position);
        reading.state = entry.state;
        if (auto run = runs.add(reading)) told.runs.push_back(*run);
        if (auto slow = runs.slowNews()) told.slow.emplace_back(told.runs.size(), *slow);
    }
    return told;
}

// Five runs make the baseline: the slow pump after them is told once, while
// it runs, in words; the usual ones are not; the slow pump before the
// baseline is not told.
TEST(StationRunsTest, ASlowPumpDownIsToldOnceWhileItRunsAgainstTheBaseline) {
    using enum RunKind;
    const Told told = play({Normal, SlowPump, Normal, Normal, Normal, Normal, Normal, SlowPump,
                            Normal});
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

}  // namespace
}  // namespace pravolix::service::test
