/*
 * Holds the median, the spread around a center and a running line fit, each giving no value when
 * there is too little data.
 */
#include "Statistics.h"

#include <algorithm>
#include <cmath>

namespace pravolix {

std::optional<double> median(std::vector<double> values) {
    if (values.empty()) return std::nullopt;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    if (values.size() % 2 == 1) return *middle;
    // nth_element leaves nothing larger ahead of the middle, so the largest there is the lower of
    // the two: 4, 1, 3, 2 gives (2 + 3) / 2 = 2.5.
    const double below = *std::max_element(values.begin(), middle);
    return (below + *middle) / 2;
}

std::optional<double> medianDeviation(const std::vector<double>& values, double center) {
    std::vector<double> deviations;
    deviations.reserve(values.size());
    for (const double value : values) deviations.push_back(std::abs(value - center));
    return median(std::move(deviations));
}

void LineFit::add(double x, double y) {
    if (count_ == 0) x0_ = x;
    const double dx = x - x0_;
    ++count_;
    sx_ += dx;
    sy_ += y;
    sxx_ += dx * dx;
    sxy_ += dx * y;
}

std::optional<double> LineFit::slope() const {
    if (count_ < 2) return std::nullopt;
    const auto n = static_cast<double>(count_);
    // Zero when all x are equal, which would otherwise divide by zero below.
    const double spread = n * sxx_ - sx_ * sx_;
    if (spread <= 0) return std::nullopt;
    return (n * sxy_ - sx_ * sy_) / spread;
}

}  // namespace pravolix
