/*
 * Puts the runs chart above a sortable table of the same runs and passes the user's choices on
 * through two callbacks. showRuns feeds both halves from one set of runs. Clicks and the context
 * menu go the other way: the table row is turned into a run index by the model before a callback
 * hears of it.
 */
#include "RunsView.h"

#include <QAction>
#include <QHeaderView>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include "RunTableModel.h"
#include "RunsChart.h"

namespace pravolix {

RunsView::RunsView(QWidget* parent)
    : QWidget(parent),
      chart_(new RunsChart),
      table_(new QTableView),
      model_(new RunTableModel(this)),
      useAsReference_(new QAction(QStringLiteral("Use as &reference"), this)),
      clearReference_(new QAction(QStringLiteral("&Clear reference"), this)) {
    setObjectName(QStringLiteral("runsView"));
    table_->setObjectName(QStringLiteral("tblRuns"));
    table_->setModel(model_);
    table_->setSortingEnabled(true);
    // This also sets the header's sort indicator, which showRuns reads back to sort each new set
    // of runs.
    table_->sortByColumn(RunTableModel::Start, Qt::AscendingOrder);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setToolTip(QStringLiteral("Click a run to see it alone in the time view"));
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(chart_);
    split->addWidget(table_);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    split->setChildrenCollapsible(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);
    // After a sort the row number is no longer the run's index, hence runAt. Calling an empty
    // std::function would throw, so an unset callback is tested for first.
    connect(table_, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && chosen_) chosen_(model_->runAt(index.row()));
    });
    // The baseline an engineer marks: kept per serial in the settings.
    useAsReference_->setObjectName(QStringLiteral("actUseAsReference"));
    clearReference_->setObjectName(QStringLiteral("actClearReference"));
    table_->setContextMenuPolicy(Qt::ActionsContextMenu);
    table_->addAction(useAsReference_);
    table_->addAction(clearReference_);
    connect(useAsReference_, &QAction::triggered, this, [this] {
        const QModelIndex current = table_->currentIndex();
        if (current.isValid() && marked_) marked_(model_->runAt(current.row()));
    });
    // Needs no current row: an empty optional stands for no reference.
    connect(clearReference_, &QAction::triggered, this, [this] {
        if (marked_) marked_(std::nullopt);
    });
}

void RunsView::showRuns(JudgedRuns runs, std::uint16_t warningLevel) {
    // The chart must draw first, because runs is moved into the model below and holds nothing
    // dependable afterwards.
    chart_->draw(runs, warningLevel);
    // setRuns puts the rows back in time order, so the column and direction the user chose are
    // taken from the header and applied again.
    const int column = table_->horizontalHeader()->sortIndicatorSection();
    const Qt::SortOrder order = table_->horizontalHeader()->sortIndicatorOrder();
    model_->setRuns(std::move(runs));
    model_->sort(column, order);
    table_->resizeColumnsToContents();
}

}  // namespace pravolix
