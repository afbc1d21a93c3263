/*
 * Chooses an axis range and its ticks: linearScale() picks the step, and cover() widens the range
 * outwards to multiples of it.
 */
#include "AxisScale.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pravolix {
namespace {

constexpr double kTicksWanted = 5;

AxisScale cover(double low, double high, double step) {
    AxisScale scale{std::floor(low / step) * step, std::ceil(high / step) * step, step};
    // Keeps the ends at least one step apart, so there are two ticks or more.
    if (scale.max <= scale.min) scale.max = scale.min + step;
    return scale;
}

}  // namespace

// Rounded, because the quotient can fall just short of a whole number.
int AxisScale::tickCount() const { return static_cast<int>(std::lround((max - min) / step)) + 1; }

std::vector<double> AxisScale::ticks() const {
    std::vector<double> values;
    for (int i = 0; i < tickCount(); ++i) values.push_back(min + i * step);
    return values;
}

AxisScale linearScale(double low, double high) {
    if (high <= low) return cover(low - 1, high + 1, 1);
    // For 0 to 730 this is 146, the power 100 and the step 200, giving 0 to 800 with five ticks.
    const double rough = (high - low) / kTicksWanted;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    // Stays when even factor 5 is too small: a rough step of 70 has power 10 and gets 100.
    double step = 10 * power;
    for (const double factor : {1.0, 2.0, 5.0})
        if (factor * power >= rough) {
            step = factor * power;
            break;
        }
    return cover(low, high, std::max(1.0, step));
}

}  // namespace pravolix
