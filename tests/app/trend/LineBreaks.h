#pragma once

#include <gtest/gtest.h>

#include <QChart>
#include <QXYSeries>

#include "ReadingHistory.h"

namespace pravolix::test {

// The stretches of the reading line as the chart draws them, in time order.
inline QList<QXYSeries*> readingStretches(QChart* chart) {
    QList<QXYSeries*> stretches;
    for (QAbstractSeries* series : chart->series())
        if (series->name() == QLatin1String("Reading") &&
            !static_cast<QXYSeries*>(series)->points().isEmpty())
            stretches.append(static_cast<QXYSeries*>(series));
    return stretches;
}

// The drawn line breaks between readings `at - 1` and `at` of `history`, and
// nowhere else: each end lies on its reading's pixel column.
inline void expectOneBreakAt(QChart* chart, const ReadingHistory& history, std::size_t at) {
    const QList<QXYSeries*> stretches = readingStretches(chart);
    ASSERT_EQ(stretches.size(), 2) << "one break";
    ASSERT_GT(at, 0u);
    const auto pixel = [&](QXYSeries* series, double position) {
        return chart->mapToPosition(QPointF(position, 0), series).x();
    };
    const QXYSeries* before = stretches[0];
    const QXYSeries* after = stretches[1];
    EXPECT_NEAR(pixel(stretches[0], before->points().back().x()),
                pixel(stretches[0], static_cast<double>(history.at(at - 1).position)), 1.0)
        << "the first stretch ends at the reading before the gap";
    EXPECT_NEAR(pixel(stretches[1], after->points().front().x()),
                pixel(stretches[1], static_cast<double>(history.at(at).position)), 1.0)
        << "the second begins at the reading after it";
}

}  // namespace pravolix::test
