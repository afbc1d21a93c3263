#pragma once

#include <optional>
#include <string>

#include "ViewerMessages.h"

namespace pravolix::ctl {

// status: "PV000001 742 mm Hg ok", the station's words of systemd's status line.
std::string stationLine(const StationView& station);

// watch: "2026-12-17T10:14:07.123+01:00 PV000001 742 ok".
std::string readingLine(const ViewedReading& reading);

// history: a reading of a log as watch shows it (its text is its value).
ViewedReading viewedReading(const std::string& serial, const ReadingHistory::Entry& entry);
// history --json: watch's reading object, with "gap_before" when the series breaks before it.
std::string readingJson(const std::string& serial, const ReadingHistory::Entry& entry);
// history's note of a day that was not whole: "PV000001 2026-12-12: no log, a gap";
// nothing for a whole day.
std::optional<std::string> dayNoteLine(const std::string& serial, const DayNote& note);

// runs: "2026-12-18 11:29:38 +01:00 PV000001 WLevel after 4 s, lowest 17 mm Hg,
// no baseline".
std::string runLine(const ViewedRun& run);

}  // namespace pravolix::ctl
