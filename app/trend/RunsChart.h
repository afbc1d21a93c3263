#pragma once

#include <QChartView>
#include <cstdint>

#include "JudgedRuns.h"

class QAreaSeries;
class QLineSeries;
class QLogValueAxis;
class QValueAxis;

namespace pravolix {

// The runs of a history laid over each other from their 700 mm Hg crossing
// on a logarithmic pressure axis: the baseline as the band of its runs'
// lowest and highest with its median line, the runs muted, a high tail in
// orange and a slow run in a strong red, thick and on top.
class RunsChart : public QChartView {
public:
    explicit RunsChart(QWidget* parent = nullptr);

    void draw(const JudgedRuns& runs, std::uint16_t warningLevel);

    // What is drawn now, for the tests: the band's upper points, and the
    // curves drawn as slow.
    QList<QPointF> bandHigh() const;
    int slowCurves() const;

private:
    QLineSeries* addLine(const QString& name, const QPen& pen, bool inLegend);

    QValueAxis* minutesAxis_;
    QLogValueAxis* pressureAxis_;
    QAreaSeries* band_ = nullptr;
    int slowCurves_ = 0;
};

}  // namespace pravolix
