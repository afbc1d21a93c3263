#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "JudgedRuns.h"
#include "RunText.h"

namespace pravolix {

// The table of the Runs view: a row a run with its figures as text and its
// verdict, sortable by any column (a run without the figure goes last either
// way). Plain QtCore, so the tests drive it without a window.
class RunTableModel : public QAbstractTableModel {
public:
    enum Column { Start, ToWarningLevel, Lowest, After5, After10, PumpDown, Warnings, Verdict, Count };
    // The figure a cell sorts by, a number.
    static constexpr int kSortRole = Qt::UserRole;

    using QAbstractTableModel::QAbstractTableModel;

    // Shows `runs` in time order; the sort is the view's to ask again.
    void setRuns(JudgedRuns runs);
    const JudgedRuns& runs() const { return runs_; }
    // The run shown in `row`, an index into runs().runs.
    std::size_t runAt(int row) const { return order_.at(static_cast<std::size_t>(row)); }
    bool slowAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    std::optional<double> key(std::size_t run, int column) const;
    QString text(std::size_t run, int column) const;

    JudgedRuns runs_;
    std::vector<std::size_t> order_;
};

}  // namespace pravolix
