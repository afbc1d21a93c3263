#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "Baseline.h"
#include "RunCutter.h"
#include "RunMessage.h"
#include "TakenReading.h"

namespace pravolix::service {

// A station's pump-downs cut as its readings come, on its thread: each
// judged reading goes to a RunCutter (a step of tens of ns), and a run that
// ends is judged against the baseline of the station's earlier runs since
// the service started (`judgeRuns`: the last accepted ones).
class StationRuns {
public:
    explicit StationRuns(std::uint16_t warningLevel) : cutter_(warningLevel), warningLevel_(warningLevel) {}

    // A run that this reading ends, judged.
    std::optional<JudgedRun> add(const TakenReading& reading);
    // The requests stopped: a run under way ends here.
    std::optional<JudgedRun> requestsStopped();
    // Once a run under way has not reached the warning level by 1.2 times
    // the baseline's time (`slowSoFar`): its journal warning, once per run.
    std::optional<std::string> slowNews();
    // A new warning level: the runs are measured against it from here on
    // (a run under way is dropped, its figures would mix two levels).
    void setWarningLevel(std::uint16_t warningLevel);
    // Runs from before the start (the logs' last days), oldest first, put
    // before those cut since; dropped when cut at another warning level.
    void seed(std::vector<Run> runs, std::uint16_t warningLevel);

    std::uint16_t warningLevel() const { return warningLevel_; }
    // The runs kept for the baseline: enough for its last accepted runs.
    static constexpr std::size_t kKeptRuns = 20;

private:
    std::optional<JudgedRun> judged(std::optional<Run> run);

    RunCutter cutter_;
    std::uint16_t warningLevel_;
    std::size_t index_ = 0;
    std::deque<Run> earlier_;
    // The baseline the next run is judged by, made when the last one ended.
    std::optional<Baseline> baseline_;
    bool slowTold_ = false;
};

}  // namespace pravolix::service
