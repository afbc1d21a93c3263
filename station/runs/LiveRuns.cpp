/*
 * Follows a station's readings one by one and turns each run that ends into a JudgedRun. add and
 * requestsStopped both pass the cutter's answer to judged, which weighs the run against the
 * baseline of earlier runs, then holds it and makes the baseline again. slowNews looks at the run
 * still under way, and referenceNews hands over words that makeBaseline left. There is no locking,
 * so calls must not overlap.
 */
#include "LiveRuns.h"

#include <QDateTime>
#include <iterator>
#include <utility>
#include <vector>

#include "JudgedRuns.h"

namespace pravolix {

LiveRuns::LiveRuns(std::uint16_t warningLevel, RunJudging judging)
    : cutter_(warningLevel), warningLevel_(warningLevel), judging_(std::move(judging)) {}

std::optional<JudgedRun> LiveRuns::add(const TakenReading& reading) {
    const ReadingHistory::Entry entry{reading.time.toMSecsSinceEpoch(),
                                      static_cast<std::int16_t>(reading.value), reading.state,
                                      false};
    // index_ counts on even when setWarningLevel replaces the cutter, so no reading number comes
    // twice.
    return judged(cutter_.add(index_++, entry));
}

std::optional<JudgedRun> LiveRuns::requestsStopped() { return judged(cutter_.requestsStopped()); }

void LiveRuns::setWarningLevel(std::uint16_t warningLevel) {
    // An unchanged level must return here, or the run under way and the held runs would be lost
    // for nothing.
    if (warningLevel == warningLevel_) return;
    warningLevel_ = warningLevel;
    cutter_ = RunCutter(warningLevel);
    held_.clear();
    baseline_.reset();
    baselineRuns_ = 0;
    slowTold_ = false;
}

void LiveRuns::setJudging(RunJudging judging) {
    // Compared before judging_ is overwritten: new thresholds with the same reference do not tell
    // its absence again.
    if (judging.referenceText != judging_.referenceText) missingTold_.reset();
    judging_ = std::move(judging);
    makeBaseline();
}

std::optional<SlowRun> LiveRuns::slowNews() {
    if (!baseline_ || slowTold_ || !cutter_.running()) return std::nullopt;
    const auto progress = cutter_.progress();
    if (!progress || !progress->pressure || !slowSoFar(*progress, *baseline_, judging_.thresholds))
        return std::nullopt;
    // Stays set until judged sees a run end, which keeps the news to one per run.
    slowTold_ = true;
    SlowRun slow;
    slow.start = progress->start;
    slow.at = progress->at;
    slow.sinceCrossing = *progress->sinceCrossing;
    slow.crossing = progress->at - slow.sinceCrossing;
    slow.pressure = *progress->pressure;
    slow.baselineToWarningLevel = *baseline_->timeToWarningLevel;
    slow.warningLevel = warningLevel_;
    return slow;
}

void LiveRuns::seed(std::vector<Run> runs, std::uint16_t warningLevel) {
    if (warningLevel != warningLevel_ || runs.empty()) return;
    // held_ runs from oldest to newest and the baseline is taken from its back, so seeded runs go
    // in front and are the first to be dropped.
    held_.insert(held_.begin(), std::make_move_iterator(runs.begin()),
                 std::make_move_iterator(runs.end()));
    while (held_.size() > kKeptRuns) held_.pop_front();
    makeBaseline();
}

std::optional<std::string> LiveRuns::referenceNews() { return std::exchange(referenceNews_, {}); }

void LiveRuns::makeBaseline() {
    const JudgedRuns judged = judgeRuns(std::vector<Run>(held_.begin(), held_.end()), judging_);
    baseline_ = judged.baseline;
    baselineRuns_ = judged.reference ? 1 : (baseline_ ? baseline_->runs : 0);
    // A reference that was held at first can be pushed out by newer runs; its absence is then told
    // when that happens.
    if (!judged.referenceMissing || missingTold_ == judging_.referenceText) return;
    missingTold_ = judging_.referenceText;
    referenceNews_ = (judging_.referenceStart
                          ? "the reference run from " + judging_.referenceText +
                                " is not among the " + std::to_string(held_.size()) + " runs held"
                          : "the reference run \"" + judging_.referenceText + "\" is no time") +
                     "; the baseline is the median of the last runs";
}

std::optional<JudgedRun> LiveRuns::judged(std::optional<Run> run) {
    if (!run) return std::nullopt;
    JudgedRun result;
    result.figures = run->figures;
    result.end = run->end;
    result.warningLevel = warningLevel_;
    // Judged before the run joins held_, so a run never weighs in the baseline it is measured by.
    if (baseline_) {
        result.verdict = judgeRun(run->figures, *baseline_, judging_.thresholds);
        result.baselineRuns = baselineRuns_;
    }
    held_.push_back(std::move(*run));
    if (held_.size() > kKeptRuns) held_.pop_front();
    // Once a run ends, not at each reading: the baseline's medians take a
    // few ms over the held runs' curves.
    makeBaseline();
    slowTold_ = false;
    return result;
}

}  // namespace pravolix
