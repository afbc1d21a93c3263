#pragma once

#include <string>

#include "ViewerMessages.h"

namespace pravolix::ctl {

// status: "PV000001 742 mm Hg ok", the station's words of systemd's status line.
std::string stationLine(const StationView& station);

// watch: "2026-12-17T10:14:07.123+01:00 PV000001 742 ok".
std::string readingLine(const ViewedReading& reading);

// runs: "2026-12-18 11:29:38 +01:00 PV000001 WLevel after 4 s, lowest 17 mm Hg,
// no baseline".
std::string runLine(const ViewedRun& run);

}  // namespace pravolix::ctl
