#include "StationHistory.h"

#include <QDateTime>
#include <string>

namespace pravolix::service {

void StationHistory::add(const TakenReading& reading) {
    const std::int64_t at = reading.time.toMSecsSinceEpoch();
    if (runs_.empty() ||
        (!runs_.back().readings.empty() && at - runs_.back().readings.at(0).position >= kDayMs)) {
        runs_.push_back(Run{nextId_++, ReadingHistory(true)});
        if (runs_.size() > 2) runs_.pop_front();
    }
    runs_.back().readings.append(reading);
}

StationHistory::Cursor StationHistory::from(std::int64_t since) const {
    for (const Run& run : runs_) {
        const std::size_t index = run.readings.lowerBound(since);
        if (index < run.readings.size()) return {run.id, index};
    }
    return {nextId_, 0};
}

std::vector<TakenReading> StationHistory::take(Cursor& cursor, std::size_t most) const {
    std::vector<TakenReading> readings;
    for (const Run& run : runs_) {
        if (readings.size() >= most) break;
        // A run dropped while the reader was in it: the reader goes on in the next.
        if (run.id < cursor.run) continue;
        if (run.id > cursor.run) cursor = {run.id, 0};
        const std::size_t last =
            std::min(run.readings.size(), cursor.index + most - readings.size());
        run.readings.forEach(
            cursor.index, last, [&](std::size_t, const ReadingHistory::Entry& entry) {
                readings.push_back({entry.value, std::to_string(entry.value),
                                    QDateTime::fromMSecsSinceEpoch(entry.position), entry.state});
            });
        if (last > cursor.index) cursor.index = last;
        if (cursor.index < run.readings.size()) break;
        cursor = {run.id + 1, 0};
    }
    return readings;
}

std::size_t StationHistory::size() const {
    std::size_t total = 0;
    for (const Run& run : runs_) total += run.readings.size();
    return total;
}

}  // namespace pravolix::service
