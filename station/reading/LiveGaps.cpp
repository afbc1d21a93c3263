/*
 * Flags a reading after a pause, from the previous reading's time and a pending mark that one
 * reading uses up.
 */
#include "LiveGaps.h"

namespace pravolix {

void LiveGaps::runStarted(std::uint32_t interval) {
    pending_ = true;
    longestStep_ = 3 * static_cast<std::int64_t>(interval);
}

bool LiveGaps::before(std::int64_t time) {
    // At interval 1000, a step of 3000 ms is no gap but 3001 is; the very first reading never is.
    const bool gap = last_ && (pending_ || time - *last_ > longestStep_);
    pending_ = false;
    last_ = time;
    return gap;
}

}  // namespace pravolix
