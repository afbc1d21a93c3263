// The live run's pump-downs in the Trend's Runs view: cut as the readings
// come, judged once they end.
#include <gtest/gtest.h>

#include <QAction>
#include <QChart>
#include <QDateTime>
#include <QTableView>
#include <QTest>

#include "RecordingBoxes.h"
#include "RunTableModel.h"
#include "RunsChart.h"
#include "RunsMade.h"
#include "RunsView.h"
#include "TempDir.h"
#include "TrendChart.h"
#include "TrendWindow.h"

namespace pravolix::test {
namespace {

TEST(TrendLiveRuns, EachPumpDownOfTheRunShowsOnceItEnds) {
    TempDir dir;
    SettingsStore store{dir.file("Pravolix.INI")};
    auto boxes = std::make_shared<RecordingBoxes>();
    const ReadingHistory made = historyOfFiveSlowLeak();
    // The first two runs, and the first minute of the vent that ends the
    // second, came before the window was made; the rest arrive.
    const std::size_t handed = made.lowerBound(made.at(0).position + 47 * 60 * 1000);
    ReadingHistory live;
    made.forEach(0, handed, [&](std::size_t, const ReadingHistory::Entry& entry) {
        live.append(entry.position, entry.value, entry.state, entry.gapBefore);
    });
    TrendWindow window(store, boxes, standardTrendFileDialogs(), std::move(live));
    window.resize(900, 640);
    window.show();
    window.showRunsView(true);
    const RunTableModel& model = window.runsView()->model();
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(0, RunTableModel::Verdict)).toString(), "no baseline");
    made.forEach(handed, made.size(), [&](std::size_t, const ReadingHistory::Entry& entry) {
        window.addReading({entry.value, std::to_string(entry.value),
                           QDateTime::fromMSecsSinceEpoch(entry.position), entry.state},
                          entry.gapBefore);
    });
    ASSERT_EQ(model.rowCount(), 7);
    QStringList verdicts;
    for (int row = 0; row < model.rowCount(); ++row)
        verdicts.append(model.data(model.index(row, RunTableModel::Verdict)).toString());
    EXPECT_EQ(verdicts, (QStringList{"ok", "ok", "ok", "ok", "ok", "slow", "high tail"}));
    EXPECT_EQ(window.runsView()->chart()->slowCurves(), 1);
    // Another warning level measures the live runs again: at 30 mm Hg the
    // leak never gets there.
    window.setWarningLevel(30);
    window.showRunsView(false);
    window.showRunsView(true);
    ASSERT_EQ(model.rowCount(), 7);
    EXPECT_EQ(model.data(model.index(6, RunTableModel::ToWarningLevel)).toString(), "");
    EXPECT_TRUE(boxes->errors.empty());
}

QStringList verdictsOf(const RunTableModel& model) {
    QStringList verdicts;
    for (int row = 0; row < model.rowCount(); ++row)
        verdicts.append(model.data(model.index(row, RunTableModel::Verdict)).toString());
    return verdicts;
}

// The Runs view judges by the settings' [Runs] thresholds, and its context
// menu marks the selected run as the serial's reference in the settings:
// the table is judged against that run at once, and again by the median
// once the reference is cleared.
TEST(TrendLiveRuns, TheSettingsThresholdsAndAMarkedReferenceJudgeTheRuns) {
    TempDir dir;
    writeFile(dir.file("Pravolix.INI"), "[Runs]\nTailLeast=2\n");
    SettingsStore store{dir.file("Pravolix.INI")};
    auto boxes = std::make_shared<RecordingBoxes>();
    TrendWindow window(store, boxes, standardTrendFileDialogs(), historyOfFiveSlowLeak());
    window.setDeviceSerial(QStringLiteral("PV000001"));
    window.resize(900, 640);
    window.show();
    window.showRunsView(true);
    RunsView& view = *window.runsView();
    const RunTableModel& model = view.model();
    ASSERT_EQ(model.rowCount(), 7);
    const QStringList usual{"ok", "ok", "ok", "ok", "ok", "slow", "high tail"};
    EXPECT_EQ(verdictsOf(model), usual);

    // The slow pump marked: it is the baseline, the usual runs are no slower.
    view.table()->setCurrentIndex(model.index(5, RunTableModel::Start));
    view.useAsReference()->trigger();
    const auto kept = store.loadReference("PV000001");
    ASSERT_TRUE(kept);
    EXPECT_EQ(
        QDateTime::fromString(QString::fromStdString(*kept), Qt::ISODateWithMs).toMSecsSinceEpoch(),
        model.runs().runs[5].figures.start)
        << *kept;
    const QStringList marked = verdictsOf(model);
    EXPECT_EQ(marked[5], "reference");
    for (int row = 0; row < 5; ++row) EXPECT_FALSE(marked[row].contains("slow")) << row;
    EXPECT_EQ(model.runs().reference, 5u);

    view.clearReference()->trigger();
    EXPECT_FALSE(store.loadReference("PV000001"));
    EXPECT_EQ(verdictsOf(model), usual);

    // A slow factor past twice the time: the slow pump passes.
    writeFile(dir.file("Pravolix.INI"), "[Runs]\nSlowFactor=2.5\nSlowDeviations=0\n");
    window.showRunsView(false);
    window.showRunsView(true);
    EXPECT_EQ(verdictsOf(model)[5], "ok");
    EXPECT_TRUE(boxes->errors.empty());
}

}  // namespace
}  // namespace pravolix::test
