// The Runs view of the Trend on a real X display with a window manager: a log
// of five usual pump-downs, a slow pump and a leak, opened as a user does.
#include <gtest/gtest.h>

#include <QChart>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include "DataLogFile.h"
#include "LogFormat.h"
#include "RecordingBoxes.h"
#include "RunTableModel.h"
#include "RunsChart.h"
#include "RunsMade.h"
#include "RunsView.h"
#include "TempDir.h"
#include "TrendChart.h"
#include "TrendWindow.h"
#include "WindowExposed.h"

namespace pravolix::test {
namespace {

// The series maker's readings as the service writes them: a record a second.
std::string writeRunsLog(const std::string& path) {
    const ReadingHistory history = historyOfFiveSlowLeak();
    const LogFormat format{true, '\t', ':'};
    std::string text = format.header("1.0.2.7", "PV000001");
    history.forEach(0, history.size(), [&](std::size_t, const ReadingHistory::Entry& entry) {
        text += format.record(std::to_string(entry.value),
                              QDateTime::fromMSecsSinceEpoch(entry.position));
    });
    DataLogFile log;
    log.create(path);
    log.write(text);
    log.close();
    return path;
}

int rowWithVerdict(const RunTableModel& model, const QString& verdict) {
    int found = -1;
    for (int row = 0; row < model.rowCount(); ++row)
        if (model.data(model.index(row, RunTableModel::Verdict)).toString() == verdict) {
            EXPECT_EQ(found, -1) << "one run is " << verdict.toStdString();
            found = row;
        }
    return found;
}

TEST(TrendRunsDesktop, TheSlowRunStandsOutOverItsBaselineAndAClickShowsItAlone) {
    TempDir dir;
    SettingsStore store{dir.file("Pravolix.INI")};
    auto boxes = std::make_shared<RecordingBoxes>();
    const QString log = QString::fromStdString(writeRunsLog(dir.file("PRAVOLIX_240201_080000.txt")));
    const QString picture = QDir(QStringLiteral(PRAVOLIX_PICTURE_DIR)).filePath("trend-runs.png");
    QFile::remove(picture);
    TrendWindow window(store, boxes,
                       {[&](QWidget*, const QString&) { return log; },
                        [&](QWidget*, const QString&) { return picture; }});
    window.resize(980, 720);
    window.show();
    ASSERT_TRUE(waitUntilExposed(&window));
    window.btnOpenLogClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.loadingLog(); }, 60000));
    ASSERT_TRUE(boxes->errors.empty()) << boxes->errors[0];

    // Runs, by its tab as a user clicks it.
    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("tabsView"));
    ASSERT_NE(tabs, nullptr);
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    ASSERT_TRUE(window.runsViewShown());
    RunsView* view = window.runsView();
    const RunTableModel& model = view->model();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.rowCount() == 7; }));
    const int slowRow = rowWithVerdict(model, "slow");
    ASSERT_GE(slowRow, 0);
    EXPECT_GE(rowWithVerdict(model, "high tail"), 0);
    // The band of the baseline's runs, and the slow run drawn as such.
    const QList<QPointF> band = view->chart()->bandHigh();
    ASSERT_GT(band.size(), 100);
    EXPECT_NEAR(band.front().x(), 0, 1e-9) << "from the 700 mm Hg crossing";
    EXPECT_LE(band.front().y(), 700);
    EXPECT_EQ(view->chart()->slowCurves(), 1);
    QTest::qWait(300);
    window.btnSavePictureClick();
    ASSERT_TRUE(boxes->errors.empty()) << boxes->errors[0];
    EXPECT_GT(QFileInfo(picture).size(), 10000);

    // The slow row, clicked: the time view shows that run alone.
    QTableView* table = view->table();
    table->scrollTo(model.index(slowRow, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(model.index(slowRow, 0)).center());
    ASSERT_FALSE(window.runsViewShown());
    const pravolix::Run& slow = model.runs().runs[model.runAt(slowRow)];
    const ReadingHistory& shown = window.shownHistory();
    const auto span = window.chart()->span();
    ASSERT_TRUE(span);
    EXPECT_EQ(span->first, shown.at(slow.first).position);
    EXPECT_EQ(span->second, shown.at(slow.last - 1).position);
    // The axis rounds out to its ticks, no further than a run's length.
    const PlotMapping& mapping = window.chart()->mapping();
    const double length = static_cast<double>(span->second - span->first);
    EXPECT_LE(mapping.fromPosition, static_cast<double>(span->first));
    EXPECT_GE(mapping.toPosition, static_cast<double>(span->second));
    EXPECT_LT(mapping.toPosition - mapping.fromPosition, 2 * length);
    auto* whole = window.findChild<QPushButton*>(QStringLiteral("btnWholeHistory"));
    ASSERT_TRUE(whole->isVisible());
    QTest::mouseClick(whole, Qt::LeftButton);
    EXPECT_FALSE(window.chart()->span());
    EXPECT_LE(window.chart()->mapping().fromPosition, static_cast<double>(shown.at(0).position));
    // The tabs' keys.
    QTest::keyClick(&window, Qt::Key_R, Qt::AltModifier);
    EXPECT_TRUE(window.runsViewShown());
    QTest::keyClick(&window, Qt::Key_T, Qt::AltModifier);
    EXPECT_FALSE(window.runsViewShown());
}

}  // namespace
}  // namespace pravolix::test
