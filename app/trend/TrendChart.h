#pragma once

#include <QChartView>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "ColumnReduction.h"
#include "PlotMapping.h"
#include "ReadingHistory.h"
#include "TimeTicks.h"

class QAbstractAxis;
class QCategoryAxis;
class QGraphicsSimpleTextItem;
class QLineSeries;
class QLogValueAxis;
class QScatterSeries;
class QValueAxis;

namespace pravolix {

// The chart of one history: the readings reduced to what each pixel column
// shows, the warning level and the fault threshold as labelled lines, marks
// on warning and fault readings, and a tooltip naming the nearest reading.
// The line breaks at every gap: each stretch without one is a series of its
// own, and only the first of a kind has a legend entry. The initial delay is
// a stretch of its own colour that ends where the judged readings begin.
class TrendChart : public QChartView {
public:
    explicit TrendChart(QWidget* parent = nullptr);

    // Draws `history` (kept by reference until the next call) in full.
    void draw(const ReadingHistory& history, std::uint16_t warningLevel, bool logarithmic);
    const PlotMapping& mapping() const { return mapping_; }
    // Draws only the positions from `from` to `to` (a run chosen in the Runs
    // view); empty: the whole history.
    void setSpan(std::optional<std::pair<std::int64_t, std::int64_t>> span) { span_ = span; }
    std::optional<std::pair<std::int64_t, std::int64_t>> span() const { return span_; }

    // The stretches drawn now of the readings and of the initial delay,
    // each as its points.
    QList<QList<QPointF>> readingStretches() const { return stretchesOf(readings_); }
    QList<QList<QPointF>> delayStretches() const { return stretchesOf(delays_); }
    // The view's width at which every legend entry is shown whole.
    int wholeLegendWidth() const;
    // The texts on the warning and fault lines.
    QList<QGraphicsSimpleTextItem*> levelLabels() const;

    // The tooltip text for a pointer at `position` on the viewport, empty
    // when no reading is near.
    QString hoverText(QPointF position) const;

protected:
    bool viewportEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void showHover(QPointF position, QPoint globalPosition);
    void useAxes(bool timed, bool logarithmic);
    // Labels the time axis at `ticks`, each once.
    void setTimeTicks(const TimeTicks& ticks);
    void setLevelLine(QLineSeries* line, double value, const QString& label);
    void placeLevelLabels();
    // Sets the stretches of one kind, adding series to `pool` as needed.
    void showStretches(std::vector<QLineSeries*>& pool, const QList<QList<QPointF>>& stretches);
    static QList<QList<QPointF>> stretchesOf(const std::vector<QLineSeries*>& pool);

    std::vector<QLineSeries*> readings_;
    std::vector<QLineSeries*> delays_;
    QScatterSeries* warningMarks_;
    QScatterSeries* faultMarks_;
    QLineSeries* warningLine_;
    QLineSeries* faultLine_;
    QGraphicsSimpleTextItem* warningLabel_;
    QGraphicsSimpleTextItem* faultLabel_;
    QCategoryAxis* timeAxis_;
    QValueAxis* numberAxis_;
    QValueAxis* linearAxis_;
    QLogValueAxis* logAxis_;

    const ReadingHistory* history_ = nullptr;
    std::uint16_t warningLevel_ = 0;
    std::vector<TrendColumn> columns_;
    PlotMapping mapping_;
    std::optional<std::pair<std::int64_t, std::int64_t>> span_;
};

}  // namespace pravolix
