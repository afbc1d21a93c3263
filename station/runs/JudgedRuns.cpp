#include "JudgedRuns.h"

#include "RunCutter.h"

namespace pravolix {
namespace {

bool strays(const RunVerdict& verdict) { return verdict.slow.value_or(false) || verdict.tailHigh; }

// The baseline of the last accepted runs. A run that strays from the last
// runs' baseline is left out of it, so a worn pump's last runs do not widen
// the band they are judged by. Where too few are left, the first baseline
// stands.
std::optional<Baseline> medianBaseline(const std::vector<Run>& runs, const RunJudging& judging) {
    const auto first = baselineOfLast(runs, judging.baselineRuns);
    if (!first) return std::nullopt;
    std::vector<Run> accepted;
    for (const Run& run : runs)
        if (!strays(judgeRun(run.figures, *first, judging.thresholds))) accepted.push_back(run);
    const auto baseline = baselineOfLast(accepted, judging.baselineRuns);
    return baseline ? baseline : first;
}

}  // namespace

JudgedRuns judgeRuns(std::vector<Run> runs, const RunJudging& judging) {
    JudgedRuns result;
    result.runs = std::move(runs);
    result.verdicts.resize(result.runs.size());
    if (judging.referenceStart) {
        for (std::size_t i = 0; i < result.runs.size() && !result.reference; ++i)
            if (isReference(result.runs[i], *judging.referenceStart)) {
                result.reference = i;
                result.baseline = referenceBaseline(result.runs[i]);
            }
    }
    result.referenceMissing =
        (judging.referenceStart || !judging.referenceText.empty()) && !result.reference;
    if (!result.baseline) result.baseline = medianBaseline(result.runs, judging);
    if (!result.baseline) return result;
    for (std::size_t i = 0; i < result.runs.size(); ++i)
        result.verdicts[i] = judgeRun(result.runs[i].figures, *result.baseline, judging.thresholds);
    return result;
}

JudgedRuns runsOf(const ReadingHistory& history, std::uint16_t warningLevel,
                  const RunJudging& judging) {
    return judgeRuns(cutRuns(history, warningLevel), judging);
}

}  // namespace pravolix
