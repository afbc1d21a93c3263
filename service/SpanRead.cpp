/*
 * Answers a viewer's question about past days from the logs, as encoded lines put into a flow.
 * Days are read and sent one at a time; runs are gathered from all stations first, since they must
 * be sorted by start before the first can go. A put() that returns false, or a read that gives
 * nothing back, ends the answer without its end line.
 */
#include "SpanRead.h"

#include <algorithm>
#include <utility>

#include "JudgedRuns.h"
#include "LogDays.h"
#include "LogGaps.h"
#include "ViewerMessages.h"

namespace pravolix::service {

namespace {

// Stops at liveSince when that is before the request, so the log's runs and the live ones cover
// different times. With the default liveSince, the largest number, the limit is `now`.
LogDaysQuery queryOf(const SpanJob& job, const SpanJob::Station& station) {
    return {job.folder, station.serial, job.warningLevel, job.today,
            std::min(job.now, station.liveSince)};
}

// Sends the error line itself, so on true the caller only returns. A known station passes without
// a look at the logs.
bool unknownWithoutLogs(const SpanJob& job, const SpanJob::Station& station, SpanFlow& flow) {
    if (station.known || anyLogOf(queryOf(job, station), job.span)) return false;
    flow.put(encodeError("no station " + station.serial + ", and no log of it in those days"));
    return true;
}

void readDays(const SpanJob& job, SpanFlow& flow) {
    const SpanJob::Station& station = job.stations.front();
    if (unknownWithoutLogs(job, station, flow)) return;
    LogDaysQuery query = queryOf(job, station);
    // Days give readings, not runs, so they go on past liveSince up to the request.
    query.until = job.now;
    const KeepReading keepReading = [&flow] { return !flow.stopped(); };
    // The series breaks where a day gave nothing, and between two days by the log's gap rule.
    bool gapNext = false;
    // Kept across empty days, so the next reading found is measured against the last one seen.
    std::optional<std::int64_t> lastPosition;
    for (QDate day = job.span.first; day <= job.span.last; day = day.addDays(1)) {
        auto read = readLogDay(query, day, keepReading);
        if (!read) return;
        ReadingHistory& history = read->history;
        const DayNote& note = read->days.front();
        if (!history.empty()) {
            const std::int64_t first = history.at(0).position;
            if (lastPosition &&
                (gapNext || isLogGap(static_cast<std::uint64_t>(first - *lastPosition),
                                     medianLogStep(history))))
                history.setGapBefore(0, true);
            lastPosition = history.at(history.size() - 1).position;
            gapNext = false;
        } else if (note.missing || !note.problem.empty()) {
            // A day that is merely empty, neither missing nor with a problem, does not force a
            // break; the gap rule then decides alone.
            gapNext = true;
        }
        for (std::size_t i = 0; i < history.size(); i += kDaysReadingsPerLine)
            if (!flow.put(encodeDaysReadings(station.serial, history, i,
                                             std::min(i + kDaysReadingsPerLine, history.size()))))
                return;
        if (!flow.put(encodeDayNote(station.serial, note))) return;
    }
    flow.put(encodeDaysEnd(station.serial));
}

// Takes the job by value because it adds to the stations. Those added count as known and have no
// live runs, so their logs are read up to the request.
void readRuns(SpanJob job, SpanFlow& flow) {
    if (job.everyStation)
        for (const std::string& serial : serialsWithLogs(job.folder, job.span))
            if (std::none_of(job.stations.begin(), job.stations.end(),
                             [&](const SpanJob::Station& s) { return s.serial == serial; }))
                job.stations.push_back({serial, true, std::numeric_limits<std::int64_t>::max(), {}});
    // Every station is checked before one is read, so an unknown serial is answered by its error
    // line alone.
    for (const SpanJob::Station& station : job.stations)
        if (unknownWithoutLogs(job, station, flow)) return;
    const KeepReading keepReading = [&flow] { return !flow.stopped(); };
    const std::int64_t from = job.span.first.startOfDay().toMSecsSinceEpoch();
    // Points at the serials in job.stations, which must not grow from here on.
    std::vector<std::pair<const std::string*, JudgedRun>> shown;
    for (const SpanJob::Station& station : job.stations) {
        auto cut = cutLogRuns(queryOf(job, station), job.span, keepReading);
        if (!cut) return;
        // The logs' runs judged as one, against the baseline of their last accepted ones.
        const JudgedRuns judged = judgeRuns(std::move(*cut));
        for (std::size_t i = 0; i < judged.runs.size(); ++i) {
            JudgedRun run;
            run.figures = judged.runs[i].figures;
            run.end = judged.runs[i].end;
            run.warningLevel = job.warningLevel;
            if (judged.baseline) {
                run.verdict = judged.verdicts[i];
                run.baselineRuns = judged.baseline->runs;
            }
            shown.emplace_back(&station.serial, std::move(run));
        }
        for (const JudgedRun& run : station.live)
            if (run.figures.start >= from) shown.emplace_back(&station.serial, run);
    }
    // Stable: runs with the same start keep the stations' order.
    std::stable_sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) {
        return a.second.figures.start < b.second.figures.start;
    });
    for (const auto& [serial, run] : shown)
        if (!flow.put(encodeRun(*serial, run))) return;
    flow.put(encodeRunsEnd());
}

}  // namespace

void readSpan(const SpanJob& job, SpanFlow& flow) {
    if (job.kind == SpanJob::Kind::Days)
        readDays(job, flow);
    else
        readRuns(job, flow);
}

}  // namespace pravolix::service
