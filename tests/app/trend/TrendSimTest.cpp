// The live Trend window over a simulated pump-down, the monitor library
// loaded as on a real machine.
#include <gtest/gtest.h>

#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QTest>
#include <QXYSeries>

#include "LineBreaks.h"
#include "SimForm.h"

namespace pravolix::test {
namespace {

TEST(TrendEndToEnd, TheLiveWindowReceivesASimulatedPumpDown) {
    SimForm sim("[System]\nInterval=100\n[Config]\nDelay=3\nWLevel=600\n");
    TMainForm& form = *sim.form;
    ASSERT_EQ(form.control().state(), MonitorState::Connected)
        << "the one simulated monitor is connected at start";

    form.btnTrendClick();
    ASSERT_NE(form.trend().part(), nullptr) << sim.boxes->errors.front();
    TrendPart& trend = *form.trend().part();
    form.BitBtn1Click();
    const ReadingHistory& history = trend.liveHistory();
    ASSERT_TRUE(QTest::qWaitFor([&] { return history.size() >= 12; }, 15000));
    form.BitBtn1Click();
    QTest::qWait(400);  // the last replies and one live redraw

    // A reply to the last request may still come in and be shown after the
    // stop, so the stop is checked on the session, not on the label.
    EXPECT_EQ(form.control().state(), MonitorState::Connected) << "stopped";
    int previous = 10000;
    for (std::size_t i = 0; i < history.size(); ++i) {
        const auto entry = history.at(i);
        EXPECT_LT(entry.value, previous) << "the pump-down falls reading by reading";
        previous = entry.value;
        EXPECT_EQ(entry.state == ReadingState::InitialDelay, i < 3) << i;
    }
    // The chart drew what arrived without being asked.
    std::size_t drawn = 0;
    const auto* view = trend.widget()->findChild<QChartView*>();
    ASSERT_NE(view, nullptr);
    for (QAbstractSeries* series : view->chart()->series())
        if (series->name() == "Reading" || series->name() == "Initial delay")
            drawn += static_cast<QXYSeries*>(series)->points().size();
    EXPECT_GE(drawn, history.size() - 3);
    EXPECT_TRUE(sim.boxes->errors.empty());
    ASSERT_TRUE(closeAndWait(form));
    EXPECT_FALSE(trend.widget()->isVisible());
}

// Live gaps over the simulated monitor, each where the trouble was: the
// history marks the reading after it, and the drawn line breaks there.
struct LiveGapCase {
    const char* name;
    const char* config;
    bool stopAndStart;  // Stop Monitor, then Monitor again after 200 ms
};

class LiveGapsOnTheChart : public ::testing::TestWithParam<LiveGapCase> {};

TEST_P(LiveGapsOnTheChart, BreakTheLineExactlyThere) {
    SimForm sim("[System]\nInterval=100\n[Config]\nDelay=0\nWLevel=900\n", GetParam().config);
    TMainForm& form = *sim.form;
    ASSERT_EQ(form.control().state(), MonitorState::Connected);
    form.btnTrendClick();
    ASSERT_NE(form.trend().part(), nullptr) << sim.boxes->errors.front();
    const ReadingHistory& history = form.trend().part()->liveHistory();
    form.BitBtn1Click();
    std::size_t expectedAt = 0;
    if (GetParam().stopAndStart) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return history.size() >= 10; }, 10000));
        form.BitBtn1Click();
        QTest::qWait(200);  // shorter than three intervals with the last reply
        expectedAt = history.size();
        form.BitBtn1Click();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return history.size() >= 25; }, 20000));
    form.BitBtn1Click();
    QTest::qWait(400);  // the last replies and one live redraw

    std::vector<std::size_t> gaps;
    for (std::size_t i = 0; i < history.size(); ++i)
        if (history.at(i).gapBefore) gaps.push_back(i);
    ASSERT_EQ(gaps.size(), 1u);
    if (GetParam().stopAndStart) {
        EXPECT_EQ(gaps[0], expectedAt);
    } else {
        EXPECT_GT(history.at(gaps[0]).position - history.at(gaps[0] - 1).position, 900)
            << "after the silence";
    }
    auto* view = form.trend().part()->widget()->findChild<QChartView*>();
    ASSERT_NE(view, nullptr);
    expectOneBreakAt(view->chart(), history, gaps[0]);
    EXPECT_TRUE(sim.boxes->errors.empty());
    ASSERT_TRUE(closeAndWait(form));
}

INSTANTIATE_TEST_SUITE_P(Table, LiveGapsOnTheChart,
                         ::testing::Values(LiveGapCase{"NewRun", "one-monitor.conf", true},
                                           LiveGapCase{"Silence", "short-silence.conf", false},
                                           LiveGapCase{"NoReply", "goes-quiet.conf", false},
                                           LiveGapCase{"MonitorLost", "unplugged.conf", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pravolix::test
