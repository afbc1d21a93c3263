#pragma once

#include "ReadingHistory.h"

namespace pravolix {

// Flags a gap before each reading of a log read back whose step from the
// one before is more than three times the median step; a gap already
// flagged (a clock set back) stays. A log of fewer than three readings has
// none. Works in place, with a buffer of fixed size.
void flagLogGaps(ReadingHistory& history);

}  // namespace pravolix
