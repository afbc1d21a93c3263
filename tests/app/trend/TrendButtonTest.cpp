// The Trend button on the reading page and the readings the window passes on.
#include <QChart>
#include <QTest>
#include <QXYSeries>

#include "MainFormFixture.h"
#include "TrendChart.h"
#include "trend/TrendInProcess.h"

namespace pravolix::test {
namespace {

TEST_F(MainFormTest, TrendButtonSitsFreeOnTheReadingPage) {
    attach({monitor("FT1")});
    start();
    const QToolButton* trend = c().btnTrend;
    ASSERT_NE(trend, nullptr);
    EXPECT_EQ(trend->parentWidget(), c().tsPH);
    EXPECT_EQ(trend->geometry(), QRect(257, 105, 28, 27));
    EXPECT_EQ(trend->toolTip(), "Trend (Ctrl+T)");
    EXPECT_EQ(trend->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(trend->icon().isNull());
    // Only direct children are compared: their geometry is in the page's own coordinates, as the
    // button's is, so the rectangles can be set against each other. The button is skipped because
    // it would meet itself.
    for (const QWidget* other : c().tsPH->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (other == trend) continue;
        EXPECT_FALSE(other->geometry().intersects(trend->geometry()))
            << other->objectName().toStdString();
    }

    QTest::mouseClick(c().btnTrend, Qt::LeftButton);
    TrendWindow& window = trendWindow(*form);
    EXPECT_TRUE(window.isVisible());
    // Opening the Trend must leave the main window at its fixed size.
    EXPECT_EQ(form->size(), QSize(534, 167));
    EXPECT_TRUE(boxes->errors.empty());
}

TEST_F(MainFormTest, EveryReadingReachesTheTrendWithItsState) {
    attach({monitor("FT1")});
    // With Delay=2 and readings one second apart, those at 0 s and 1 s fall in the initial delay.
    // From 2 s on the value decides: 120 is above the level of 100 and warns, 80 is below it and
    // is fine, and 9 is expected as a monitor error although it too is below the level.
    start("[Config]\nDelay=2\nWLevel=100\n");
    form->BitBtn1Click();
    const char* lines[] = {"mmHg:760\r", "mmHg:500\r", "mmHg:120\r", "mmHg:080\r", "mmHg:009\r"};
    for (const char* line : lines) {
        receive(line);
        // The clock moves after the reading is taken, so the first one keeps the starting time.
        clock = clock.addSecs(1);
    }
    const ReadingHistory& history = form->trend().liveHistory();
    ASSERT_EQ(history.size(), 5u) << "kept while the Trend window was never opened";
    const struct {
        int value;
        ReadingState state;
    } expected[] = {{760, ReadingState::InitialDelay},
                    {500, ReadingState::InitialDelay},
                    {120, ReadingState::VacuumWarning},
                    {80, ReadingState::VacuumOk},
                    {9, ReadingState::MonitorError}};
    for (std::size_t i = 0; i < 5; ++i) {
        const auto entry = history.at(i);
        EXPECT_EQ(entry.value, expected[i].value) << i;
        EXPECT_EQ(entry.state, expected[i].state) << i;
        // Reading i belongs at 14:25:01 plus i seconds, so the last, i = 4, is at 14:25:05.
        EXPECT_EQ(entry.position, QDateTime(QDate(2024, 1, 31), QTime(14, 25, 1))
                                      .addSecs(static_cast<int>(i))
                                      .toMSecsSinceEpoch());
    }

    form->btnTrendClick();
    QChart* chart = trendWindow(*form).chart()->chart();
    QList<double> measured;
    for (QAbstractSeries* series : chart->series())
        if (series->name() == "Reading")
            for (const QPointF& point : static_cast<QXYSeries*>(series)->points())
                measured.append(point.y());
    // The two readings of the initial delay, 760 and 500, are in the history but not among the
    // points drawn as "Reading".
    EXPECT_EQ(measured, (QList<double>{120, 80, 9}));
}

TEST_F(MainFormTest, AMissingTrendPartIsAnErrorBoxAtEachPressAndTheReadingsStayKept) {
    trendPart = TrendLauncher::fromModule(QString::fromStdString(dir.file("none.so")));
    attach({monitor("FT1")});
    start("[Config]\nDelay=0\n");
    form->BitBtn1Click();
    receive("mmHg:742\r");
    // The second press shows that a failed load is told again: one box after the first press, two
    // after the second.
    for (int press = 1; press <= 2; ++press) {
        QTest::mouseClick(c().btnTrend, Qt::LeftButton);
        showDeferredBoxes();
        ASSERT_EQ(boxes->errors.size(), static_cast<std::size_t>(press));
        // rfind from position 0 gives 0 only when the text starts with these words; the reason in
        // the brackets is left open.
        EXPECT_EQ(boxes->errors.back().rfind("The trend part of Pravolix could not be loaded (", 0),
                  0u)
            << boxes->errors.back();
    }
    receive("mmHg:743\r");
    EXPECT_EQ(form->trend().liveHistory().size(), 2u);
    EXPECT_EQ(session().state(), MonitorState::Monitoring);
}

TEST_F(MainFormTest, ClosingTheMainWindowClosesTheTrendAndKeepsItsPlace) {
    attach({});
    start();
    form->btnTrendClick();
    trendWindow(*form).setGeometry(600, 80, 700, 400);
    form->close();
    settle();
    // The window object can still be asked after the close: it is hidden, not destroyed.
    EXPECT_FALSE(trendWindow(*form).isVisible());
    EXPECT_NE(readFile(iniPath()).find("[Trend]"), std::string::npos);
}

}  // namespace
}  // namespace pravolix::test
