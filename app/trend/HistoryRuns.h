#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Baseline.h"
#include "ReadingHistory.h"
#include "Run.h"
#include "Verdict.h"

namespace pravolix {

// The pump-downs of one history as the Runs view shows them: each run, the
// baseline of the last accepted runs (when at least 5 fit one: a run the
// baseline of all the last runs judges slow or high is not accepted), and
// each run's verdict against it. Cut, measured and judged by station/runs; a value that
// crosses from the worker that cut it to the window.
struct HistoryRuns {
    std::vector<Run> runs;
    std::optional<Baseline> baseline;
    // One per run; all empty without a baseline.
    std::vector<RunVerdict> verdicts;
};

// The baseline and the verdicts of `runs`.
HistoryRuns judgeRuns(std::vector<Run> runs);
// Every run of `history`, judged. A month of readings takes more than a
// tick: call it on a worker.
HistoryRuns runsOf(const ReadingHistory& history, std::uint16_t warningLevel);

}  // namespace pravolix
