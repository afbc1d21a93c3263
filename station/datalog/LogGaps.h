#pragma once

#include <cstdint>

#include "ReadingHistory.h"

namespace pravolix {

// Flags a gap before each reading of a log read back whose step from the
// one before is more than three times the median step; a gap already
// flagged (a clock set back) stays. A log of fewer than three readings has
// none. Works in place, with a buffer of fixed size.
void flagLogGaps(ReadingHistory& history);

// The median step of a log read back, in ms (0 for fewer than two readings),
// and whether a step counts as a gap against it: logs read a piece at a
// time flag the step between two pieces by the same rule.
std::uint64_t medianLogStep(const ReadingHistory& history);
bool isLogGap(std::uint64_t step, std::uint64_t medianStep);

}  // namespace pravolix
