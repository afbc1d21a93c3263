/*
 * Reduces a set of runs to one Baseline, from the last fitting runs or from a single marked one.
 * Both ways end in makeBaseline, which collects one figure at a time over the runs and takes its
 * median, then leaves the curves to makeCurve. The runs travel as pointers into the caller's
 * storage, while the Baseline keeps values of its own.
 */
#include "Baseline.h"

#include <algorithm>

#include "Statistics.h"

namespace pravolix {
namespace {

// The median of the values that are there, if at least half of `total` are.
template <typename Value>
std::optional<double> medianOfPresent(const std::vector<std::optional<Value>>& values) {
    std::vector<double> present;
    for (const auto& value : values)
        if (value) present.push_back(static_cast<double>(*value));
    // Exactly half is enough: 3 of 6 values give a median, 2 of 5 give none (4 < 5). An empty
    // input needs its own check, since 0 < 0 would let it through.
    if (present.empty() || present.size() * 2 < values.size()) return std::nullopt;
    return median(std::move(present));
}

template <typename Pick>
auto collect(std::span<const Run* const> runs, Pick&& pick) {
    // decltype takes only the type pick returns and never evaluates runs.front(), so an empty span
    // is no error here.
    std::vector<decltype(pick(*runs.front()))> values;
    for (const Run* run : runs) values.push_back(pick(*run));
    return values;
}

void makeCurve(std::span<const Run* const> runs, Baseline& baseline) {
    std::size_t longest = 0;
    for (const Run* run : runs) longest = std::max(longest, run->curve.size());
    std::vector<double> points;
    for (std::size_t k = 0; k < longest; ++k) {
        points.clear();
        std::int16_t low = 0, high = 0;
        for (const Run* run : runs) {
            if (k >= run->curve.size()) continue;
            const std::int16_t value = run->curve[k];
            // The first run that has this point sets both bounds; starting from the 0 above would
            // pin low at 0. This must come before the push_back that makes points non-empty.
            low = points.empty() ? value : std::min(low, value);
            high = points.empty() ? value : std::max(high, value);
            points.push_back(value);
        }
        // Fewer runs have a point the further out it lies, so the first one short of half ends the
        // curve. Curves of 10, 20, 30, 40 and 50 points give 30: the next is in 2 runs of 5.
        // Stopping before the pushes keeps the three vectors equally long.
        if (points.size() * 2 < runs.size()) break;
        baseline.curve.push_back(*median(points));
        baseline.curveLow.push_back(low);
        baseline.curveHigh.push_back(high);
    }
}

Baseline makeBaseline(std::span<const Run* const> runs) {
    Baseline baseline;
    baseline.runs = runs.size();
    for (std::size_t i = 0; i < baseline.timeToLevel.size(); ++i)
        baseline.timeToLevel[i] = medianOfPresent(
            collect(runs, [i](const Run& run) { return run.figures.timeToLevel[i]; }));
    for (std::size_t i = 0; i < baseline.pressureAfter.size(); ++i)
        baseline.pressureAfter[i] = medianOfPresent(
            collect(runs, [i](const Run& run) { return run.figures.pressureAfter[i]; }));
    const auto toWarning =
        collect(runs, [](const Run& run) { return run.figures.timeToWarningLevel; });
    baseline.timeToWarningLevel = medianOfPresent(toWarning);
    if (baseline.timeToWarningLevel) {
        std::vector<double> present;
        for (const auto& time : toWarning)
            if (time) present.push_back(static_cast<double>(*time));
        baseline.timeToWarningLevelDeviation =
            medianDeviation(present, *baseline.timeToWarningLevel);
    }
    std::vector<double> lowest;
    std::vector<double> below;
    for (const Run* run : runs) {
        lowest.push_back(run->figures.lowest);
        below.push_back(static_cast<double>(run->figures.timeAtOrBelowWarningLevel));
    }
    baseline.lowest = median(lowest).value_or(0);
    baseline.lowestDeviation = medianDeviation(lowest, baseline.lowest).value_or(0);
    baseline.timeAtOrBelowWarningLevel = median(below).value_or(0);
    baseline.pumpDownPerMinute = medianOfPresent(
        collect(runs, [](const Run& run) { return run.figures.pumpDownPerMinute; }));
    makeCurve(runs, baseline);
    return baseline;
}

}  // namespace

bool fitsBaseline(const Run& run) {
    return run.end == RunEnd::Vented && run.figures.timeToWarningLevel.has_value();
}

std::optional<Baseline> baselineOfLast(std::span<const Run> runs, std::size_t count) {
    // A smaller count is raised, as the walk would otherwise stop short of kLeastRuns and no
    // baseline could come of it.
    count = std::max(count, Baseline::kLeastRuns);
    std::vector<const Run*> chosen;
    // Walks from the newest run back; runs that do not fit are passed over without using up the
    // count.
    for (auto run = runs.rbegin(); run != runs.rend() && chosen.size() < count; ++run)
        if (fitsBaseline(*run)) chosen.push_back(&*run);
    if (chosen.size() < Baseline::kLeastRuns) return std::nullopt;
    std::reverse(chosen.begin(), chosen.end());
    return makeBaseline(chosen);
}

Baseline referenceBaseline(const Run& run) {
    const Run* only[] = {&run};
    return makeBaseline(only);
}

}  // namespace pravolix
