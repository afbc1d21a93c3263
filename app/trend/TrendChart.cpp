#include "TrendChart.h"

#include <QDateTime>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QMouseEvent>
#include <QScatterSeries>
#include <QToolTip>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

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

double powerOfTenBelow(double value) { return std::pow(10.0, std::floor(std::log10(value))); }
double powerOfTenAbove(double value) { return std::pow(10.0, std::ceil(std::log10(value))); }

}  // namespace

TrendChart::TrendChart(QWidget* parent)
    : QChartView(parent),
      measured_(line(QStringLiteral("Reading"), QColor(0, 0, 255), Qt::SolidLine, 1.5)),
      delay_(line(QStringLiteral("Initial delay"), QColor(160, 160, 0), Qt::SolidLine, 3)),
      warningMarks_(marks(QStringLiteral("Above warning level"), QColor(255, 0, 0),
                          QScatterSeries::MarkerShapeCircle, 6)),
      faultMarks_(marks(QStringLiteral("Below 10"), QColor(128, 0, 128),
                        QScatterSeries::MarkerShapeTriangle, 9)),
      warningLine_(line(QStringLiteral("Warning level"), QColor(255, 0, 0), Qt::DashLine, 1.5)),
      faultLine_(line(QStringLiteral("Fault threshold"), QColor(128, 0, 128), Qt::DashLine, 1.5)),
      timeAxis_(new QDateTimeAxis),
      numberAxis_(new QValueAxis),
      linearAxis_(new QValueAxis),
      logAxis_(new QLogValueAxis) {
    setObjectName(QStringLiteral("trendChart"));
    setRenderHint(QPainter::Antialiasing);
    viewport()->setMouseTracking(true);
    auto* chart = new QChart;
    chart->legend()->setAlignment(Qt::AlignBottom);
    for (QAbstractSeries* series :
         {static_cast<QAbstractSeries*>(warningLine_), static_cast<QAbstractSeries*>(faultLine_),
          static_cast<QAbstractSeries*>(delay_), static_cast<QAbstractSeries*>(measured_),
          static_cast<QAbstractSeries*>(warningMarks_), static_cast<QAbstractSeries*>(faultMarks_)})
        chart->addSeries(series);
    for (QLineSeries* level : {warningLine_, faultLine_}) {
        level->setPointLabelsColor(level->pen().color());
        level->setPointLabelsClipping(false);
    }
    timeAxis_->setTitleText(QStringLiteral("Local time"));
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
    // The view releases, but does not free, the empty chart it started with.
    QChart* const empty = this->chart();
    setChart(chart);
    delete empty;
    // Redraw when the plot area changes width, so each column is one pixel.
    connect(chart, &QChart::plotAreaChanged, this, [this](const QRectF& area) {
        if (history_ && static_cast<std::size_t>(std::max(1.0, area.width())) != columns_.size())
            draw(*history_, warningLevel_, mapping_.logarithmic);
    });
}

void TrendChart::useAxes(bool timed, bool logarithmic) {
    QAbstractAxis* wantedX = timed ? static_cast<QAbstractAxis*>(timeAxis_) : numberAxis_;
    QAbstractAxis* wantedY = logarithmic ? static_cast<QAbstractAxis*>(logAxis_) : linearAxis_;
    for (QAbstractAxis* axis : chart()->axes()) {
        if (axis == wantedX || axis == wantedY) continue;
        chart()->removeAxis(axis);
        axis->setParent(chart());
    }
    if (!chart()->axes().contains(wantedX)) chart()->addAxis(wantedX, Qt::AlignBottom);
    if (!chart()->axes().contains(wantedY)) chart()->addAxis(wantedY, Qt::AlignLeft);
    for (QAbstractSeries* series : chart()->series()) {
        if (!series->attachedAxes().contains(wantedX)) series->attachAxis(wantedX);
        if (!series->attachedAxes().contains(wantedY)) series->attachAxis(wantedY);
    }
}

void TrendChart::setLevelLine(QLineSeries* level, double value, const QString& label) {
    const double from = mapping_.fromPosition;
    const double to = mapping_.toPosition;
    const double shown = mapping_.drawnValue(value);
    level->replace(QList<QPointF>{{from, shown}, {from + (to - from) * 0.85, shown}, {to, shown}});
    level->setPointLabelsFormat(label);
    level->setPointConfiguration(1, QXYSeries::PointConfiguration::LabelVisibility, true);
    level->setPointLabelsVisible(false);
}

void TrendChart::draw(const ReadingHistory& history, std::uint16_t warningLevel, bool logarithmic) {
    history_ = &history;
    warningLevel_ = warningLevel;
    const double width = chart()->plotArea().width();
    columns_.resize(static_cast<std::size_t>(std::max(1.0, width)));

    std::int64_t from = 0;
    std::int64_t to = 0;
    if (history.empty()) {
        to = history.timed() ? QDateTime::currentMSecsSinceEpoch() : 1;
    } else {
        from = history.at(0).position;
        to = history.at(history.size() - 1).position;
    }
    if (to - from < (history.timed() ? 60000 : 10)) from = to - (history.timed() ? 60000 : 10);
    reduceToColumns(history, from, to, columns_);

    int low = VacuumRule::kFaultThreshold;
    int high = std::max<int>(warningLevel, VacuumRule::kFaultThreshold);
    for (const TrendColumn& column : columns_)
        for (const ValueSpan& span : {column.measured, column.delay})
            if (!span.empty()) {
                low = std::min<int>(low, span.low);
                high = std::max<int>(high, span.high);
            }
    mapping_ = PlotMapping{
        chart()->plotArea(), static_cast<double>(from), static_cast<double>(to), 0, 1, logarithmic};
    if (logarithmic) {
        mapping_.lowValue = low <= 0 ? kLogFloor : powerOfTenBelow(low);
        mapping_.highValue = std::max(powerOfTenAbove(high + 1), mapping_.lowValue * 10);
    } else {
        mapping_.lowValue = std::min(0, low);
        mapping_.highValue = high + std::max(1.0, (high - mapping_.lowValue) / 20);
    }

    QList<QPointF> measured;
    QList<QPointF> delay;
    QList<QPointF> warning;
    QList<QPointF> fault;
    const auto add = [&](QList<QPointF>& points, double x, const ValueSpan& span) {
        if (span.empty()) return;
        points.append({x, mapping_.drawnValue(span.low)});
        if (span.high != span.low) points.append({x, mapping_.drawnValue(span.high)});
    };
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const TrendColumn& column = columns_[i];
        const double x = columnCentre(from, to, columns_.size(), i);
        add(measured, x, column.measured);
        add(delay, x, column.delay);
        if (!column.warning.empty()) warning.append({x, mapping_.drawnValue(column.warning.high)});
        if (!column.fault.empty()) fault.append({x, mapping_.drawnValue(column.fault.low)});
    }
    // A log axis refuses 0 and below: leave it before the points change.
    if (!logarithmic) useAxes(history.timed(), false);
    measured_->replace(measured);
    delay_->replace(delay);
    warningMarks_->replace(warning);
    faultMarks_->replace(fault);
    setLevelLine(warningLine_, warningLevel,
                 QStringLiteral("Warning level %1 mm Hg").arg(warningLevel));
    setLevelLine(faultLine_, VacuumRule::kFaultThreshold,
                 QStringLiteral("Fault threshold %1 mm Hg").arg(VacuumRule::kFaultThreshold));

    if (history.timed()) {
        timeAxis_->setFormat(to - from > 86400000 ? QStringLiteral("dd.MM. HH:mm")
                                                  : QStringLiteral("HH:mm:ss"));
        timeAxis_->setRange(QDateTime::fromMSecsSinceEpoch(from),
                            QDateTime::fromMSecsSinceEpoch(to));
    } else {
        numberAxis_->setRange(static_cast<double>(from), static_cast<double>(to));
    }
    if (logarithmic)
        // A hair below the floor, so the axis labels its bottom edge too.
        logAxis_->setRange(mapping_.lowValue * 0.999, mapping_.highValue);
    else
        linearAxis_->setRange(mapping_.lowValue, mapping_.highValue);
    // Attached after the ranges are set, so a log axis never sees a range through 0.
    useAxes(history.timed(), logarithmic);
}

QString TrendChart::hoverText(QPointF position) const {
    if (!history_ || history_->empty()) return {};
    PlotMapping mapping = mapping_;
    mapping.area = chart()->plotArea();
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

void TrendChart::mouseMoveEvent(QMouseEvent* event) {
    QChartView::mouseMoveEvent(event);
    // Once shown, the tooltip follows the pointer from reading to reading.
    if (QToolTip::isVisible()) showHover(event->position(), event->globalPosition().toPoint());
}

}  // namespace pravolix
