#pragma once

#include <QString>
#include <cstdint>

#include "Run.h"
#include "Verdict.h"

namespace pravolix {

// A run's figures in words, the same in the Trend's table, the service's
// journal and pravolixctl.

// A run's start as the table shows it: local date and time with its UTC
// offset ("2024-02-01 08:03:12 +01:00").
QString runStartText(std::int64_t msSinceEpoch);
// A time from the crossing: "5 min 02 s", "48 s".
QString runDurationText(std::int64_t ms);
// "slow", "high tail", "slow, high tail" or "ok"; "no baseline" without one,
// "–" where the run cannot be told slow or not and its tail is not high.
QString verdictText(const RunVerdict& verdict, bool judged);
// Why a run ended: "vented", "gap", "requests stopped", "series end".
QString runEndText(RunEnd end);

}  // namespace pravolix
