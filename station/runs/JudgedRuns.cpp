#include "JudgedRuns.h"

#include "RunCutter.h"

namespace pravolix {
namespace {

bool strays(const RunVerdict& verdict) { return verdict.slow.value_or(false) || verdict.tailHigh; }

}  // namespace

JudgedRuns judgeRuns(std::vector<Run> runs) {
    JudgedRuns result;
    result.runs = std::move(runs);
    result.verdicts.resize(result.runs.size());
    const auto first = baselineOfLast(result.runs);
    if (!first) return result;
    // The baseline is made of accepted runs: a run that strays from the
    // last runs' baseline is left out of it, so a worn pump's last runs do
    // not widen the band they are judged by. Where too few are left, the
    // first baseline stands.
    std::vector<Run> accepted;
    for (const Run& run : result.runs)
        if (!strays(judgeRun(run.figures, *first))) accepted.push_back(run);
    result.baseline = baselineOfLast(accepted);
    if (!result.baseline) result.baseline = first;
    for (std::size_t i = 0; i < result.runs.size(); ++i)
        result.verdicts[i] = judgeRun(result.runs[i].figures, *result.baseline);
    return result;
}

JudgedRuns runsOf(const ReadingHistory& history, std::uint16_t warningLevel) {
    return judgeRuns(cutRuns(history, warningLevel));
}

}  // namespace pravolix
