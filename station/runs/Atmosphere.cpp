#include "Atmosphere.h"

#include <algorithm>

namespace pravolix {

int Atmosphere::value() const {
    return readings_.empty() ? RunRules::kDefaultAtmosphere : kLowest + median_;
}

void Atmosphere::add(std::int64_t position, int value) {
    value = std::clamp(value, kLowest, kHighest);
    readings_.emplace_back(position, static_cast<std::int16_t>(value));
    insert(value);
    while (readings_.front().first < position - RunRules::kAtmosphereSpan) {
        erase(readings_.front().second);
        readings_.pop_front();
    }
    settle();
}

void Atmosphere::insert(int value) {
    const int bin = value - kLowest;
    ++counts_[static_cast<std::size_t>(bin)];
    if (bin < median_) ++below_;
}

void Atmosphere::erase(int value) {
    const int bin = value - kLowest;
    --counts_[static_cast<std::size_t>(bin)];
    if (bin < median_) --below_;
}

// Moves the median's bin until it holds the reading of rank (n - 1) / 2: the
// lower middle of an even count, a whole mm Hg as the readings are.
void Atmosphere::settle() {
    if (readings_.empty()) {
        median_ = 0;
        below_ = 0;
        return;
    }
    const std::size_t rank = (readings_.size() - 1) / 2;
    while (below_ > rank) below_ -= counts_[static_cast<std::size_t>(--median_)];
    while (below_ + counts_[static_cast<std::size_t>(median_)] <= rank)
        below_ += counts_[static_cast<std::size_t>(median_++)];
}

}  // namespace pravolix
