#include "AxisScale.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pravolix {
namespace {

constexpr double kTicksWanted = 5;

AxisScale cover(double low, double high, double step, double offset = 0) {
    AxisScale scale{std::floor((low + offset) / step) * step - offset,
                    std::ceil((high + offset) / step) * step - offset, step};
    if (scale.max <= scale.min) scale.max = scale.min + step;
    return scale;
}

}  // namespace

int AxisScale::tickCount() const { return static_cast<int>(std::lround((max - min) / step)) + 1; }

std::vector<double> AxisScale::ticks() const {
    std::vector<double> values;
    for (int i = 0; i < tickCount(); ++i) values.push_back(min + i * step);
    return values;
}

AxisScale linearScale(double low, double high) {
    if (high <= low) return cover(low - 1, high + 1, 1);
    const double rough = (high - low) / kTicksWanted;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = 10 * power;
    for (const double factor : {1.0, 2.0, 5.0})
        if (factor * power >= rough) {
            step = factor * power;
            break;
        }
    return cover(low, high, std::max(1.0, step));
}

AxisScale timeScale(std::int64_t from, std::int64_t to, int utcOffset) {
    constexpr double kSecond = 1000;
    constexpr double kMinute = 60 * kSecond;
    constexpr double kHour = 60 * kMinute;
    static constexpr std::array kSteps{kSecond,      2 * kSecond,  5 * kSecond,  10 * kSecond,
                                       15 * kSecond, 30 * kSecond, kMinute,      2 * kMinute,
                                       5 * kMinute,  10 * kMinute, 15 * kMinute, 30 * kMinute,
                                       kHour,        2 * kHour,    3 * kHour,    6 * kHour,
                                       12 * kHour,   24 * kHour,   48 * kHour,   7 * 24 * kHour};
    const double rough = static_cast<double>(std::max<std::int64_t>(to - from, 1)) / kTicksWanted;
    double step = kSteps.back();
    for (const double candidate : kSteps)
        if (candidate >= rough) {
            step = candidate;
            break;
        }
    if (rough > step) step = std::ceil(rough / step) * step;
    // Rounded in local time, so a tick of whole hours falls on the local hour.
    return cover(static_cast<double>(from), static_cast<double>(to), step, utcOffset * kSecond);
}

}  // namespace pravolix
