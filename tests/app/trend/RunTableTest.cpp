// What the Runs view is given: the runs of a history as the table's rows,
// their figures as text, the verdicts, and the sorting.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include "RunTableModel.h"
#include "RunsMade.h"

namespace pravolix::test {
namespace {

QString cell(const RunTableModel& model, int row, int column) {
    return model.data(model.index(row, column)).toString();
}

QStringList column(const RunTableModel& model, int column) {
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row) texts.append(cell(model, row, column));
    return texts;
}

class RunTable : public ::testing::Test {
protected:
    void make(const std::vector<RunKind>& kinds, std::uint16_t warningLevel = kRunsWarningLevel) {
        model.setRuns(runsOf(historyOfRuns(kinds, warningLevel), warningLevel));
    }
    void makeFiveSlowLeak(std::uint16_t warningLevel = kRunsWarningLevel) {
        model.setRuns(runsOf(historyOfFiveSlowLeak(warningLevel), warningLevel));
    }
    RunTableModel model;
};

TEST_F(RunTable, EachRunIsARowWithItsFiguresAndVerdictInTimeOrder) {
    makeFiveSlowLeak();
    ASSERT_EQ(model.rowCount(), 7);
    ASSERT_EQ(model.columnCount(), RunTableModel::Count);
    EXPECT_EQ(column(model, RunTableModel::Verdict),
              (QStringList{"ok", "ok", "ok", "ok", "ok", "slow", "high tail"}));
    // The baseline is the five usual runs: the strays are not accepted into
    // it, so its band's top is near the usual floors 10 min after the
    // crossing, far below the leak's 40 mm Hg.
    ASSERT_TRUE(model.runs().baseline);
    EXPECT_EQ(model.runs().baseline->runs, 5u);
    ASSERT_GT(model.runs().baseline->curveHigh.size(), 600u);
    EXPECT_LE(model.runs().baseline->curveHigh[600], 16);
    EXPECT_TRUE(model.slowAt(5));
    EXPECT_FALSE(model.slowAt(6));
    // The script vents 3 min first; the run starts at the first reading 20
    // below the air, 2 s into the pump-down. Winter in Berlin: UTC+1.
    EXPECT_EQ(cell(model, 0, RunTableModel::Start), "2024-02-01 08:03:02 +01:00");
    EXPECT_EQ(cell(model, 0, RunTableModel::Lowest), "15");
    EXPECT_EQ(cell(model, 6, RunTableModel::Lowest), "40") << "the leak's floor";
    EXPECT_EQ(cell(model, 0, RunTableModel::Warnings), "0");
    // A time to WLevel reads in minutes and seconds; the slow pump's is about twice the usual.
    const QString usual = cell(model, 0, RunTableModel::ToWarningLevel);
    const QString slow = cell(model, 5, RunTableModel::ToWarningLevel);
    EXPECT_TRUE(usual.startsWith("2 min ")) << usual.toStdString();
    EXPECT_TRUE(slow.startsWith("4 min ")) << slow.toStdString();
    // Twice the time constant: half the pump-down constant.
    const double usualPumping = cell(model, 0, RunTableModel::PumpDown).toDouble();
    EXPECT_GT(usualPumping, 0.5);
    EXPECT_NEAR(cell(model, 5, RunTableModel::PumpDown).toDouble(), usualPumping / 2, 0.05);
    // 5 and 10 min after the crossing a usual run is near its floor, the leak near its own.
    EXPECT_EQ(cell(model, 0, RunTableModel::After10), "15");
    EXPECT_EQ(cell(model, 6, RunTableModel::After10), "40");
    EXPECT_GT(cell(model, 5, RunTableModel::After5).toInt(), cell(model, 0, RunTableModel::After5).toInt());
    EXPECT_EQ(model.headerData(RunTableModel::Verdict, Qt::Horizontal).toString(), "Verdict");
}

TEST_F(RunTable, SortsByAnyFigureAndKeepsWhichRunARowIs) {
    makeFiveSlowLeak();
    struct Case {
        int column;
        Qt::SortOrder order;
        QString firstVerdict;
    };
    for (const Case& c : {Case{RunTableModel::ToWarningLevel, Qt::DescendingOrder, "slow"},
                          Case{RunTableModel::Lowest, Qt::DescendingOrder, "high tail"},
                          Case{RunTableModel::PumpDown, Qt::AscendingOrder, "slow"},
                          Case{RunTableModel::Verdict, Qt::DescendingOrder, "slow"},
                          Case{RunTableModel::Start, Qt::DescendingOrder, "high tail"},
                          Case{RunTableModel::Start, Qt::AscendingOrder, "ok"}}) {
        model.sort(c.column, c.order);
        EXPECT_EQ(cell(model, 0, RunTableModel::Verdict), c.firstVerdict)
            << "column " << c.column << " order " << c.order;
        // The row still names its run.
        for (int row = 0; row < model.rowCount(); ++row)
            EXPECT_EQ(cell(model, row, RunTableModel::Start),
                      runStartText(model.runs().runs[model.runAt(row)].figures.start));
    }
    model.sort(RunTableModel::ToWarningLevel, Qt::AscendingOrder);
    EXPECT_EQ(cell(model, 6, RunTableModel::Verdict), "slow");
    EXPECT_EQ(model.runAt(6), 5u);
}

TEST_F(RunTable, ARunWithoutAFigureSortsLastEitherWay) {
    // At WLevel 30 the leak (floor 40) never gets there.
    makeFiveSlowLeak(30);
    ASSERT_EQ(model.rowCount(), 7);
    for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        model.sort(RunTableModel::ToWarningLevel, order);
        EXPECT_EQ(cell(model, 6, RunTableModel::ToWarningLevel), "");
        EXPECT_EQ(cell(model, 6, RunTableModel::Lowest), "40");
    }
}

TEST_F(RunTable, FewerThanFiveRunsThatFitHaveNoBaseline) {
    make({RunKind::Normal, RunKind::Normal, RunKind::SlowPump, RunKind::NeverLeaves700});
    EXPECT_EQ(model.rowCount(), 3) << "a run that never leaves 700 mm Hg is no run";
    EXPECT_FALSE(model.runs().baseline);
    EXPECT_EQ(column(model, RunTableModel::Verdict),
              (QStringList{"no baseline", "no baseline", "no baseline"}));
    EXPECT_FALSE(model.slowAt(2));
}

TEST(RunTexts, TimesStartsAndVerdictsReadAsTheTableShowsThem) {
    EXPECT_EQ(runDurationText(302000), "5 min 02 s");
    EXPECT_EQ(runDurationText(60000), "1 min 00 s");
    EXPECT_EQ(runDurationText(48999), "48 s");
    EXPECT_EQ(runDurationText(-3000), "\u22123 s");
    // Summer time in Berlin; the runs test above reads winter.
    EXPECT_EQ(runStartText(QDateTime(QDate(2024, 7, 1), QTime(12, 0), QTimeZone::utc())
                               .toMSecsSinceEpoch()),
              "2024-07-01 14:00:00 +02:00");
    struct Case {
        std::optional<bool> slow;
        bool tailHigh;
        bool judged;
        QString text;
    };
    for (const Case& c : {Case{true, false, true, "slow"},
                          Case{false, true, true, "high tail"},
                          Case{true, true, true, "slow, high tail"},
                          Case{false, false, true, "ok"},
                          Case{std::nullopt, false, true, "\u2013"},
                          Case{std::nullopt, true, true, "high tail"},
                          Case{true, true, false, "no baseline"}}) {
        RunVerdict verdict;
        verdict.slow = c.slow;
        verdict.tailHigh = c.tailHigh;
        EXPECT_EQ(verdictText(verdict, c.judged), c.text) << c.text.toStdString();
    }
}

}  // namespace
}  // namespace pravolix::test
