#pragma once

#include <optional>
#include <vector>

namespace pravolix {

// The median of `values` (the mean of the middle two of an even count);
// none for no values.
std::optional<double> median(std::vector<double> values);

// The median absolute deviation from `center`.
std::optional<double> medianDeviation(const std::vector<double>& values, double center);

// A least-squares straight line, fed one point at a time. Sums are kept
// about the first x, so long series of epoch times keep their precision.
class LineFit {
public:
    void add(double x, double y);
    std::size_t count() const { return count_; }
    // None for fewer than two points or all at one x.
    std::optional<double> slope() const;

private:
    std::size_t count_ = 0;
    double x0_ = 0;
    double sx_ = 0, sy_ = 0, sxx_ = 0, sxy_ = 0;
};

}  // namespace pravolix
