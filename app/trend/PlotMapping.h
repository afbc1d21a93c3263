#pragma once

#include <QPointF>
#include <QRectF>
#include <cstddef>
#include <optional>

#include "ReadingHistory.h"

namespace pravolix {

// Where the chart's plot area puts a reading, linear or logarithmic.
struct PlotMapping {
    QRectF area;
    double fromPosition = 0;
    double toPosition = 1;
    double lowValue = 0;
    double highValue = 1;
    bool logarithmic = false;

    // A log axis cannot show 0 or a negative reading: those are drawn on
    // its bottom edge.
    double drawnValue(double value) const {
        return logarithmic && value < lowValue ? lowValue : value;
    }
    QPointF pixelOf(double position, double value) const;
    double positionAt(double x) const;
};

// The reading drawn nearest to `mouse`, within `radius` pixels.
std::optional<std::size_t> nearestReading(const ReadingHistory& history, const PlotMapping& mapping,
                                          QPointF mouse, double radius);

}  // namespace pravolix
