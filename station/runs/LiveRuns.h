#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "Baseline.h"
#include "JudgedRun.h"
#include "RunCutter.h"
#include "RunJudging.h"
#include "TakenReading.h"

namespace pravolix {

// A station's pump-downs cut as its readings come, on the thread that takes
// them (the service's station, the window's monitoring thread): each judged
// reading goes to a RunCutter (a step of tens of ns), and a run that ends is
// judged against the baseline of the runs held (`judgeRuns`: the marked
// reference run when it is among them, else the last accepted ones).
class LiveRuns {
public:
    explicit LiveRuns(std::uint16_t warningLevel, RunJudging judging = {});

    // A run that this reading ends, judged.
    std::optional<JudgedRun> add(const TakenReading& reading);
    // The requests stopped: a run under way ends here.
    std::optional<JudgedRun> requestsStopped();
    // Once a run under way has not reached the warning level by slowFactor
    // times the baseline's time (`slowSoFar`): once per run.
    std::optional<SlowRun> slowNews();
    // Once per marked reference that is not among the runs held (or is no
    // time): the words that say so; the median of the last runs stands in.
    std::optional<std::string> referenceNews();
    // A new warning level: the runs are measured against it from here on
    // (a run under way and the runs held are dropped, their figures would
    // mix two levels).
    void setWarningLevel(std::uint16_t warningLevel);
    // New thresholds or reference: the baseline is made again from the runs held.
    void setJudging(RunJudging judging);
    // Runs from before the start (the logs' last days), oldest first, held
    // before those cut since; dropped when cut at another warning level.
    void seed(std::vector<Run> runs, std::uint16_t warningLevel);

    std::uint16_t warningLevel() const { return warningLevel_; }
    const std::optional<Baseline>& baseline() const { return baseline_; }
    // The runs kept for the baseline: enough for its last accepted runs.
    static constexpr std::size_t kKeptRuns = RunsSettings::kMostBaselineRuns;

private:
    std::optional<JudgedRun> judged(std::optional<Run> run);
    void makeBaseline();

    RunCutter cutter_;
    std::uint16_t warningLevel_;
    RunJudging judging_;
    std::size_t index_ = 0;
    std::deque<Run> held_;
    // The baseline the next run is judged by, made when the last one ended.
    std::optional<Baseline> baseline_;
    std::size_t baselineRuns_ = 0;
    bool slowTold_ = false;
    // The reference whose absence was told, so it is told once.
    std::optional<std::string> missingTold_;
    std::optional<std::string> referenceNews_;
};

}  // namespace pravolix
