#pragma once

#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "JudgedRuns.h"

class QAction;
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
    // The table's context menu: "Use as reference" tells the selected run's
    // index, "Clear reference" tells nothing.
    void onReference(std::function<void(std::optional<std::size_t> run)> marked) {
        marked_ = std::move(marked);
    }

    RunsChart* chart() const { return chart_; }
    QTableView* table() const { return table_; }
    const RunTableModel& model() const { return *model_; }
    QAction* useAsReference() const { return useAsReference_; }
    QAction* clearReference() const { return clearReference_; }

private:
    RunsChart* chart_;
    QTableView* table_;
    RunTableModel* model_;
    QAction* useAsReference_;
    QAction* clearReference_;
    std::function<void(std::size_t)> chosen_;
    std::function<void(std::optional<std::size_t>)> marked_;
};

}  // namespace pravolix
