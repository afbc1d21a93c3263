#pragma once

#include <QChartView>
#include <cstdint>
#include <vector>

#include "ColumnReduction.h"
#include "PlotMapping.h"
#include "ReadingHistory.h"

class QAbstractAxis;
class QDateTimeAxis;
class QLineSeries;
class QLogValueAxis;
class QScatterSeries;
class QValueAxis;

namespace pravolix {

// The chart of one history: the readings reduced to what each pixel column
// shows, the warning level and the fault threshold as labelled lines, marks
// on warning and fault readings, and a tooltip naming the nearest reading.
class TrendChart : public QChartView {
public:
    explicit TrendChart(QWidget* parent = nullptr);

    // Draws `history` (kept by reference until the next call) in full.
    void draw(const ReadingHistory& history, std::uint16_t warningLevel, bool logarithmic);
    const PlotMapping& mapping() const { return mapping_; }

    // The tooltip text for a pointer at `position` on the viewport, empty
    // when no reading is near.
    QString hoverText(QPointF position) const;

protected:
    bool viewportEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void showHover(QPointF position, QPoint globalPosition);
    void useAxes(bool timed, bool logarithmic);
    void setLevelLine(QLineSeries* line, double value, const QString& label);

    QLineSeries* measured_;
    QLineSeries* delay_;
    QScatterSeries* warningMarks_;
    QScatterSeries* faultMarks_;
    QLineSeries* warningLine_;
    QLineSeries* faultLine_;
    QDateTimeAxis* timeAxis_;
    QValueAxis* numberAxis_;
    QValueAxis* linearAxis_;
    QLogValueAxis* logAxis_;

    const ReadingHistory* history_ = nullptr;
    std::uint16_t warningLevel_ = 0;
    std::vector<TrendColumn> columns_;
    PlotMapping mapping_;
};

}  // namespace pravolix
