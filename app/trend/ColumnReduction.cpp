#include "ColumnReduction.h"

namespace pravolix {

void reduceToColumns(const ReadingHistory& history, std::int64_t from, std::int64_t to,
                     std::vector<TrendColumn>& columns) {
    std::fill(columns.begin(), columns.end(), TrendColumn{});
    const auto count = static_cast<std::int64_t>(columns.size());
    if (count == 0 || to < from) return;
    const std::int64_t span = to - from + 1;
    const std::size_t first = history.lowerBound(from);
    const std::size_t last = history.lowerBound(to + 1);
    std::size_t previous = columns.size();
    history.forEach(first, last, [&](std::size_t, const ReadingHistory::Entry& entry) {
        const auto index = static_cast<std::size_t>((entry.position - from) * count / span);
        TrendColumn& column = columns[index];
        if (index != previous) column.breakBefore = entry.gapBefore;
        previous = index;
        switch (entry.state) {
            case ReadingState::InitialDelay:
                column.delay.add(entry.value);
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

double columnCentre(std::int64_t from, std::int64_t to, std::size_t count, std::size_t index) {
    const double span = static_cast<double>(to - from + 1);
    return static_cast<double>(from) +
           (static_cast<double>(index) + 0.5) * span / static_cast<double>(count);
}

}  // namespace pravolix
