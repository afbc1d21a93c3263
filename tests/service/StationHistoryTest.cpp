// The viewers' store of a station's last day: the readings read back from
// the logs come first, piece by piece, then the live ones, each once.
#include <gtest/gtest.h>

#include <QDateTime>
#include <cmath>
#include <cstdint>
#include <vector>

#include "StationHistory.h"

namespace pravolix::service {
namespace {

constexpr std::int64_t kStart = 1'800'000'000'000;

TakenReading liveAt(std::int64_t ms, int value) {
    return {value, std::to_string(value), QDateTime::fromMSecsSinceEpoch(ms),
            ReadingState::VacuumOk};
}

ReadingHistory piece(std::int64_t from, std::int64_t to, int value) {
    ReadingHistory readings;
    for (std::int64_t at = from; at < to; at += 1000)
        readings.append(at, value, ReadingState::VacuumOk);
    return readings;
}

// Seconds from kStart, rounded down.
std::int64_t secondOf(const TakenReading& r) {
    return static_cast<std::int64_t>(
        std::floor(static_cast<double>(r.time.toMSecsSinceEpoch() - kStart) / 1000.0));
}

// Everything a reader gets from `cursor` on, a few at a time, as (second, value).
std::vector<std::pair<std::int64_t, int>> drain(const StationHistory& history,
                                                StationHistory::Cursor& cursor) {
    std::vector<std::pair<std::int64_t, int>> got;
    for (auto some = history.take(cursor, 3); !some.empty(); some = history.take(cursor, 3))
        for (const TakenReading& r : some) got.emplace_back(secondOf(r), r.value);
    return got;
}

using Got = std::vector<std::pair<std::int64_t, int>>;

TEST(StationHistoryTest, TheLogsReadingsComeFirstThenTheLiveOnesEachOnce) {
    StationHistory history;
    for (int s = 0; s < 3; ++s) history.add(liveAt(kStart + s * 1000, 742));
    history.addEarlier(piece(kStart - 6000, kStart - 3000, 700));
    StationHistory::Cursor early = history.from(kStart - 10000);
    Got first;
    for (const TakenReading& r : history.take(early, 3)) first.emplace_back(secondOf(r), r.value);
    EXPECT_EQ(first, (Got{{-6, 700}, {-5, 700}, {-4, 700}}));
    // The logs' next piece comes while that reader is on its way; its last
    // reading lies on the first live one and goes just before it.
    history.addEarlier(piece(kStart - 3000, kStart + 1000, 701));
    EXPECT_EQ(drain(history, early), (Got{{0, 742}, {1, 742}, {2, 742}}))
        << "what was read so far, then the live readings: never back";
    StationHistory::Cursor all = history.from(kStart - 10000);
    EXPECT_EQ(drain(history, all), (Got{{-6, 700},
                                        {-5, 700},
                                        {-4, 700},
                                        {-3, 701},
                                        {-2, 701},
                                        {-1, 701},
                                        {-1, 701},
                                        {0, 742},
                                        {1, 742},
                                        {2, 742}}));
    StationHistory::Cursor lately = history.from(kStart - 2000);
    EXPECT_EQ(drain(history, lately).front(), std::make_pair(std::int64_t{-2}, 701));
    EXPECT_EQ(history.size(), 10u);
}

TEST(StationHistoryTest, OnceTheLiveReadingsSpanADayTheLogsReadingsGo) {
    StationHistory history;
    history.add(liveAt(kStart, 742));
    history.addEarlier(piece(kStart - 3000, kStart, 700));
    history.add(liveAt(kStart + StationHistory::kDayMs, 743));
    history.addEarlier(piece(kStart - 6000, kStart - 3000, 701));
    StationHistory::Cursor all = history.from(0);
    EXPECT_EQ(drain(history, all), (Got{{0, 742}, {86400, 743}}));
}

// The logs read back before the first live reading came: their last record,
// spread over its second, lies after the live reading of that second.
TEST(StationHistoryTest, ARecordReadBeforeTheFirstLiveReadingOfItsSecondIsToldBeforeIt) {
    StationHistory history;
    ReadingHistory logs;
    logs.append(kStart - 1000, 700, ReadingState::VacuumOk);
    logs.append(kStart + 500, 701, ReadingState::VacuumOk);
    history.addEarlier(logs);
    history.add(liveAt(kStart + 200, 742));
    StationHistory::Cursor all = history.from(0);
    const std::vector<TakenReading> got = history.take(all, 10);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].value, 700);
    EXPECT_EQ(got[1].value, 701);
    EXPECT_EQ(got[2].value, 742);
    EXPECT_LT(got[1].time, got[2].time);
    EXPECT_LE(got[0].time, got[1].time);
}

}  // namespace
}  // namespace pravolix::service
