#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Baseline.h"
#include "ReadingHistory.h"
#include "Run.h"
#include "RunJudging.h"
#include "Verdict.h"

namespace pravolix {

// The pump-downs of one history judged as one: each run, the baseline
// (the marked reference run when it is among them; else the last accepted
// runs, when at least 5 fit one: a run the baseline of all the last runs
// judges slow or high is not accepted), and
// each run's verdict against it. Cut, measured and judged by station/runs; a value that
// crosses from the worker that cut it to whoever shows it.
struct JudgedRuns {
    std::vector<Run> runs;
    std::optional<Baseline> baseline;
    // One per run; all empty without a baseline.
    std::vector<RunVerdict> verdicts;
    // The reference run the baseline is, by its index in `runs`.
    std::optional<std::size_t> reference;
    // A reference was marked but is none of `runs`: the median stands in.
    bool referenceMissing = false;
};

// The baseline and the verdicts of `runs`.
JudgedRuns judgeRuns(std::vector<Run> runs, const RunJudging& judging = {});
// Every run of `history`, judged. A month of readings takes more than a
// tick: call it on a worker.
JudgedRuns runsOf(const ReadingHistory& history, std::uint16_t warningLevel,
                  const RunJudging& judging = {});

}  // namespace pravolix
