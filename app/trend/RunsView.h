#pragma once

#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "JudgedRuns.h"

class QTableView;

namespace pravolix {

class RunsChart;
class RunTableModel;

// The Runs page of the Trend: the runs laid over their baseline above, the
// table of their figures below. A click on a row names that run.
class RunsView : public QWidget {
public:
    explicit RunsView(QWidget* parent = nullptr);

    void showRuns(JudgedRuns runs, std::uint16_t warningLevel);
    // Told the index into the shown runs of the row clicked.
    void onRunChosen(std::function<void(std::size_t run)> chosen) { chosen_ = std::move(chosen); }

    RunsChart* chart() const { return chart_; }
    QTableView* table() const { return table_; }
    const RunTableModel& model() const { return *model_; }

private:
    RunsChart* chart_;
    QTableView* table_;
    RunTableModel* model_;
    std::function<void(std::size_t)> chosen_;
};

}  // namespace pravolix
