// Cutting a month of one station into runs, measuring and judging them: the
// pass the Trend's Runs view and the report make over an opened history,
// beside reading it. A month of pump-downs (one an hour, the six kinds in
// turn) at a reading a second (2.6 million readings) and at ten a second
// (26 million). Prints the time of the cut (best of three), ns a reading and
// the runs found. Then the live path, as the service's station and the
// window's session take it: the month at a reading a second through
// LiveRuns, a reading at a time, with the slow check after each; the
// longest single reading is a run's end, whose baseline is made again.
// Usage: bench_runs [STEP_MS...] (default: 1000 100)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "LiveRuns.h"
#include "PumpDownSeries.h"
#include "RunCutter.h"
#include "Verdict.h"

namespace {

using namespace pravolix;
using Clock = std::chrono::steady_clock;

constexpr std::int64_t kMonthStart = 1797552000000;  // 2026-12-18 00:00 UTC
constexpr std::uint16_t kWarningLevel = 100;

PumpDownScript month() {
    const RunKind kinds[] = {RunKind::Normal, RunKind::Normal, RunKind::SlowPump,
                             RunKind::Leak,   RunKind::Normal, RunKind::VentInTheMiddle,
                             RunKind::Gap,    RunKind::Normal, RunKind::NeverLeaves700};
    ScriptTiming timing;
    timing.runSeconds = 40 * 60;
    timing.ventSeconds = 20 * 60;
    std::vector<RunKind> script;
    while (script.size() < 30 * 24) script.insert(script.end(), std::begin(kinds), std::end(kinds));
    script.resize(30 * 24);
    return PumpDownScript(script, timing);
}

void bench(std::int64_t step) {
    ReadingHistory history;
    SeriesMaker(history, kMonthStart, step, kWarningLevel).play(month());
    double bestCut = 1e9;
    double bestJudged = 1e9;
    std::vector<Run> runs;
    std::size_t slow = 0;
    for (int round = 0; round < 3; ++round) {
        const auto start = Clock::now();
        runs = cutRuns(history, kWarningLevel);
        const auto cut = Clock::now();
        // Each run against the baseline of the runs before it.
        slow = 0;
        for (std::size_t i = 5; i < runs.size(); ++i) {
            const auto baseline = baselineOfLast(std::span(runs).first(i));
            if (baseline && judgeRun(runs[i].figures, *baseline).slow.value_or(false)) ++slow;
        }
        bestCut = std::min(bestCut, std::chrono::duration<double>(cut - start).count());
        bestJudged =
            std::min(bestJudged, std::chrono::duration<double>(Clock::now() - cut).count());
    }
    std::printf(
        "step %5lld ms: %9zu readings (%6.1f MB held), %4zu runs cut in %.3f s (%.1f ns a "
        "reading); %3zu slow, each judged against the runs before it in %.3f s\n",
        static_cast<long long>(step), history.size(),
        static_cast<double>(history.bytesHeld()) / 1e6, runs.size(), bestCut,
        bestCut * 1e9 / static_cast<double>(history.size()), slow, bestJudged);
}

void benchLive(std::int64_t step) {
    ReadingHistory history;
    SeriesMaker(history, kMonthStart, step, kWarningLevel).play(month());
    std::vector<TakenReading> readings;
    readings.reserve(history.size());
    history.forEach(0, history.size(), [&](std::size_t, const ReadingHistory::Entry& entry) {
        readings.push_back(
            {entry.value, {}, QDateTime::fromMSecsSinceEpoch(entry.position), entry.state});
    });
    LiveRuns runs(kWarningLevel);
    std::size_t ended = 0;
    std::size_t told = 0;
    double longest = 0;
    const auto start = Clock::now();
    for (const TakenReading& reading : readings) {
        const auto before = Clock::now();
        if (runs.add(reading)) ++ended;
        if (runs.slowNews()) ++told;
        longest = std::max(longest, std::chrono::duration<double>(Clock::now() - before).count());
    }
    const double total = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf(
        "live, step %5lld ms: %9zu readings through LiveRuns in %.3f s (%.1f ns a reading, two "
        "clock reads included); the longest reading %.2f ms (a run's end: its baseline made "
        "again); %zu runs ended, %zu told slow while under way\n",
        static_cast<long long>(step), readings.size(), total,
        total * 1e9 / static_cast<double>(readings.size()), longest * 1e3, ended, told);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::int64_t> steps;
    for (int i = 1; i < argc; ++i) steps.push_back(std::atoll(argv[i]));
    if (steps.empty()) steps = {1000, 100};
    for (const std::int64_t step : steps) bench(step);
    benchLive(1000);
}
