/*
 * Presents judged runs as a flat table that can be sorted without moving a run. order_ holds the
 * run's index for each row, and sort() rearranges that alone, so runs, verdicts and the reference
 * keep their shared indexes. text() gives what a cell shows and key() the number it sorts by; both
 * take a run's index, so callers holding a row must go through runAt() first.
 */
#include "RunTableModel.h"

#include <QDateTime>
#include <algorithm>

namespace pravolix {
namespace {

// Where a minute of RunRules::kMarkMinutes sits among the figures.
constexpr std::size_t minuteSlot(int minute) {
    for (std::size_t i = 0; i < RunRules::kMarkMinutes.size(); ++i)
        if (RunRules::kMarkMinutes[i] == minute) return i;
    // Reached while a constant is being computed, this stops the build: a minute missing from
    // kMarkMinutes cannot become a wrong slot at run time.
    throw "not a mark minute";
}
constexpr std::size_t kAfter5 = minuteSlot(5);
constexpr std::size_t kAfter10 = minuteSlot(10);

QString pressureText(const std::optional<int>& pressure) {
    return pressure ? QString::number(*pressure) : QString();
}

}  // namespace

void RunTableModel::setRuns(JudgedRuns runs) {
    beginResetModel();
    runs_ = std::move(runs);
    order_.resize(runs_.runs.size());
    // Back to the order the runs came in; an earlier sort is not applied again.
    for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = i;
    endResetModel();
}

bool RunTableModel::slowAt(int row) const {
    // A verdict that cannot tell counts as not slow.
    return runs_.verdicts[runAt(row)].slow.value_or(false);
}

int RunTableModel::rowCount(const QModelIndex& parent) const {
    // Cells have no children, so a valid parent has no rows; the same holds for columns.
    return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

int RunTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Count;
}

QVariant RunTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    switch (section) {
        case Start: return QStringLiteral("Start");
        case ToWarningLevel: return QStringLiteral("To WLevel");
        case Lowest: return QStringLiteral("Lowest mm Hg");
        case After5: return QStringLiteral("After 5 min");
        case After10: return QStringLiteral("After 10 min");
        case PumpDown: return QStringLiteral("S/V 1/min");
        case Warnings: return QStringLiteral("Warnings");
        case Verdict: return QStringLiteral("Verdict");
        default: return {};
    }
}

// The raw number behind a cell, so that 9 sorts below 10, which as texts they would not. Empty
// where the run has no such figure.
std::optional<double> RunTableModel::key(std::size_t run, int column) const {
    const RunFigures& figures = runs_.runs[run].figures;
    const auto number = [](const auto& value) -> std::optional<double> {
        if (!value) return std::nullopt;
        return static_cast<double>(*value);
    };
    switch (column) {
        case Start: return static_cast<double>(figures.start);
        case ToWarningLevel: return number(figures.timeToWarningLevel);
        case Lowest: return figures.lowest;
        case After5: return number(figures.pressureAfter[kAfter5]);
        case After10: return number(figures.pressureAfter[kAfter10]);
        case PumpDown: return figures.pumpDownPerMinute;
        // Fault stops appear in the text but do not count here: "3, 1 fault stops" sorts as 3.
        case Warnings: return figures.warnings;
        case Verdict: {
            if (!runs_.baseline) return std::nullopt;
            const RunVerdict& verdict = runs_.verdicts[run];
            // ok, high tail, slow, both; one that cannot be told below ok.
            if (!verdict.slow && !verdict.tailHigh) return -1;
            // Slow weighs 2 and a high tail 1: ok is 0, high tail 1, slow 2, both 3. An unknown
            // slow with a high tail gives 1.
            return (verdict.slow.value_or(false) ? 2 : 0) + (verdict.tailHigh ? 1 : 0);
        }
        default: return std::nullopt;
    }
}

QString RunTableModel::text(std::size_t run, int column) const {
    const RunFigures& figures = runs_.runs[run].figures;
    switch (column) {
        case Start: return runStartText(figures.start);
        case ToWarningLevel:
            return figures.timeToWarningLevel ? runDurationText(*figures.timeToWarningLevel)
                                              : QString();
        case Lowest: return QString::number(figures.lowest);
        case After5: return pressureText(figures.pressureAfter[kAfter5]);
        case After10: return pressureText(figures.pressureAfter[kAfter10]);
        case PumpDown:
            return figures.pumpDownPerMinute ? QString::number(*figures.pumpDownPerMinute, 'f', 2)
                                             : QString();
        case Warnings: {
            QString text = QString::number(figures.warnings);
            // Added only when there are some, so an ordinary run shows a bare number.
            if (figures.faultStops > 0)
                text += QStringLiteral(", %1 fault stops").arg(figures.faultStops);
            return text;
        }
        case Verdict:
            // The reference is its own baseline: it is not judged.
            if (runs_.reference == run) return QStringLiteral("reference");
            return verdictText(runs_.verdicts[run], runs_.baseline.has_value());
        default: return {};
    }
}

QVariant RunTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= Count) return {};
    const std::size_t run = runAt(index.row());
    if (role == Qt::DisplayRole) return text(run, index.column());
    // The same key sort() uses, for others that order or compare by this role; a missing figure
    // gives an invalid QVariant.
    if (role == kSortRole) {
        const auto value = key(run, index.column());
        return value ? QVariant(*value) : QVariant();
    }
    // Figures line up at the right; the start and the verdict are words and keep the view's
    // default.
    if (role == Qt::TextAlignmentRole && index.column() != Start && index.column() != Verdict)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

void RunTableModel::sort(int column, Qt::SortOrder order) {
    // Views pass -1 for no sort column; the present order then stays.
    if (column < 0 || column >= Count) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // Persistent indexes, such as a view's selection, name rows. Their runs are noted before
    // order_ changes, because afterwards the old rows lead to other runs.
    std::vector<std::size_t> runsBefore;
    for (const QModelIndex& index : before) runsBefore.push_back(runAt(index.row()));
    // Stable, so runs with equal keys keep the order of the previous sort: sorting by start and
    // then by verdict leaves each verdict's runs in order of start.
    std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
        const auto keyA = key(a, column);
        const auto keyB = key(b, column);
        // A run without a key goes last in both directions, which is why this comes before the
        // order is looked at. Two without keys count as equal, as a strict ordering requires.
        if (!keyA || !keyB) return keyA.has_value() && !keyB.has_value();
        return order == Qt::AscendingOrder ? *keyA < *keyB : *keyA > *keyB;
    });
    QModelIndexList after;
    for (qsizetype i = 0; i < before.size(); ++i) {
        // Finds the row each noted run has now; it is always found, since sorting only rearranges
        // order_.
        const auto row = std::find(order_.begin(), order_.end(), runsBefore[static_cast<std::size_t>(i)]) - order_.begin();
        after.append(index(static_cast<int>(row), before[i].column()));
    }
    // Both lists must match entry by entry, and views may be told of the new layout only once the
    // indexes are moved.
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace pravolix
