/*
 * Folds a stretch of the history into one TrendColumn per pixel column. Two lowerBound() searches
 * give the index range, and forEach() visits it in rising position, which lets the column index be
 * kept until a reading reaches the column's end.
 */
#include "ColumnReduction.h"

namespace pravolix {

void reduceToColumns(const ReadingHistory& history, std::int64_t from, std::int64_t to,
                     std::vector<TrendColumn>& columns) {
    std::fill(columns.begin(), columns.end(), TrendColumn{});
    const auto count = static_cast<std::int64_t>(columns.size());
    if (count == 0 || to < from) return;
    const std::int64_t span = to - from + 1;
    const std::size_t first = history.lowerBound(from);
    // Positions are whole numbers, so the first one at or after to + 1 ends a range that includes
    // `to`.
    const std::size_t last = history.lowerBound(to + 1);
    // An index no column has, so the first reading always counts as entering a new column.
    std::size_t previous = columns.size();
    // A division only where a reading leaves its column: the column's end
    // is kept, so millions of readings cost a comparison each.
    std::size_t index = 0;
    // Starting at `from` makes the first reading work out its column.
    std::int64_t columnEnd = from;
    history.forEach(first, last, [&](std::size_t, const ReadingHistory::Entry& entry) {
        if (entry.position >= columnEnd) {
            // With positions 0 to 9 in 4 columns, a reading at 5 gives 5 * 4 / 10 = 2 and the end
            // (3 * 10 + 3) / 4 = 8, so 5, 6 and 7 share column 2.
            index = static_cast<std::size_t>((entry.position - from) * count / span);
            // The first position of the next column: ceil((index + 1) * span / count).
            const std::int64_t next = static_cast<std::int64_t>(index) + 1;
            columnEnd = from + (next * span + count - 1) / count;
        }
        TrendColumn& column = columns[index];
        if (index != previous) column.breakBefore = entry.gapBefore;
        previous = index;
        switch (entry.state) {
            case ReadingState::InitialDelay:
                column.delay.add(entry.value);
                // Returns rather than breaks, to keep delay readings out of `measured`; warnings
                // and faults are counted there as well as in their own span.
                return;
            case ReadingState::VacuumWarning:
                column.warning.add(entry.value);
                break;
            case ReadingState::MonitorError:
                column.fault.add(entry.value);
                break;
            case ReadingState::VacuumOk:
                break;
        }
        column.measured.add(entry.value);
    });
}

// With positions 0 to 9 in 4 columns, each is 2.5 wide and column 2 has its middle at 6.25.
double columnCentre(std::int64_t from, std::int64_t to, std::size_t count, std::size_t index) {
    const double span = static_cast<double>(to - from + 1);
    return static_cast<double>(from) +
           (static_cast<double>(index) + 0.5) * span / static_cast<double>(count);
}

}  // namespace pravolix
