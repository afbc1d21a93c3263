#include "StationHistory.h"

#include <QDateTime>
#include <algorithm>
#include <cstdint>
#include <string>

namespace pravolix::service {

void StationHistory::add(const TakenReading& reading) {
    const std::int64_t at = reading.time.toMSecsSinceEpoch();
    if (runs_.empty() ||
        (!runs_.back().readings.empty() && at - runs_.back().readings.at(0).position >= kDayMs)) {
        if (!runs_.empty()) {
            // The run before spans a day: what came before it is older.
            earlier_.clear();
            earlierClosed_ = true;
        }
        runs_.push_back(Run{nextId_++, ReadingHistory(true)});
        if (runs_.size() > 2) runs_.pop_front();
    }
    runs_.back().readings.append(reading);
}

void StationHistory::addEarlier(const ReadingHistory& readings) {
    if (earlierClosed_) return;
    const std::int64_t after =
        earlier_.empty() ? INT64_MIN : earlier_.at(earlier_.size() - 1).position;
    readings.forEach(0, readings.size(), [&](std::size_t, const ReadingHistory::Entry& entry) {
        if (entry.position >= after)
            earlier_.append(entry.position, entry.value, entry.state, entry.gapBefore);
    });
}

StationHistory::Cursor StationHistory::from(std::int64_t since) const {
    const std::size_t early = earlier_.lowerBound(since);
    if (early < earlier_.size()) return {0, early};
    for (const Run& run : runs_) {
        const std::size_t index = run.readings.lowerBound(since);
        if (index < run.readings.size()) return {run.id, index};
    }
    return {nextId_, 0};
}

std::vector<TakenReading> StationHistory::take(Cursor& cursor, std::size_t most) const {
    std::vector<TakenReading> readings;
    const auto put = [&](const ReadingHistory::Entry& entry) {
        readings.push_back({entry.value, std::to_string(entry.value),
                            QDateTime::fromMSecsSinceEpoch(entry.position), entry.state});
    };
    if (cursor.run == 0) {
        // A record of the old run's last second, spread over that second,
        // may land on or after a live reading of the same second, whichever
        // came first to this history: it is told just before it.
        const bool anyLive = !runs_.empty() && !runs_.front().readings.empty();
        const std::int64_t firstLive =
            anyLive ? runs_.front().readings.at(0).position : INT64_MAX;
        const std::size_t last = std::min(earlier_.size(), cursor.index + most);
        earlier_.forEach(cursor.index, last, [&](std::size_t, ReadingHistory::Entry entry) {
            entry.position = std::min(entry.position, firstLive - 1);
            put(entry);
        });
        if (last > cursor.index) cursor.index = last;
        // On to the live readings: the logs' later readings are not waited for.
        if (cursor.index >= earlier_.size()) cursor = {1, 0};
    }
    for (const Run& run : runs_) {
        if (readings.size() >= most) break;
        // A run dropped while the reader was in it: the reader goes on in the next.
        if (run.id < cursor.run) continue;
        if (run.id > cursor.run) cursor = {run.id, 0};
        const std::size_t last =
            std::min(run.readings.size(), cursor.index + most - readings.size());
        run.readings.forEach(cursor.index, last,
                             [&](std::size_t, const ReadingHistory::Entry& entry) { put(entry); });
        if (last > cursor.index) cursor.index = last;
        if (cursor.index < run.readings.size()) break;
        cursor = {run.id + 1, 0};
    }
    return readings;
}

std::size_t StationHistory::size() const {
    std::size_t total = earlier_.size();
    for (const Run& run : runs_) total += run.readings.size();
    return total;
}

}  // namespace pravolix::service
