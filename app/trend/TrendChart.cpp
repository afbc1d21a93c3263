/*
 * Plots a reading history with its warning level and fault threshold, against time or reading
 * number, on a linear or logarithmic scale. draw reduces the history to one column per pixel of
 * plot width, fixes the scales in mapping_, cuts the lines at gaps and then fills series and axes.
 * A change of plot width runs draw again, and hovering looks readings up through the same
 * mapping_. Both reach the history through the pointer draw stored, so the caller must keep it
 * alive for as long as the chart may use it.
 */
#include "TrendChart.h"

#include <QCategoryAxis>
#include <QDateTime>
#include <QFontMetrics>
#include <QGraphicsSimpleTextItem>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QMouseEvent>
#include <QScatterSeries>
#include <QToolTip>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "AxisScale.h"
#include "TimeTicks.h"
#include "VacuumRule.h"

namespace pravolix {
namespace {

// Where a log axis puts readings of 0 and below: its bottom edge.
constexpr double kLogFloor = 0.1;

QLineSeries* line(const QString& name, const QColor& colour, Qt::PenStyle style, qreal width) {
    auto* series = new QLineSeries;
    series->setName(name);
    series->setPen(QPen(colour, width, style));
    return series;
}

QScatterSeries* marks(const QString& name, const QColor& colour, QScatterSeries::MarkerShape shape,
                      qreal size) {
    auto* series = new QScatterSeries;
    series->setName(name);
    series->setColor(colour);
    series->setBorderColor(colour);
    series->setMarkerShape(shape);
    series->setMarkerSize(size);
    return series;
}

const QString kReadingName = QStringLiteral("Reading");
const QString kDelayName = QStringLiteral("Initial delay");
const QColor kReadingColour(0, 0, 255);
const QColor kDelayColour(160, 160, 0);

// Both helpers need a value above 0. An exact power of ten is its own answer either way; 7 gives 1
// below and 10 above.
double powerOfTenBelow(double value) { return std::pow(10.0, std::floor(std::log10(value))); }
double powerOfTenAbove(double value) { return std::pow(10.0, std::ceil(std::log10(value))); }

}  // namespace

// Each pool of lines starts with one series, which is never removed: showStretches copies its name
// and pen for further stretches, and its legend entry speaks for them all. All four axes are made
// here, though at most two are on the chart at a time.
TrendChart::TrendChart(QWidget* parent)
    : QChartView(parent),
      readings_{line(kReadingName, kReadingColour, Qt::SolidLine, 1.5)},
      delays_{line(kDelayName, kDelayColour, Qt::SolidLine, 3)},
      warningMarks_(marks(QStringLiteral("Above warning level"), QColor(255, 0, 0),
                          QScatterSeries::MarkerShapeCircle, 6)),
      faultMarks_(marks(QStringLiteral("Below 10"), QColor(128, 0, 128),
                        QScatterSeries::MarkerShapeTriangle, 9)),
      warningLine_(line(QStringLiteral("Warning level"), QColor(255, 0, 0), Qt::DashLine, 1.5)),
      faultLine_(line(QStringLiteral("Fault threshold"), QColor(128, 0, 128), Qt::DashLine, 1.5)),
      warningLabel_(nullptr),
      faultLabel_(nullptr),
      timeAxis_(new QCategoryAxis),
      numberAxis_(new QValueAxis),
      linearAxis_(new QValueAxis),
      logAxis_(new QLogValueAxis) {
    setObjectName(QStringLiteral("trendChart"));
    setRenderHint(QPainter::Antialiasing);
    // Without tracking, move events arrive only while a button is held, and the tooltip could not
    // follow the pointer.
    viewport()->setMouseTracking(true);
    auto* chart = new QChart;
    chart->legend()->setAlignment(Qt::AlignBottom);
    // A little smaller than the axes' text, so the whole legend fits a
    // window beside the main window on a 1024 pixel wide screen.
    QFont legendFont = chart->legend()->font();
    legendFont.setPointSizeF(legendFont.pointSizeF() * 0.85);
    chart->legend()->setFont(legendFont);
    // The order of adding is the order of painting: level lines at the bottom, then delays and
    // readings, the marks on top.
    for (QAbstractSeries* series :
         {static_cast<QAbstractSeries*>(warningLine_), static_cast<QAbstractSeries*>(faultLine_),
          static_cast<QAbstractSeries*>(delays_.front()),
          static_cast<QAbstractSeries*>(readings_.front()),
          static_cast<QAbstractSeries*>(warningMarks_), static_cast<QAbstractSeries*>(faultMarks_)})
        chart->addSeries(series);
    // The lines carry their labels on the plot; the legend need not name them.
    for (QLineSeries* level : {warningLine_, faultLine_}) {
        // The series' own labels stay off; their format string only carries the text from
        // setLevelLine to placeLevelLabels, which shows it in the separate text items.
        level->setPointLabelsVisible(false);
        for (QLegendMarker* marker : chart->legend()->markers(level)) marker->setVisible(false);
    }
    // Children of the chart, so it frees them and their positions are in its coordinates. The
    // raised z value keeps them above the curves.
    warningLabel_ = new QGraphicsSimpleTextItem(chart);
    faultLabel_ = new QGraphicsSimpleTextItem(chart);
    for (QGraphicsSimpleTextItem* label : {warningLabel_, faultLabel_}) label->setZValue(10);
    warningLabel_->setBrush(warningLine_->pen().color());
    faultLabel_->setBrush(faultLine_->pen().color());
    timeAxis_->setTitleText(QStringLiteral("Local time"));
    // Puts each label at its category's end value instead of the middle of the category;
    // setTimeTicks builds on this.
    timeAxis_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    numberAxis_->setTitleText(QStringLiteral("Reading number"));
    numberAxis_->setLabelFormat(QStringLiteral("%d"));
    linearAxis_->setTitleText(QStringLiteral("mm Hg"));
    linearAxis_->setLabelFormat(QStringLiteral("%d"));
    logAxis_->setTitleText(QStringLiteral("mm Hg"));
    logAxis_->setLabelFormat(QStringLiteral("%g"));
    logAxis_->setMinorTickCount(8);
    for (QAbstractAxis* axis :
         {static_cast<QAbstractAxis*>(timeAxis_), static_cast<QAbstractAxis*>(numberAxis_),
          static_cast<QAbstractAxis*>(linearAxis_), static_cast<QAbstractAxis*>(logAxis_)})
        axis->setParent(chart);  // owned while detached
    // The last time label stands half beyond the plot's right edge: room for
    // the widest, day and hour.
    const QFontMetricsF labelMetrics(timeAxis_->labelsFont());
    QMargins margins = chart->margins();
    // Half the widest label, rounded up, plus 4 pixels, but never less than the margin the chart
    // came with.
    margins.setRight(std::max(
        margins.right(), static_cast<int>(std::ceil(
                             labelMetrics.horizontalAdvance(QStringLiteral("00.00. 00:00")) / 2)) +
                             4));
    chart->setMargins(margins);
    // The view releases, but does not free, the empty chart it started with.
    QChart* const empty = this->chart();
    setChart(chart);
    delete empty;
    // Redraw when the plot area changes width, so each column is one pixel.
    connect(chart, &QChart::plotAreaChanged, this, [this](const QRectF& area) {
        // The width is cut to whole pixels just as draw sizes columns_, so 640.7 matches 640
        // columns and a redraw that leaves the width alone triggers no further one. When the plot
        // only moves or changes height, the columns stay valid and just the level labels need new
        // places. Before the first draw there is no history to redraw.
        if (history_ && static_cast<std::size_t>(std::max(1.0, area.width())) != columns_.size())
            draw(*history_, warningLevel_, mapping_.logarithmic);
        else
            placeLevelLabels();
    });
}

// Leaves exactly one horizontal and one vertical axis on the chart, attached to every series. It
// changes nothing that is already right, so draw can call it twice in one pass.
void TrendChart::useAxes(bool timed, bool logarithmic) {
    QAbstractAxis* wantedX = timed ? static_cast<QAbstractAxis*>(timeAxis_) : numberAxis_;
    QAbstractAxis* wantedY = logarithmic ? static_cast<QAbstractAxis*>(logAxis_) : linearAxis_;
    for (QAbstractAxis* axis : chart()->axes()) {
        if (axis == wantedX || axis == wantedY) continue;
        chart()->removeAxis(axis);
        // removeAxis gives up the chart's ownership. Making the axis a child of the chart again
        // keeps it from leaking and ready for the next switch.
        axis->setParent(chart());
    }
    if (!chart()->axes().contains(wantedX)) chart()->addAxis(wantedX, Qt::AlignBottom);
    if (!chart()->axes().contains(wantedY)) chart()->addAxis(wantedY, Qt::AlignLeft);
    for (QAbstractSeries* series : chart()->series()) {
        if (!series->attachedAxes().contains(wantedX)) series->attachAxis(wantedX);
        if (!series->attachedAxes().contains(wantedY)) series->attachAxis(wantedY);
    }
}

void TrendChart::setTimeTicks(const TimeTicks& ticks) {
    // Categories must be appended with rising end values, so the old ones have to go before a new
    // set that may lie earlier in time.
    for (const QString& label : timeAxis_->categoriesLabels()) timeAxis_->remove(label);
    // Each label stands at its category's upper end: the first category
    // ends on the first tick.
    timeAxis_->setStartValue(static_cast<double>(ticks.from() - 1));
    for (std::size_t i = 0; i < ticks.ticks.size(); ++i)
        timeAxis_->append(ticks.labels[i], static_cast<double>(ticks.ticks[i]));
    // Starting the range at the first tick hides the one millisecond sliver that the first
    // category covers.
    timeAxis_->setRange(static_cast<double>(ticks.from()), static_cast<double>(ticks.to()));
}

// Reads the ends of the line from mapping_, so draw must have set that for the current data first.
// The points share one height, which lets placeLevelLabels measure from any of them.
void TrendChart::setLevelLine(QLineSeries* level, double value, const QString& label) {
    const double from = mapping_.fromPosition;
    const double to = mapping_.toPosition;
    const double shown = mapping_.drawnValue(value);
    level->replace(QList<QPointF>{{from, shown}, {from + (to - from) * 0.85, shown}, {to, shown}});
    level->setPointLabelsFormat(label);
}

// An estimate from font metrics, not the legend's real layout. A marker counts as the font height
// plus 10: with a height of 14 and a name 60 pixels wide, an entry takes 84. Hidden markers, such
// as those of the level lines and extra stretches, add nothing.
int TrendChart::wholeLegendWidth() const {
    const QFontMetrics metrics(chart()->legend()->font());
    // Each entry: its marker, the spaces around it and its name.
    int width = 0;
    for (const QLegendMarker* marker : chart()->legend()->markers())
        if (marker->isVisible())
            width += metrics.height() + 10 + metrics.horizontalAdvance(marker->label());
    const QMargins margins = chart()->margins();
    return width + margins.left() + margins.right() + 2 * 20;
}

QList<QGraphicsSimpleTextItem*> TrendChart::levelLabels() const {
    return {warningLabel_, faultLabel_};
}

// The warning label is placed first and the fault label gives way to it. Positions come from the
// chart's current layout, so this has to run again after each change of plot area, axes or level.
void TrendChart::placeLevelLabels() {
    const QRectF area = chart()->plotArea();
    constexpr double kGap = 3;
    QList<QRectF> taken;
    for (QLineSeries* level : {warningLine_, faultLine_}) {
        QGraphicsSimpleTextItem* label = level == warningLine_ ? warningLabel_ : faultLabel_;
        label->setText(level->pointLabelsFormat());
        const bool shown = level->count() > 0 && area.width() > 0;
        label->setVisible(shown);
        // A hidden label isn't entered in taken, so it blocks no place for the other.
        if (!shown) continue;
        const double y = chart()->mapToPosition(level->at(0), level).y();
        const QSizeF size = label->boundingRect().size();
        // Above the line at the right end; below it where the plot's top
        // edge or the other label is in the way; then the same at the left.
        QList<QRectF> places;
        // Only places wholly between the plot's top and bottom are kept. With the top at 0, a line
        // at y 10 and a label 14 high, the upper place would begin at 10 - 3 - 14 = -7 and is
        // dropped; the lower one begins at 13.
        for (const double left : {area.right() - kGap - size.width(), area.left() + kGap})
            for (const double top : {y - kGap - size.height(), y + kGap})
                if (top >= area.top() && top + size.height() <= area.bottom())
                    places.append(QRectF(QPointF(left, top), size));
        // In a plot too low for any of the four places the label goes right at the line, so that
        // places.front() below always exists.
        if (places.isEmpty()) places.append(QRectF(QPointF(area.right() - size.width(), y), size));
        // The first place stands if every candidate meets the other label: an overlap is accepted
        // rather than a label lost.
        QRectF place = places.front();
        for (const QRectF& candidate : places)
            if (std::none_of(taken.begin(), taken.end(),
                             [&](const QRectF& other) { return other.intersects(candidate); })) {
                place = candidate;
                break;
            }
        taken.append(place);
        label->setPos(place.topLeft());
    }
}

// Fits the number of series in the pool to the number of stretches, then gives each series its
// points. With 3 series and 5 stretches two are added; a later call with 1 stretch removes four.
// With no stretches the first series stays, emptied.
void TrendChart::showStretches(std::vector<QLineSeries*>& pool,
                               const QList<QList<QPointF>>& stretches) {
    bool added = false;
    while (pool.size() < static_cast<std::size_t>(stretches.size())) {
        const QPen pen = pool.front()->pen();
        QLineSeries* more = line(pool.front()->name(), pen.color(), pen.style(), pen.widthF());
        chart()->addSeries(more);
        for (QAbstractAxis* axis : chart()->axes()) more->attachAxis(axis);
        // The first series of the pool already names the kind in the legend; without this every
        // gap would add another entry.
        for (QLegendMarker* marker : chart()->legend()->markers(more)) marker->setVisible(false);
        pool.push_back(more);
        added = true;
    }
    // The first of a kind stays for its legend entry; series left over from
    // a history with more gaps go.
    const std::size_t kept = std::max<std::size_t>(1, static_cast<std::size_t>(stretches.size()));
    while (pool.size() > kept) {
        // removeSeries hands ownership back, so the series has to be deleted here, and before
        // pop_back drops the last pointer to it.
        chart()->removeSeries(pool.back());
        delete pool.back();
        pool.pop_back();
    }
    for (std::size_t i = 0; i < pool.size(); ++i) {
        const QList<QPointF> points = i < static_cast<std::size_t>(stretches.size())
                                          ? stretches[static_cast<qsizetype>(i)]
                                          : QList<QPointF>{};
        pool[i]->replace(points);
        // A lone reading between two gaps is a dot.
        pool[i]->setPointsVisible(points.size() == 1);
    }
    if (!added) return;
    // Later series are drawn on top: the marks go back above the lines.
    for (QScatterSeries* marks : {warningMarks_, faultMarks_}) {
        // Taken as a copy before the removal, which detaches the series from its axes; without
        // attaching them again the marks would lose their scale.
        const QList<QAbstractAxis*> axes = marks->attachedAxes();
        chart()->removeSeries(marks);
        chart()->addSeries(marks);
        for (QAbstractAxis* axis : axes) marks->attachAxis(axis);
    }
}

// Skips the emptied series that showStretches keeps for the legend, so a history without such
// readings gives an empty list.
QList<QList<QPointF>> TrendChart::stretchesOf(const std::vector<QLineSeries*>& pool) {
    QList<QList<QPointF>> stretches;
    for (const QLineSeries* series : pool)
        if (series->count() > 0) stretches.append(series->points());
    return stretches;
}

// Rebuilds everything shown from the history. The order matters: the ticks fix the range, the
// range fixes the columns, the columns give the values for the vertical scale, and only with
// mapping_ complete can points be computed.
void TrendChart::draw(const ReadingHistory& history, std::uint16_t warningLevel, bool logarithmic) {
    history_ = &history;
    warningLevel_ = warningLevel;
    const double width = chart()->plotArea().width();
    // At least one column, since the plot area can still have no width before the first layout.
    columns_.resize(static_cast<std::size_t>(std::max(1.0, width)));

    const bool timed = history.timed();
    // Nothing yet: the last minute (not everything since 1970).
    std::int64_t to = timed ? QDateTime::currentMSecsSinceEpoch() : 1;
    std::int64_t from = to;
    // A span that has been set wins over the history's own extent, even when it holds no readings.
    if (span_) {
        from = span_->first;
        to = span_->second;
    } else if (!history.empty()) {
        from = history.at(0).position;
        to = history.at(history.size() - 1).position;
    }
    // Widens a short range to the left and keeps its right end: a single timed reading at T shows
    // T - 60000 to T, and reading number 3 alone shows -7 to 3.
    if (to - from < (timed ? 60000 : 10)) from = to - (timed ? 60000 : 10);
    // The axis starts and ends on a tick; the columns cover all of it.
    const QFontMetricsF labelMetrics(timeAxis_->labelsFont());
    const TimeTicks ticks =
        timed
            ? timeTicks(from, to, std::max(1.0, width),
                        [&](const QString& label) { return labelMetrics.horizontalAdvance(label); })
            : TimeTicks{};
    // With times, only min and max of this scale are used; the labels come from ticks, and
    // tickCount is asked for only on the number axis.
    const AxisScale across =
        timed ? AxisScale{static_cast<double>(ticks.from()), static_cast<double>(ticks.to()), 1}
              : linearScale(static_cast<double>(from), static_cast<double>(to));
    // The range grows to the axis's ends before the reduction, so that columns, mapping_ and axis
    // cover the same stretch and each column stands where its readings belong.
    from = std::llround(across.min);
    to = std::llround(across.max);
    reduceToColumns(history, from, to, columns_);

    // Starting at the threshold keeps its line in view however far off the readings are; a warning
    // level above it raises the top likewise.
    int low = VacuumRule::kFaultThreshold;
    int high = std::max<int>(warningLevel, VacuumRule::kFaultThreshold);
    for (const TrendColumn& column : columns_)
        for (const ValueSpan& span : {column.measured, column.delay})
            if (!span.empty()) {
                low = std::min<int>(low, span.low);
                high = std::max<int>(high, span.high);
            }
    // The 0 and 1 only hold the places of lowValue and highValue, which are set just below once
    // the scale is known.
    mapping_ = PlotMapping{
        chart()->plotArea(), static_cast<double>(from), static_cast<double>(to), 0, 1, logarithmic};
    const AxisScale upward = linearScale(std::min(0, low), high);
    if (logarithmic) {
        // Whole decades: a low of 7 starts the axis at 1. Adding 1 to high keeps a value of
        // exactly 1000 off the top edge, as 1001 leads to 10000, while 760 still ends at 1000. The
        // axis spans at least one decade.
        mapping_.lowValue = low <= 0 ? kLogFloor : powerOfTenBelow(low);
        mapping_.highValue = std::max(powerOfTenAbove(high + 1), mapping_.lowValue * 10);
    } else {
        mapping_.lowValue = upward.min;
        mapping_.highValue = upward.max;
    }

    // A new stretch of each kind begins after every gap.
    QList<QList<QPointF>> readings;
    QList<QList<QPointF>> delays;
    QList<QPointF> warning;
    QList<QPointF> fault;
    // Counts gaps, while the two numbers below tell in which stretch each kind last got a point.
    // Starting them at -1 makes the first span of either kind open a list.
    int stretch = 0;
    int readingStretch = -1;
    int delayStretch = -1;
    // Opens a list only when there is a point to put in it, so a stretch holding nothing but
    // delays leaves no empty line among the readings. Low and high share one x, which draws a
    // column's whole spread as an upright stroke.
    const auto add = [&](QList<QList<QPointF>>& lines, int& linesStretch, double x,
                         const ValueSpan& span) {
        if (span.empty()) return;
        if (linesStretch != stretch) lines.append(QList<QPointF>{});
        linesStretch = stretch;
        lines.back().append({x, mapping_.drawnValue(span.low)});
        if (span.high != span.low) lines.back().append({x, mapping_.drawnValue(span.high)});
    };
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const TrendColumn& column = columns_[i];
        const double x = columnCentre(from, to, columns_.size(), i);
        // Counted before the column's spans are added, since the gap lies in front of them and
        // they belong to the new stretch.
        if (column.breakBefore) ++stretch;
        add(readings, readingStretch, x, column.measured);
        add(delays, delayStretch, x, column.delay);
        // One mark a column at most, at the worst value: the highest of the warnings, the lowest
        // of the faults.
        if (!column.warning.empty()) warning.append({x, mapping_.drawnValue(column.warning.high)});
        if (!column.fault.empty()) fault.append({x, mapping_.drawnValue(column.fault.low)});
    }
    // A log axis refuses 0 and below: leave it before the points change.
    if (!logarithmic) useAxes(timed, false);
    showStretches(readings_, readings);
    showStretches(delays_, delays);
    warningMarks_->replace(warning);
    faultMarks_->replace(fault);
    setLevelLine(warningLine_, warningLevel,
                 QStringLiteral("Warning level %1 mm Hg").arg(warningLevel));
    setLevelLine(faultLine_, VacuumRule::kFaultThreshold,
                 QStringLiteral("Fault threshold %1 mm Hg").arg(VacuumRule::kFaultThreshold));

    if (timed) {
        setTimeTicks(ticks);
    } else {
        numberAxis_->setRange(across.min, across.max);
        numberAxis_->setTickCount(across.tickCount());
    }
    if (logarithmic) {
        // A hair below the floor, so the axis labels its bottom edge too.
        logAxis_->setRange(mapping_.lowValue * 0.999, mapping_.highValue);
    } else {
        linearAxis_->setRange(upward.min, upward.max);
        linearAxis_->setTickCount(upward.tickCount());
    }
    // Attached after the ranges are set, so a log axis never sees a range through 0.
    useAxes(timed, logarithmic);
    // Comes last because a label's height on the plot is worked out through the axes just attached
    // and their new ranges.
    placeLevelLabels();
}

// Gives the text for the reading near a viewport position, or an empty string if there is no
// history or no reading close enough; showHover takes the empty string as a sign to hide the
// tooltip.
QString TrendChart::hoverText(QPointF position) const {
    if (!history_ || history_->empty()) return {};
    PlotMapping mapping = mapping_;
    // The plot can move or change height without a redraw, which leaves the area in mapping_
    // behind; the copy gets the current one.
    mapping.area = chart()->plotArea();
    // The pointer comes in viewport coordinates, while the plot area is in the chart's, hence the
    // way through the scene.
    const QPointF onChart = chart()->mapFromScene(mapToScene(position.toPoint()));
    const auto nearest = nearestReading(*history_, mapping, onChart, 8);
    if (!nearest) return {};
    const ReadingHistory::Entry entry = history_->at(*nearest);
    const QString value = QStringLiteral("%1 mm Hg").arg(entry.value);
    if (!history_->timed()) return QStringLiteral("Reading %1: %2").arg(entry.position).arg(value);
    return QDateTime::fromMSecsSinceEpoch(entry.position)
               .toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) +
           QStringLiteral(": ") + value;
}

void TrendChart::showHover(QPointF position, QPoint globalPosition) {
    const QString text = hoverText(position);
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(globalPosition, text, viewport());
}

bool TrendChart::viewportEvent(QEvent* event) {
    // Answered here: the scene would hide any tooltip it has none of its own for.
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        showHover(help->pos(), help->globalPos());
        return true;
    }
    return QChartView::viewportEvent(event);
}

// Opens no tooltip itself: the first one comes from the ToolTip event, sent once the pointer
// rests. From then on each move updates the text, or hides it away from the readings.
void TrendChart::mouseMoveEvent(QMouseEvent* event) {
    QChartView::mouseMoveEvent(event);
    // Once shown, the tooltip follows the pointer from reading to reading.
    if (QToolTip::isVisible()) showHover(event->position(), event->globalPosition().toPoint());
}

}  // namespace pravolix
