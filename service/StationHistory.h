#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "ReadingHistory.h"
#include "TakenReading.h"

namespace pravolix::service {

// One station's readings of the last day, 7 bytes each, for the viewers'
// "history". Two runs of a day at most are held: once the newer run spans a
// day, it becomes the older one and the oldest goes, so the store stays
// between one and two days long without ever copying what it holds. Before
// them come the readings of the day before the service's start, read back
// from the logs while the live ones come in (`addEarlier`); they go with
// the first run that spans a day.
class StationHistory {
public:
    static constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;

    // Where a reader stands: the run, and the next reading in it.
    struct Cursor {
        std::uint64_t run = 0;
        std::size_t index = 0;
    };

    void add(const TakenReading& reading);
    // Readings from before the first live one, oldest first, piece by piece
    // as the logs are read; a reader already past them does not go back.
    // One at or after the first live reading is put just before it.
    void addEarlier(const ReadingHistory& readings);
    // The first reading not older than `since` (ms since the epoch).
    Cursor from(std::int64_t since) const;
    // Up to `most` readings from `cursor` on, oldest first; moves the cursor
    // past them. Empty once every reading has been taken.
    std::vector<TakenReading> take(Cursor& cursor, std::size_t most) const;
    std::size_t size() const;

private:
    struct Run {
        std::uint64_t id;
        ReadingHistory readings;
    };
    // The readings from the logs: run 0 for a cursor.
    ReadingHistory earlier_{true};
    bool earlierClosed_ = false;
    std::deque<Run> runs_;
    std::uint64_t nextId_ = 1;
};

}  // namespace pravolix::service
