/*
 * Converts between readings and pixels, and finds the reading under the mouse by measuring
 * distances on screen rather than in the data's units.
 */
#include "PlotMapping.h"

#include <cmath>

namespace pravolix {

QPointF PlotMapping::pixelOf(double position, double value) const {
    const double x =
        area.left() + area.width() * (position - fromPosition) / (toPosition - fromPosition);
    const double shown = drawnValue(value);
    // On a log axis from 1 to 1000 the value 10 has share 1/3; on a linear one from 0 to 100, 25
    // has share 0.25.
    const double share = logarithmic ? std::log(shown / lowValue) / std::log(highValue / lowValue)
                                     : (shown - lowValue) / (highValue - lowValue);
    // Pixel y grows downwards, so the share is taken off the bottom edge.
    return {x, area.bottom() - area.height() * share};
}

double PlotMapping::positionAt(double x) const {
    return fromPosition + (x - area.left()) * (toPosition - fromPosition) / area.width();
}

std::optional<std::size_t> nearestReading(const ReadingHistory& history, const PlotMapping& mapping,
                                          QPointF mouse, double radius) {
    // Only positions within the radius to either side can qualify. Rounding outwards, and the + 1
    // for the end, keep readings at the rim.
    const auto from = static_cast<std::int64_t>(std::floor(mapping.positionAt(mouse.x() - radius)));
    const auto to = static_cast<std::int64_t>(std::ceil(mapping.positionAt(mouse.x() + radius)));
    std::optional<std::size_t> nearest;
    double best = radius * radius;
    history.forEach(history.lowerBound(from), history.lowerBound(to + 1),
                    [&](std::size_t index, const ReadingHistory::Entry& entry) {
                        const QPointF d =
                            mapping.pixelOf(static_cast<double>(entry.position), entry.value) -
                            mouse;
                        const double distance = d.x() * d.x() + d.y() * d.y();
                        // Distances stay squared, which spares a root. A reading exactly at the
                        // radius counts, and of equals the last visited wins.
                        if (distance <= best) {
                            best = distance;
                            nearest = index;
                        }
                    });
    return nearest;
}

}  // namespace pravolix
