#pragma once

#include <QDate>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Run.h"
#include "StationDays.h"

namespace pravolix::service {

// A station's daily logs read back by the service, which may be writing
// the day's log meanwhile: one day at a time, so a read holds one day's
// readings whatever the span. On a worker, never on the service's or a
// station's thread.
struct LogDaysQuery {
    std::string folder;
    std::string serial;
    std::uint16_t warningLevel = 0;
    // The day the station writes: its log is read up to its whole lines.
    QDate today;
    // Only readings of seconds that ended by this moment (ms since the epoch).
    std::int64_t until = std::numeric_limits<std::int64_t>::max();
};

// False stops the read.
using KeepReading = std::function<bool()>;

// One day's log; empty when stopped.
std::optional<StationDays> readLogDay(const LogDaysQuery& query, const QDate& day,
                                      const KeepReading& keepReading);

// Whether any log of the span is there.
bool anyLogOf(const LogDaysQuery& query, const DaySpan& span);

// The serials that have a log of a day of the span in the folder, in order.
std::vector<std::string> serialsWithLogs(const std::string& folder, const DaySpan& span);

// The pump-downs of the span's logs, cut day after day as one series
// (`RunCutter`), a run under way at the end ended there; empty when stopped.
std::optional<std::vector<Run>> cutLogRuns(const LogDaysQuery& query, const DaySpan& span,
                                           const KeepReading& keepReading);

}  // namespace pravolix::service
