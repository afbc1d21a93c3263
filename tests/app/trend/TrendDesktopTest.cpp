// The Trend button and window on a real X display with a window manager.
#include <QApplication>
#include <QChart>
#include <QCursor>
#include <QScreen>
#include <QTest>
#include <QToolTip>
#include <QXYSeries>

#include "MainFormFixture.h"
#include "TrendChart.h"
#include "WindowExposed.h"
#include "trend/TrendInProcess.h"

namespace pravolix::test {
namespace {

TEST_F(MainFormTest, TrendOpensBesideTheMainWindowAndTellsTheReadingUnderThePointer) {
    attach({monitor("FT1")});
    // Readings 10 s apart at an Interval of 10 s: no gaps.
    start("[Window]\nMFLeft=0\nMFTop=30\n[System]\nInterval=10000\n[Config]\nDelay=0\n");
    ASSERT_TRUE(waitUntilExposed(form.get()));
    form->BitBtn1Click();
    for (int value : {760, 500, 250, 120, 60, 30}) {
        receive("mmHg:" + std::to_string(value) + "\r");
        clock = clock.addSecs(10);
    }
    QTest::mouseClick(c().btnTrend, Qt::LeftButton);
    TrendWindow& trend = trendWindow(*form);
    ASSERT_TRUE(waitUntilExposed(&trend));
    // Placed and framed by the window manager.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return trend.frameGeometry().left() > 0 && trend.frameGeometry().height() > trend.height();
    }));
    QTest::qWait(200);
    // Beside the main window; on a screen too narrow for both, pushed left
    // only as far as the screen's edge.
    const QRect screen = trend.screen()->availableGeometry();
    EXPECT_TRUE(trend.frameGeometry().left() > form->frameGeometry().right() ||
                trend.frameGeometry().right() >= screen.right() - 16)
        << trend.frameGeometry().x() << " " << trend.frameGeometry().width();
    EXPECT_EQ(form->size(), QSize(534, 167));
    EXPECT_TRUE(screen.contains(trend.frameGeometry()))
        << "kept on the screen: " << trend.frameGeometry().x() << "," << trend.frameGeometry().y()
        << " " << trend.frameGeometry().width() << "x" << trend.frameGeometry().height();

    // Rest the pointer on the reading of 500 mm Hg.
    TrendChart* chart = trend.chart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return chart->chart()->plotArea().width() > 100; }));
    QTest::qWait(100);
    QXYSeries* readings = nullptr;
    for (QAbstractSeries* series : chart->chart()->series())
        if (series->name() == "Reading") readings = static_cast<QXYSeries*>(series);
    ASSERT_NE(readings, nullptr);
    ASSERT_EQ(readings->points().size(), 6);
    const QPointF onChart = chart->chart()->mapToPosition(readings->points()[1], readings);
    const QPoint onView = chart->mapFromScene(chart->chart()->mapToScene(onChart));
    // The X pointer itself moves, so the server sends the motion events.
    QCursor::setPos(chart->viewport()->mapToGlobal(onView));
    EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }));
    EXPECT_EQ(QToolTip::text(), "31.01.2024 14:25:11: 500 mm Hg");
    QTest::qWait(1500);
    EXPECT_TRUE(QToolTip::isVisible()) << "the pointer rests: the tooltip stays";

    form->close();
    settle();
    EXPECT_FALSE(trend.isVisible()) << "closed with the main window";
}

}  // namespace
}  // namespace pravolix::test
