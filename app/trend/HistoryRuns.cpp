/*
 * Cuts a history into runs, draws one baseline from the whole set, then judges each run against
 * it.
 */
#include "HistoryRuns.h"

#include "RunCutter.h"

namespace pravolix {

HistoryRuns judgeRuns(std::vector<Run> runs) {
    HistoryRuns result;
    result.runs = std::move(runs);
    result.baseline = baselineOfLast(result.runs);
    // Sized even without a baseline, so verdicts and runs share their indexes.
    result.verdicts.resize(result.runs.size());
    if (result.baseline)
        for (std::size_t i = 0; i < result.runs.size(); ++i)
            result.verdicts[i] = judgeRun(result.runs[i].figures, *result.baseline);
    return result;
}

HistoryRuns runsOf(const ReadingHistory& history, std::uint16_t warningLevel) {
    return judgeRuns(cutRuns(history, warningLevel));
}

}  // namespace pravolix
