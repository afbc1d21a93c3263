#pragma once

#include <cstdint>
#include <vector>

namespace pravolix {

// An axis range that starts and ends on a tick, with its tick step.
struct AxisScale {
    double min = 0;
    double max = 1;
    double step = 1;

    int tickCount() const;
    std::vector<double> ticks() const;
};

// Whole-number ticks in steps of 1, 2 or 5 times a power of ten, about
// five of them, covering `low` to `high`; a single value gets the whole
// numbers either side of it.
AxisScale linearScale(double low, double high);

}  // namespace pravolix
