/*
 * Sorts a time-ordered stream of readings into pump-downs and the stretches between them. After a
 * check for a gap, each reading goes to the idle side while measure_ is empty and to the running
 * side while it is set. Readings that cannot be placed yet are held back, in candidates_ before a
 * run and in vent_ at its tail, until a later one decides, so no figure has to be undone. Readings
 * left outside a run feed the atmosphere estimate, from which both sides take their thresholds.
 */
#include "RunCutter.h"

namespace pravolix {

std::optional<Run> RunCutter::add(std::size_t index, const ReadingHistory::Entry& reading) {
    if (lastPosition_ && reading.position - *lastPosition_ > RunRules::kLongestGap) {
        auto ended = end(RunEnd::Gap, false);
        dropCandidates();
        // end() leaves armed_ alone when no run is under way, so it is cleared here too: a fall
        // during the gap was not seen.
        armed_ = false;
        // No run is under way now: this reading can end none.
        take(index, reading);
        return ended;
    }
    // Returned as it comes, with no run held on the way: this is every reading's path.
    return take(index, reading);
}

std::optional<Run> RunCutter::take(std::size_t index, const ReadingHistory::Entry& reading) {
    lastPosition_ = reading.position;
    // Faults move the time but not the pressure, so progress() can pair an older pressure with a
    // newer time.
    if (carriesPressure(reading)) lastPressure_ = reading.value;
    if (measure_) return addRunning(index, reading);
    addIdle(index, reading);
    return std::nullopt;
}

std::optional<Run> RunCutter::requestsStopped() {
    dropCandidates();
    return end(RunEnd::RequestsStopped, false);
}

void RunCutter::addIdle(std::size_t index, const ReadingHistory::Entry& reading) {
    const int atmosphere = atmosphere_.value();
    // A fault amid candidates is held with its index, so a confirmed run covers it and counts it
    // as a fault stop.
    if (!carriesPressure(reading)) {
        if (candidates_.empty())
            passOver(reading);
        else
            candidates_.push_back({index, reading});
        return;
    }
    const int value = reading.value;
    // With atmosphere at 760, a reading of 740 still counts as vented and 739 is the first that
    // can open a run.
    if (value >= atmosphere - RunRules::kStartDrop) {
        dropCandidates();
        armed_ = true;
        passOver(reading);
        return;
    }
    if (!armed_) {
        // Under atmosphere, with no fall from it seen: a vented chamber below
        // the default atmosphere (high up), or a chamber already pumped.
        passOver(reading);
        return;
    }
    // Candidates too old to be confirmed by this reading are vented readings.
    while (!candidates_.empty() &&
           (candidates_.front().reading.position < reading.position - RunRules::kConfirmWithin ||
            !carriesPressure(candidates_.front().reading))) {
        // The run then opens at the oldest pressure reading still within the window, never at a
        // fault.
        passOver(candidates_.front().reading);
        candidates_.pop_front();
    }
    // One deep reading is not enough: after 760, a 650 only becomes a candidate, and a 640 within
    // the minute starts the run at the 650.
    if (value < atmosphere - RunRules::kConfirmDrop && !candidates_.empty()) {
        startRun(index, reading);
        return;
    }
    candidates_.push_back({index, reading});
}

// A reading that is in no run: vented if deep enough, and the state a run
// that follows opens after.
void RunCutter::passOver(const ReadingHistory::Entry& reading) {
    // Unarmed readings count as well, so a station vented at 650 brings the median down from the
    // default until its own readings can arm the cutter.
    if (carriesPressure(reading) && reading.value >= RunRules::kRunDepth)
        atmosphere_.add(reading.position, reading.value);
    stateBefore_ = reading.state;
}

void RunCutter::dropCandidates() {
    if (candidates_.empty()) return;
    for (const Held& held : candidates_) passOver(held.reading);
    candidates_.clear();
}

void RunCutter::startRun(std::size_t index, const ReadingHistory::Entry& reading) {
    // The measure must exist before measure() is called, and stateBefore_ is still the state ahead
    // of the first candidate.
    measure_.emplace(warningLevel_, stateBefore_);
    first_ = candidates_.front().index;
    for (const Held& held : candidates_) measure(held.index, held.reading);
    candidates_.clear();
    measure(index, reading);
    armed_ = false;
}

void RunCutter::measure(std::size_t index, const ReadingHistory::Entry& reading) {
    measure_->add(reading.position, reading.value, reading.state);
    // Stays put while readings wait in vent_, so a vented run's range stops before its vent.
    last_ = index + 1;
}

std::optional<Run> RunCutter::addRunning(std::size_t index, const ReadingHistory::Entry& reading) {
    const int atmosphere = atmosphere_.value();
    if (!carriesPressure(reading)) {
        if (vent_.empty())
            measure(index, reading);
        else
            vent_.push_back({index, reading});
        return std::nullopt;
    }
    if (reading.value < atmosphere - RunRules::kStartDrop) {
        // Down again before the vent hold: those readings belong to the run.
        for (const Held& held : vent_) measure(held.index, held.reading);
        vent_.clear();
        measure(index, reading);
        return std::nullopt;
    }
    vent_.push_back({index, reading});
    // Counted from the first held reading, which always carries a pressure: held at 0, 10 and 20
    // s, the run ends with the reading at 30 s.
    if (reading.position - vent_.front().reading.position < RunRules::kVentHold)
        return std::nullopt;
    return end(RunEnd::Vented, true);
}

std::optional<Run> RunCutter::end(RunEnd why, bool armed) {
    if (!measure_) return std::nullopt;
    std::optional<Run> run;
    // A dip that only got down to 650 is dropped here without a word, while its state is still
    // cleared below.
    if (measure_->started() && measure_->lowest() <= RunRules::kRunDepth) {
        run.emplace();
        run->first = first_;
        run->last = last_;
        run->end = why;
        run->figures = measure_->figures();
        run->curve = measure_->takeCurve();
    }
    // The held vent readings lie outside the run whatever ended it, so they go to the atmosphere
    // estimate.
    measure_.reset();
    for (const Held& held : vent_) passOver(held.reading);
    vent_.clear();
    armed_ = armed;
    return run;
}

std::optional<RunProgress> RunCutter::progress() const {
    if (!measure_ || !lastPosition_) return std::nullopt;
    RunProgress progress;
    progress.start = measure_->start();
    progress.at = *lastPosition_;
    progress.pressure = lastPressure_;
    if (const auto crossing = measure_->crossing())
        progress.sinceCrossing = *lastPosition_ - *crossing;
    progress.reachedWarningLevel = measure_->reachedWarningLevel();
    return progress;
}

std::vector<Run> cutRuns(const ReadingHistory& history, std::uint16_t warningLevel) {
    std::vector<Run> runs;
    if (!history.timed()) return runs;
    RunCutter cutter(warningLevel);
    history.forEach(0, history.size(),
                    [&](std::size_t index, const ReadingHistory::Entry& reading) {
                        if (auto run = cutter.add(index, reading)) runs.push_back(std::move(*run));
                    });
    // Without this, a run still under way at the last reading would be lost.
    if (auto run = cutter.finish()) runs.push_back(std::move(*run));
    return runs;
}

}  // namespace pravolix
