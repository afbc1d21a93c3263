// The Trend window on a 960x540 screen (a full-HD screen at twice the scale),
// too small for the two windows side by side, under openbox, over the
// simulated monitor.
#include <gtest/gtest.h>

#include <QChartView>
#include <QScreen>
#include <QTest>

#include "LineBreaks.h"
#include "SimForm.h"
#include "WindowExposed.h"

namespace pravolix::test {
namespace {

TEST(TrendOnASmallScreen, NeverCoversTheMainWindowAndBreaksTheLineAtANewRun) {
    SimForm sim("[Window]\nMFLeft=0\nMFTop=0\n[System]\nInterval=250\n[Config]\nDelay=0\n");
    TMainForm& form = *sim.form;
    ASSERT_TRUE(waitUntilExposed(&form));
    ASSERT_EQ(form.control().state(), MonitorState::Connected);
    ASSERT_LT(form.screen()->availableGeometry().width(), 1000) << "a small screen";
    const ReadingHistory& kept = form.trend().liveHistory();
    form.BitBtn1Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return kept.size() >= 8; }, 10000));
    form.BitBtn1Click();
    QTest::qWait(400);  // less than three intervals
    const std::size_t firstRun = kept.size();
    form.BitBtn1Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return kept.size() >= firstRun + 8; }, 10000));

    form.btnTrendClick();
    ASSERT_NE(form.trend().part(), nullptr) << sim.boxes->errors.front();
    QWidget& trend = *form.trend().part()->widget();
    ASSERT_TRUE(waitUntilExposed(&trend));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return trend.frameGeometry().height() > trend.height() &&
               form.frameGeometry().height() > form.height();
    }));
    QTest::qWait(300);
    EXPECT_FALSE(trend.frameGeometry().intersects(form.frameGeometry()))
        << "trend " << trend.frameGeometry().x() << "," << trend.frameGeometry().y() << " "
        << trend.frameGeometry().width() << "x" << trend.frameGeometry().height() << ", main "
        << form.frameGeometry().bottom();
    EXPECT_TRUE(trend.screen()->availableGeometry().contains(trend.frameGeometry()));
    EXPECT_GE(trend.width(), 420) << "still a usable chart";

    form.BitBtn1Click();
    QTest::qWait(600);  // the last replies and one live redraw
    const ReadingHistory& history = form.trend().part()->liveHistory();
    auto* view = trend.findChild<QChartView*>();
    ASSERT_NE(view, nullptr);
    expectOneBreakAt(view->chart(), history, firstRun);
    EXPECT_TRUE(sim.boxes->errors.empty());
    ASSERT_TRUE(closeAndWait(form));
}

}  // namespace
}  // namespace pravolix::test
