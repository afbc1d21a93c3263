#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "Baseline.h"
#include "Run.h"
#include "Settings.h"
#include "Verdict.h"

namespace pravolix {

// How a station's runs are judged, from its settings: the thresholds, how
// many of the last accepted runs the baseline is the median of, and the
// start of the run an engineer marked as the reference.
struct RunJudging {
    VerdictThresholds thresholds;
    std::size_t baselineRuns = Baseline::kLeastRuns;
    // ms since the epoch; the run that starts within this second.
    std::optional<std::int64_t> referenceStart;
    // The reference as the settings hold it, for what is told of it.
    std::string referenceText;
};

// The settings' [Runs] thresholds and a reference start as written there
// (TimeText); a reference that is no time is left out (`referenceText` keeps it).
RunJudging runJudging(const RunsSettings& settings,
                      const std::optional<std::string>& reference = std::nullopt);

// The marked run: the one that starts within the reference's second.
bool isReference(const Run& run, std::int64_t referenceStart);

}  // namespace pravolix
