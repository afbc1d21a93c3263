#pragma once

#include <cstdint>
#include <optional>

namespace pravolix {

// Tells which live reading comes after a gap, so the Trend breaks its line
// there: the first reading of a new run, the first after the monitor went
// silent or was lost, and any reading more than three request intervals
// after the one before.
class LiveGaps {
public:
    // Monitor was pressed; requests go out every `interval` ms.
    void runStarted(std::uint32_t interval);
    // The monitor stopped answering or was lost.
    void linkInterrupted() { pending_ = true; }
    // Whether the reading taken at `time` (ms since the epoch) follows a gap.
    bool before(std::int64_t time);

private:
    bool pending_ = false;
    std::int64_t longestStep_ = 3000;
    std::optional<std::int64_t> last_;
};

}  // namespace pravolix
