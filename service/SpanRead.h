#pragma once

#include <QDate>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "RunMessage.h"
#include "SpanFlow.h"
#include "StationDays.h"

namespace pravolix::service {

// What a viewer asked of the logs: one station's days as readings, or the
// runs of stations' days. Values only: it crosses to a reader's thread.
struct SpanJob {
    enum class Kind { Days, Runs };
    Kind kind = Kind::Days;
    std::string folder;
    std::uint16_t warningLevel = 0;
    DaySpan span;
    // As the request came: today's log is read up to its whole lines, and
    // only readings of seconds that had ended.
    QDate today;
    std::int64_t now = 0;
    struct Station {
        std::string serial;
        // The service holds or held it: a span without its logs is no error.
        bool known = false;
        // From here on its runs were cut live (`live`); the logs give those before.
        std::int64_t liveSince = std::numeric_limits<std::int64_t>::max();
        std::vector<JudgedRun> live;
    };
    // Days: exactly one.
    std::vector<Station> stations;
    // Runs of every station: those with logs in the span join `stations`.
    bool everyStation = false;
};

// Answers the job into `flow`, line by line as the viewer takes them: the
// days' readings with a note after each day and an end line, or the runs
// oldest first and an end line; an unknown serial without logs is an error
// line. Returns when done, stopped or stalled; finishing the flow is the caller's.
void readSpan(const SpanJob& job, SpanFlow& flow);

}  // namespace pravolix::service
