#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "Atmosphere.h"
#include "ReadingHistory.h"
#include "Run.h"
#include "RunMeasure.h"

namespace pravolix {

// A run under way, as the live monitoring asks after it.
struct RunProgress {
    std::int64_t start = 0;
    // The last reading's time and pressure (the last one that carried one).
    std::int64_t at = 0;
    std::optional<int> pressure;
    // From the align crossing to the last reading; empty before the crossing.
    std::optional<std::int64_t> sinceCrossing;
    bool reachedWarningLevel = false;
};

// Cuts pump-downs out of readings fed one at a time, in time order, by the
// rules of RunRules:
// - a run starts at the first reading below atmosphere - kStartDrop that is
//   followed within kConfirmWithin by one below atmosphere - kConfirmDrop, once
//   the pressure has been seen at atmosphere - kStartDrop or above since the
//   series began or the last gap (a series that opens under vacuum has no
//   start to align);
// - it ends when the pressure stays at atmosphere - kStartDrop or above for
//   kVentHold (the run's last reading is the one before), at a step of more than
//   kLongestGap, when the requests stop, or when the series ends;
// - a run whose lowest pressure stays above kRunDepth is no run and is not told.
// Readings in MonitorError carry no pressure: they are counted, not cut by.
class RunCutter {
public:
    explicit RunCutter(std::uint16_t warningLevel) : warningLevel_(warningLevel) {}

    // The reading at `index` of the caller's series; a run that this reading
    // ends is returned.
    std::optional<Run> add(std::size_t index, const ReadingHistory::Entry& reading);
    // The monitoring stopped: a run under way ends here.
    std::optional<Run> requestsStopped();
    // The series ended: a run under way ends with it.
    std::optional<Run> finish() { return end(RunEnd::SeriesEnd, false); }

    int atmosphere() const { return atmosphere_.value(); }
    bool running() const { return measure_.has_value(); }
    std::optional<RunProgress> progress() const;

private:
    struct Held {
        std::size_t index;
        ReadingHistory::Entry reading;
    };
    static bool carriesPressure(const ReadingHistory::Entry& reading) {
        return reading.state != ReadingState::MonitorError;
    }

    std::optional<Run> take(std::size_t index, const ReadingHistory::Entry& reading);
    void addIdle(std::size_t index, const ReadingHistory::Entry& reading);
    std::optional<Run> addRunning(std::size_t index, const ReadingHistory::Entry& reading);
    void startRun(std::size_t index, const ReadingHistory::Entry& reading);
    void measure(std::size_t index, const ReadingHistory::Entry& reading);
    void passOver(const ReadingHistory::Entry& reading);
    void dropCandidates();
    std::optional<Run> end(RunEnd why, bool armed);

    std::uint16_t warningLevel_;
    Atmosphere atmosphere_;
    bool armed_ = false;
    std::optional<std::int64_t> lastPosition_;
    std::optional<int> lastPressure_;
    // The state of the last reading that is in no run and no candidate.
    std::optional<ReadingState> stateBefore_;
    // Readings since the first below atmosphere - kStartDrop that may yet start a run.
    std::deque<Held> candidates_;
    // The run under way: its figures so far, its first index and the index
    // after its last measured reading, and the readings that may be its vent.
    std::optional<RunMeasure> measure_;
    std::size_t first_ = 0;
    std::size_t last_ = 0;
    std::vector<Held> vent_;
};

// Every run of a history, cut by RunCutter. A history without times has none.
std::vector<Run> cutRuns(const ReadingHistory& history, std::uint16_t warningLevel);

}  // namespace pravolix
