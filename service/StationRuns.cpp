/*
 * Cuts the stream of readings into pump-down runs and judges each ended run against a baseline
 * made of the runs kept before it. Readings go through the cutter, and a run it returns is judged,
 * stored and then used to renew the baseline. A run still under way can be told slow once, by the
 * same baseline. Cutter, kept runs and baseline all belong to one warning level and are replaced
 * together when it changes.
 */
#include "StationRuns.h"

#include <vector>

#include "JudgedRuns.h"

namespace pravolix::service {

std::optional<JudgedRun> StationRuns::add(const TakenReading& reading) {
    const ReadingHistory::Entry entry{reading.time.toMSecsSinceEpoch(),
                                      static_cast<std::int16_t>(reading.value), reading.state,
                                      false};
    return judged(cutter_.add(index_++, entry));
}

std::optional<JudgedRun> StationRuns::requestsStopped() { return judged(cutter_.requestsStopped()); }

void StationRuns::setWarningLevel(std::uint16_t warningLevel) {
    // Settings applied again with the same level must not throw away the run under way and the
    // baseline.
    if (warningLevel == warningLevel_) return;
    warningLevel_ = warningLevel;
    cutter_ = RunCutter(warningLevel);
    earlier_.clear();
    baseline_.reset();
    slowTold_ = false;
}

void StationRuns::seed(std::vector<Run> runs, std::uint16_t warningLevel) {
    // Runs cut at another level cannot be compared with the live ones, so they are ignored.
    if (warningLevel != warningLevel_ || runs.empty()) return;
    // Seeded runs are older, so they go in front of live runs that have already ended. Trimming
    // from the front then drops the oldest first.
    earlier_.insert(earlier_.begin(), std::make_move_iterator(runs.begin()),
                    std::make_move_iterator(runs.end()));
    while (earlier_.size() > kKeptRuns) earlier_.pop_front();
    baseline_ = judgeRuns(std::vector<Run>(earlier_.begin(), earlier_.end())).baseline;
}

std::optional<std::string> StationRuns::slowNews() {
    if (!baseline_ || slowTold_ || !cutter_.running()) return std::nullopt;
    const auto progress = cutter_.progress();
    if (!progress || !progress->pressure || !slowSoFar(*progress, *baseline_)) return std::nullopt;
    // Set only once the run is found slow, so later readings of the same run bring no second
    // message.
    slowTold_ = true;
    return slowRunLine(*progress->pressure, *progress->sinceCrossing, warningLevel_,
                       *baseline_->timeToWarningLevel);
}

std::optional<JudgedRun> StationRuns::judged(std::optional<Run> run) {
    if (!run) return std::nullopt;
    JudgedRun result;
    result.figures = run->figures;
    result.end = run->end;
    result.warningLevel = warningLevel_;
    // The baseline does not yet contain this run, so a slow run cannot soften its own verdict.
    // Without a baseline the run is returned with its figures but no verdict.
    if (baseline_) {
        result.verdict = judgeRun(run->figures, *baseline_);
        result.baselineRuns = baseline_->runs;
    }
    earlier_.push_back(std::move(*run));
    if (earlier_.size() > kKeptRuns) earlier_.pop_front();
    // Once a run ends, not at each reading: the baseline's medians take a
    // few ms over the kept runs' curves.
    baseline_ = judgeRuns(std::vector<Run>(earlier_.begin(), earlier_.end())).baseline;
    slowTold_ = false;
    return result;
}

}  // namespace pravolix::service
