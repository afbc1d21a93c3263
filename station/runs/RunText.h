#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "JudgedRun.h"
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

// A run under way told slow: "pump-down slow, 412 mm Hg after 6 min 10 s;
// the baseline reaches 100 mm Hg in 5 min 02 s" (times from the crossing),
// after the station's name in the journal and the window's notices.
std::string slowRunLine(int pressure, std::int64_t sinceCrossing, std::uint16_t warningLevel,
                        double baselineToWarningLevel);
std::string slowRunLine(const SlowRun& slow);
// Its e-mail, a message of its own beside the warning e-mail:
// "PV000001: pump-down slow", and the line with the run's start and what it
// points at as the body.
std::string slowRunSubject(const std::string& serial);
std::string slowRunMailText(const std::string& serial, const SlowRun& slow);

}  // namespace pravolix
