#pragma once

#include <QDate>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <vector>

#include "ReadingHistory.h"
#include "Run.h"
#include "ThreadEnd.h"

namespace pravolix::service {

// Reads a station's last day back from its daily logs (`readStationDays`,
// `station/history/`) on a thread of its own, one job after another, so a
// restart keeps the viewers' history without holding up READY=1, a station
// or a viewer: the jobs wait until the host says its start is over, and the
// thread runs at a lower priority than the stations' (nice 10). Each day's
// readings are handed on as soon as they are read.
class HistoryLoader {
public:
    struct Job {
        std::string folder;
        std::string serial;
        std::uint16_t warningLevel = 0;
        // The readings from `from` (ms since the epoch) in the logs up to
        // `lastDay`'s, of which only the first `lastDayBytes`: what it held
        // before the station wrote on (its own readings reach the viewers live).
        std::int64_t from = 0;
        QDate lastDay;
        std::uint64_t lastDayBytes = 0;
        // When the station was made: the runs its logs held before (of the
        // last kSeedDays) go back to it for its baseline.
        std::int64_t until = 0;
        // The caller's mark for this job.
        std::uint64_t token = 0;
    };
    static constexpr int kSeedDays = 7;
    // On the loader's thread: one day's readings, oldest first, to be posted
    // to the host; they are never touched again here.
    using Deliver =
        std::function<void(const Job& job, std::shared_ptr<const ReadingHistory> readings)>;

    // On the loader's thread: the runs of the last kSeedDays of logs, oldest first.
    using DeliverRuns = std::function<void(const Job& job, std::vector<Run> runs)>;

    HistoryLoader(Deliver deliver, DeliverRuns deliverRuns);
    // Stops, as stop() does.
    ~HistoryLoader();
    HistoryLoader(const HistoryLoader&) = delete;
    HistoryLoader& operator=(const HistoryLoader&) = delete;

    // Queued behind the jobs before it; returns at once.
    void load(Job job);
    // The host's start is over: the jobs are read from now on.
    void begin();
    // The read under way stops within one buffer of the log; the thread is
    // joined, or let go if it does not end within the program's stop limit
    // (a disk that hangs): what such a thread delivers later, the host drops.
    void stop();

private:
    // What the loader and its thread share: a thread let go keeps it alive.
    struct Shared;
    static void work(const std::shared_ptr<Shared>& shared);
    // Under the lock.
    void startWork();

    std::shared_ptr<Shared> shared_;
    // Started and read under the shared lock; ended by stop().
    WorkerThread thread_;
};

}  // namespace pravolix::service
