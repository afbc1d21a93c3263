// The live Trend window over a simulated pump-down, the monitor library
// loaded as on a real machine.
#include <gtest/gtest.h>

#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QTest>
#include <QXYSeries>

#include "SimForm.h"

namespace pravolix::test {
namespace {

TEST(TrendEndToEnd, TheLiveWindowReceivesASimulatedPumpDown) {
    SimForm sim("[System]\nInterval=100\n[Config]\nDelay=3\nWLevel=600\n");
    TMainForm& form = *sim.form;
    ASSERT_EQ(form.session().state(), MonitorState::Connected)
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
    EXPECT_EQ(form.session().state(), MonitorState::Connected) << "stopped";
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
    form.close();
    EXPECT_FALSE(trend.widget()->isVisible());
}

}  // namespace
}  // namespace pravolix::test
