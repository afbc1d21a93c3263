/*
 * Joins the daily logs of a span into one history in two passes: the first adds up the file sizes
 * for the progress total, the second reads the logs in day order. What goes wrong with a log ends
 * up in that day's note and the loop goes on; only a stop asked for by the progress callback gives
 * up the whole read.
 */
#include "StationDays.h"

#include <algorithm>
#include <cstdint>
#include <exception>

#include "DataLogFolder.h"
#include "DataLogReader.h"
#include "LogFileSource.h"
#include "LogFormat.h"
#include "LogGaps.h"

namespace pravolix {
namespace {

std::vector<QDate> daysOf(const DaySpan& span) {
    std::vector<QDate> days;
    if (!span.first.isValid() || !span.last.isValid()) return days;
    // A span whose end lies before its start gives no days.
    for (QDate day = span.first; day <= span.last; day = day.addDays(1)) days.push_back(day);
    return days;
}

}  // namespace

// Seven days up to 10 March begin on 4 March, as both ends count.
DaySpan lastDays(const QDate& last, int days) { return {last.addDays(1 - days), last}; }

std::optional<StationDays> readStationDays(const StationDaysQuery& query,
                                           const DaysProgress& progress) {
    const std::vector<QDate> days = daysOf(query.span);
    std::vector<std::string> paths;
    std::uint64_t total = 0;
    const auto limitOf = [&](std::size_t i) {
        return i + 1 == days.size() ? query.lastDayBytes : UINT64_MAX;
    };
    for (std::size_t i = 0; i < days.size(); ++i) {
        paths.push_back(dataLogPath(query.folder, LogFormat::dailyFileName(query.serial, days[i])));
        total += std::min(fileSize(paths.back()), limitOf(i));
    }
    StationDays read;
    LogReadOptions options;
    options.skipForeignLines = true;
    options.from = query.from;
    options.until = query.until;
    std::uint64_t before = 0;
    bool stopped = false;
    const LogProgress fileProgress = [&](std::uint64_t bytes) {
        // Kept outside the callback because the reader may also end a stopped read by raising; the
        // catch below then tells a stop from a bad log.
        stopped = progress && !progress(before + bytes, total);
        return !stopped;
    };
    // A day that gave nothing leaves a gap before the next reading.
    bool gap = false;
    for (std::size_t i = 0; i < days.size(); ++i) {
        DayNote note;
        note.day = days[i];
        const std::size_t first = read.history.size();
        LogFileSource file;
        try {
            if (!file.open(paths[i], limitOf(i))) {
                note.missing = true;
            } else {
                const auto notes = appendDataLog(file.source(), read.history, query.warningLevel,
                                                 options, fileProgress);
                if (!notes) return std::nullopt;
                note.skippedLines = notes->skippedLines;
                note.cutLine = notes->cutLine;
            }
        } catch (const std::exception& error) {
            if (stopped) return std::nullopt;
            note.problem = error.what();
        }
        // Adds the size and not the bytes read, so a log that broke off early still moves the
        // progress on by its full share.
        before += file.size();
        // A log that failed halfway but gave readings counts as a day with readings. Nothing is
        // flagged before the first reading of the whole history, and an empty but readable log
        // leaves `gap` as it was.
        if (read.history.size() > first) {
            if (gap && first > 0) read.history.setGapBefore(first, true);
            gap = false;
        } else if (note.missing || !note.problem.empty()) {
            gap = true;
        }
        read.days.push_back(std::move(note));
    }
    flagLogGaps(read.history);
    return read;
}

}  // namespace pravolix
