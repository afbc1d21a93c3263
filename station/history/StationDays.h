#pragma once

#include <QDate>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "ReadingHistory.h"

namespace pravolix {

// Local days, both ends included.
struct DaySpan {
    QDate first;
    QDate last;
};

// What one day of the span gave.
struct DayNote {
    QDate day;
    // No log of that day in the folder: a gap.
    bool missing = false;
    // Lines passed over as no record: foreign ones and a last one cut short.
    int skippedLines = 0;
    // The number of a last line cut short (a power cut); 0 when the log ends whole.
    int cutLine = 0;
    // Why a log that is there gave nothing, or stopped early (not a data
    // log, unreadable); empty when it was read to its end.
    std::string problem;
};

// One monitor's days as one series: its readings in time order (ms since
// the epoch), a gap before the first reading after a day without any, and
// a note for each day of the span, in order.
struct StationDays {
    ReadingHistory history{true};
    std::vector<DayNote> days;
};

// Which logs, and which of their readings.
struct StationDaysQuery {
    // The log folder ("" for the current one) and the monitor's serial, as
    // the service names its daily logs (`LogFormat::dailyFileName`).
    std::string folder;
    std::string serial;
    DaySpan span;
    // A log tells no initial delay: a reading counts as a warning above it.
    std::uint16_t warningLevel = 0;
    // Only readings from `from`, and of seconds that ended by `until`.
    std::int64_t from = std::numeric_limits<std::int64_t>::min();
    std::int64_t until = std::numeric_limits<std::int64_t>::max();
    // Of the last day's log only its first bytes: what it held when a writer
    // took it over (`wholeLinesSize`), so that what the writer adds is not read.
    std::uint64_t lastDayBytes = std::numeric_limits<std::uint64_t>::max();
};

// Told the bytes read so far of the span's logs and their size together;
// false stops the read.
using DaysProgress = std::function<bool(std::uint64_t bytesRead, std::uint64_t bytesTotal)>;

// Reads the daily logs of `query.serial` for each day of the span from the
// folder, streaming each through the log reader's buffer, into one series.
// A day's log keeps its own order, so the hour the clock goes back over is
// read as it was lived; a record cut short at a log's end and lines that
// are no record are passed over and counted, never taken. A day whose log
// is missing, or is no data log, is a gap and says so; nothing of one day
// stops the others. Empty when `progress` stopped it.
std::optional<StationDays> readStationDays(const StationDaysQuery& query,
                                           const DaysProgress& progress = {});

// The days from `days - 1` days before `last` to `last`.
DaySpan lastDays(const QDate& last, int days);

}  // namespace pravolix
