#pragma once

#include <string>

#include "ViewerMessages.h"

namespace pravolix::ctl {

// status: "PV000001 742 mm Hg ok", the station's words of systemd's status line.
std::string stationLine(const StationView& station);

// watch: "2026-12-17T10:14:07.123+01:00 PV000001 742 ok".
std::string readingLine(const ViewedReading& reading);

}  // namespace pravolix::ctl
