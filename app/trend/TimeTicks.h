#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace pravolix {

// The ticks of a time axis and their labels. The step follows the span,
// from seconds to months; the labels with it: "HH:mm:ss", "HH:mm", day and
// hour "dd.MM. HH:mm" once the axis spans more than one day, "dd.MM.",
// then "MMM yyyy". The axis starts and ends on a tick.
struct TimeTicks {
    std::vector<std::int64_t> ticks;  // ms since the epoch, local time's round values
    std::vector<QString> labels;

    std::int64_t from() const { return ticks.front(); }
    std::int64_t to() const { return ticks.back(); }
};

// The pixels a label needs beyond its text, so that neighbours never touch.
inline constexpr int kTimeLabelSpacing = 16;

// The finest ticks covering `first` to `last` (ms since the epoch, local
// time) whose every label, `textWidth` pixels wide plus kTimeLabelSpacing,
// fits its share of `width` pixels: the axis's width over one more than the
// number of labels.
TimeTicks timeTicks(std::int64_t first, std::int64_t last, double width,
                    const std::function<double(const QString&)>& textWidth);

}  // namespace pravolix
