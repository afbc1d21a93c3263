#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>

#include "RunRules.h"

namespace pravolix {

// Atmosphere as the chamber shows it vented: the median of the vented readings
// of the last RunRules::kAtmosphereSpan of vented time, RunRules::kDefaultAtmosphere
// until one is seen. Vented readings lie between RunRules::kRunDepth and the
// highest reading, so they are counted per value and the median moves a step
// at a time: a reading costs the same however many the span holds.
class Atmosphere {
public:
    static constexpr int kLowest = RunRules::kRunDepth;
    static constexpr int kHighest = 999;

    int value() const;
    std::size_t count() const { return readings_.size(); }
    // A vented reading; older ones fall out of the span.
    void add(std::int64_t position, int value);

private:
    void insert(int value);
    void erase(int value);
    void settle();

    std::deque<std::pair<std::int64_t, std::int16_t>> readings_;
    std::array<std::size_t, kHighest - kLowest + 1> counts_{};
    // The median's bin, and how many readings lie in the bins below it.
    int median_ = 0;
    std::size_t below_ = 0;
};

}  // namespace pravolix
