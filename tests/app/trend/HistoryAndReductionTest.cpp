/*
 * Tests how a long series of readings is stored, reduced to pixel columns and mapped to the
 * screen. Readings are appended to a ReadingHistory and read back by index, with forEach or
 * through lowerBound, which searches positions that never step back. reduceToColumns turns a range
 * of that history into lows and highs per column, while PlotMapping and nearestReading go between
 * readings and pixels. Each test builds its own objects, so the tests share no state and can run
 * in any order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ColumnReduction.h"
#include "PlotMapping.h"
#include "ReadingHistory.h"

namespace pravolix::test {
namespace {

using State = ReadingState;

std::vector<ReadingHistory::Entry> entries(const ReadingHistory& history) {
    std::vector<ReadingHistory::Entry> all;
    history.forEach(0, history.size(),
                    [&](std::size_t, const ReadingHistory::Entry& entry) { all.push_back(entry); });
    return all;
}

TEST(ReadingHistory, KeepsEveryReadingAcrossBlocksAndFindsPositions) {
    ReadingHistory history;
    const std::int64_t start = 1706707501000;  // 31.01.2024 14:25:01 UTC
    // Three full blocks and 17 readings more, so the last block is only partly filled. The lookups
    // of reading 70000 below need the count to reach that far.
    const std::size_t count = 3 * ReadingHistory::kBlockSize + 17;
    // Values climb from -99 to 999 and start again: reading 1098 holds 999, reading 1099 holds
    // -99.
    for (std::size_t i = 0; i < count; ++i)
        history.append(start + 100 * static_cast<std::int64_t>(i), static_cast<int>(i % 1099) - 99,
                       i % 3 == 0 ? State::InitialDelay : State::VacuumOk);
    ASSERT_EQ(history.size(), count);
    const auto all = entries(history);
    for (std::size_t i :
         {std::size_t{0}, ReadingHistory::kBlockSize - 1, ReadingHistory::kBlockSize, count - 1}) {
        EXPECT_EQ(all[i].position, start + 100 * static_cast<std::int64_t>(i)) << i;
        EXPECT_EQ(all[i].value, static_cast<int>(i % 1099) - 99) << i;
        EXPECT_EQ(all[i].state, i % 3 == 0 ? State::InitialDelay : State::VacuumOk) << i;
        EXPECT_EQ(history.at(i).position, all[i].position);
    }
    // lowerBound gives the index of the first reading at or after a position. One millisecond
    // before reading 70000 is still 99 ms past reading 69999, so it gives 70000; a position past
    // the last reading gives the size.
    EXPECT_EQ(history.lowerBound(start - 1), 0u);
    EXPECT_EQ(history.lowerBound(start + 100 * 70000), 70000u);
    EXPECT_EQ(history.lowerBound(start + 100 * 70000 - 1), 70000u);
    EXPECT_EQ(history.lowerBound(start + 100 * static_cast<std::int64_t>(count)), count);
    history.clear();
    EXPECT_TRUE(history.empty());
}

TEST(ReadingHistory, ClockSetBackAndLongPausesKeepTheOrder) {
    ReadingHistory history;
    // One day in milliseconds. Sixty of them make 5184000000, more than the 4294967295 an unsigned
    // 32-bit offset can hold.
    const std::int64_t day = 86400000;
    history.append(1000, 700, State::VacuumOk);
    history.append(400, 650, State::VacuumOk);              // the clock went back
    history.append(1000 + 60 * day, 600, State::VacuumOk);  // beyond 32-bit milliseconds
    history.append(1000 + 60 * day + 100, 590, State::VacuumOk);
    const auto all = entries(history);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[1].position, 1000) << "drawn at the reading before";
    EXPECT_EQ(all[2].position, 1000 + 60 * day);
    EXPECT_EQ(all[3].position, 1000 + 60 * day + 100);
    // Two readings now share position 1000, so a search from 1001 must pass both of them.
    EXPECT_EQ(history.lowerBound(1001), 2u);
    EXPECT_EQ(history.lowerBound(1000), 0u) << "the first of equal positions";
}

TEST(ReadingHistory, ASecondsReadingsAreSpreadOverItAcrossABlocksEnd) {
    ReadingHistory history;
    const std::int64_t start = 1706707501000;
    for (std::size_t i = 0; i + 2 < ReadingHistory::kBlockSize; ++i)
        history.append(start + 1000 * static_cast<std::int64_t>(i), 500, State::VacuumOk);
    // Four readings of one second, two on each side of the block's end.
    const std::int64_t second = start + 1000 * static_cast<std::int64_t>(ReadingHistory::kBlockSize);
    for (int i = 0; i < 4; ++i) history.append(second, 400 + i, State::VacuumOk);
    // The last four readings are spread evenly over the second that begins here: 1000 / 4 gives
    // offsets of 0, 250, 500 and 750 ms. The values must stay with their readings.
    history.spreadLast(4, second);
    const std::size_t first = ReadingHistory::kBlockSize - 2;
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(history.at(first + i).position, second + 250 * static_cast<std::int64_t>(i)) << i;
        EXPECT_EQ(history.at(first + i).value, 400 + static_cast<int>(i)) << i;
    }
    history.append(second + 1000, 300, State::VacuumOk);
    EXPECT_EQ(history.at(first + 4).position, second + 1000) << "appended after the spread";
}

TEST(ReadingHistory, ASecondsReadingsAreSpreadAtStepsRoundedDown) {
    const std::int64_t second = 1706707501000;
    // Each offset is 1000 * i / n, rounded down on its own. For i = 2 of 7 that is 2000 / 7 = 285,
    // whereas adding up the rounded step of 142 would give 284.
    const std::vector<std::vector<std::int64_t>> table = {
        {0, 333, 666}, {0, 142, 285, 428, 571, 714, 857}};
    for (const auto& steps : table) {
        ReadingHistory history;
        for (std::size_t i = 0; i < steps.size(); ++i)
            history.append(second, 500, State::VacuumOk);
        history.spreadLast(steps.size(), second);
        for (std::size_t i = 0; i < steps.size(); ++i)
            EXPECT_EQ(history.at(i).position - second, steps[i]) << steps.size() << " " << i;
    }
}

// Each column of the reduction must show every minimum and maximum of its readings.
TEST(ColumnReduction, ASingleSpikeAmongAMillionReadingsIsKept) {
    ReadingHistory history;
    const std::size_t count = 1000000;
    // Spike and dip are neighbours, so a column may have to keep both extremes at once. Even at
    // 4000 columns each one covers 250 readings.
    const std::size_t spikeAt = 612345;
    const std::size_t dipAt = 612346;
    for (std::size_t i = 0; i < count; ++i) {
        int value = 400;
        if (i == spikeAt) value = 999;
        if (i == dipAt) value = -99;
        history.append(static_cast<std::int64_t>(i) * 100, value, State::VacuumOk);
    }
    for (const std::size_t width : {1u, 7u, 640u, 1920u, 4000u}) {
        std::vector<TrendColumn> columns(width);
        // The size of the vector sets the number of columns, and the range includes its end, the
        // last reading's position.
        reduceToColumns(history, 0, static_cast<std::int64_t>(count - 1) * 100, columns);
        int spikes = 0;
        int dips = 0;
        for (const TrendColumn& column : columns) {
            ASSERT_FALSE(column.measured.empty()) << "every column holds readings";
            spikes += column.measured.high == 999;
            dips += column.measured.low == -99;
            EXPECT_TRUE(column.measured.high == 999 || column.measured.high == 400);
        }
        EXPECT_EQ(spikes, 1) << width << " columns";
        EXPECT_EQ(dips, 1) << width << " columns";
    }
}

TEST(ColumnReduction, SetsApartDelayAndMarksWarningsAndFaults) {
    ReadingHistory history;
    const struct {
        int value;
        State state;
    } readings[] = {{760, State::InitialDelay},  {700, State::InitialDelay},
                    {120, State::VacuumWarning}, {90, State::VacuumOk},
                    {95, State::VacuumOk},       {0, State::MonitorError}};
    std::int64_t position = 0;
    for (const auto& r : readings) history.append(position++, r.value, r.state);
    std::vector<TrendColumn> columns(3);  // two readings a column
    // Positions 0 to 5 fall into the columns in pairs. Warning and fault readings count in
    // measured as well as in their own ranges, while initial delay goes into delay alone.
    reduceToColumns(history, 0, 5, columns);
    EXPECT_EQ(columns[0].delay.low, 700);
    EXPECT_EQ(columns[0].delay.high, 760);
    EXPECT_TRUE(columns[0].measured.empty()) << "initial delay is set apart";
    EXPECT_EQ(columns[1].measured.low, 90);
    EXPECT_EQ(columns[1].measured.high, 120);
    EXPECT_EQ(columns[1].warning.high, 120);
    EXPECT_TRUE(columns[1].fault.empty());
    EXPECT_EQ(columns[2].fault.low, 0);
    EXPECT_EQ(columns[2].measured.low, 0);
    EXPECT_TRUE(columns[2].warning.empty());

    std::vector<TrendColumn> later(2);
    reduceToColumns(history, 4, 5, later);
    EXPECT_EQ(later[0].measured.low, 95) << "readings before the range are left out";
    EXPECT_EQ(later[1].measured.low, 0);
}

TEST(PlotMapping, LogAxisDrawsZeroAndNegativeOnItsBottomEdge) {
    // The axis spans four decades over 300 pixels, 75 to a decade, with y growing downwards. The
    // value 10 lies two decades up, at 300 - 150 = 150. Zero and negative values have no
    // logarithm, so they are held at the bottom.
    PlotMapping mapping{QRectF(0, 0, 100, 300), 0, 100, 0.1, 1000, true};
    EXPECT_DOUBLE_EQ(mapping.pixelOf(0, 1000).y(), 0);
    EXPECT_DOUBLE_EQ(mapping.pixelOf(0, 0.1).y(), 300);
    EXPECT_DOUBLE_EQ(mapping.pixelOf(0, 10).y(), 150);
    EXPECT_DOUBLE_EQ(mapping.pixelOf(0, 0).y(), 300);
    EXPECT_DOUBLE_EQ(mapping.pixelOf(0, -50).y(), 300);
    mapping.logarithmic = false;
    // A linear axis may start below zero: 0 lies 100 of 1000 units up, so its y is 300 - 30 = 270.
    mapping.lowValue = -100;
    mapping.highValue = 900;
    EXPECT_DOUBLE_EQ(mapping.pixelOf(50, -100).y(), 300);
    EXPECT_DOUBLE_EQ(mapping.pixelOf(50, 0).y(), 270);
    EXPECT_DOUBLE_EQ(mapping.pixelOf(50, 0).x(), 50);
}

TEST(PlotMapping, NearestReadingIsTheOneUnderThePointer) {
    ReadingHistory history;
    // About 100 readings share each pixel column, and one unit of value is one pixel high.
    for (int i = 0; i < 10000; ++i) history.append(i, i == 5000 ? 900 : 100, State::VacuumOk);
    const PlotMapping mapping{QRectF(0, 0, 100, 1000), 0, 9999, 0, 1000, false};
    // Many readings share the pixel column; the spike is the one drawn there.
    const QPointF spike = mapping.pixelOf(5000, 900);
    EXPECT_EQ(nearestReading(history, mapping, spike + QPointF(1, 2), 8), 5000u);
    const auto low = nearestReading(history, mapping, mapping.pixelOf(5000, 100), 8);
    ASSERT_TRUE(low.has_value());
    // Only the value is checked, as neighbouring readings lie about 0.01 pixel apart and more than
    // one would do.
    EXPECT_EQ(history.at(*low).value, 100);
    EXPECT_FALSE(nearestReading(history, mapping, mapping.pixelOf(5000, 500), 8).has_value())
        << "nothing within reach";
}

}  // namespace
}  // namespace pravolix::test
