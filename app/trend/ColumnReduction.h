#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "ReadingHistory.h"

namespace pravolix {

// Lowest and highest value of the readings that fell into one column.
struct ValueSpan {
    std::int16_t low = std::numeric_limits<std::int16_t>::max();
    std::int16_t high = std::numeric_limits<std::int16_t>::min();

    bool empty() const { return low > high; }
    void add(std::int16_t value) {
        if (value < low) low = value;
        if (value > high) high = value;
    }
};

// What one pixel column has to show: the measured readings, those of the
// initial delay apart, and the extremes of the warning and fault readings
// that get a mark; and whether the line breaks before the column because
// its first reading follows a gap. A gap inside one column is narrower than
// a pixel and is not shown.
struct TrendColumn {
    ValueSpan measured;
    ValueSpan delay;
    ValueSpan warning;
    ValueSpan fault;
    bool breakBefore = false;
};

// Splits the positions `from` to `to` (both included) into `columns.size()`
// equal columns and folds every reading between them into its column, so
// no minimum or maximum is lost however many readings share a pixel.
void reduceToColumns(const ReadingHistory& history, std::int64_t from, std::int64_t to,
                     std::vector<TrendColumn>& columns);

// The position at the middle of column `index`.
double columnCentre(std::int64_t from, std::int64_t to, std::size_t count, std::size_t index);

}  // namespace pravolix
