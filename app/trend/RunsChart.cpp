/*
 * Draws a set of judged runs as curves over one another, on a minutes axis and a logarithmic
 * pressure axis that the constructor builds once. Each draw throws the old series away and adds
 * new ones in painting order: baseline band, muted runs, baseline median, high tails, slow runs
 * and last the warning level. The curves and the baseline go through curvePoints, which thins them
 * and lifts values a log axis can't show. The axis ranges come from the same data and are set at
 * the end. band_ and slowCurves_ describe the latest draw only.
 */
#include "RunsChart.h"

#include <QAreaSeries>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "AxisScale.h"

namespace pravolix {
namespace {

// A log axis shows nothing at 0 and below: such points sit at its floor.
constexpr double kLogFloor = 0.1;
// Points drawn of a curve at most: an hour a second is more than a plot's width.
constexpr std::size_t kMostPoints = 720;
constexpr double kMsPerMinute = 60000.0;

const QColor kMutedColour(120, 140, 175);
const QColor kTailColour(230, 130, 0);
const QColor kSlowColour(215, 0, 0);
const QColor kBaselineColour(0, 120, 60);

double drawn(double value) { return std::max(value, kLogFloor); }

template <typename Value>
QList<QPointF> curvePoints(const std::vector<Value>& curve) {
    QList<QPointF> points;
    // Rounds up, so the result stays within kMostPoints: 720 values give step 1, while 1000 give
    // 1719 / 720 = 2 and so 500 points. An empty curve still gets step 1 and yields no points.
    const std::size_t step = std::max<std::size_t>(1, (curve.size() + kMostPoints - 1) / kMostPoints);
    for (std::size_t i = 0; i < curve.size(); i += step)
        points.append({static_cast<double>(i) * RunRules::kCurveStep / kMsPerMinute,
                       drawn(static_cast<double>(curve[i]))});
    return points;
}

}  // namespace

RunsChart::RunsChart(QWidget* parent)
    : QChartView(parent), minutesAxis_(new QValueAxis), pressureAxis_(new QLogValueAxis) {
    setObjectName(QStringLiteral("runsChart"));
    setRenderHint(QPainter::Antialiasing);
    auto* chart = new QChart;
    chart->legend()->setAlignment(Qt::AlignBottom);
    QFont legendFont = chart->legend()->font();
    legendFont.setPointSizeF(legendFont.pointSizeF() * 0.85);
    chart->legend()->setFont(legendFont);
    minutesAxis_->setTitleText(QStringLiteral("Minutes from the 700 mm Hg crossing"));
    minutesAxis_->setLabelFormat(QStringLiteral("%d"));
    pressureAxis_->setTitleText(QStringLiteral("mm Hg"));
    pressureAxis_->setLabelFormat(QStringLiteral("%g"));
    pressureAxis_->setMinorTickCount(8);
    chart->addAxis(minutesAxis_, Qt::AlignBottom);
    chart->addAxis(pressureAxis_, Qt::AlignLeft);
    // setChart leaves the previous chart to the caller, so its pointer is taken before the swap
    // and freed after it; otherwise it would leak.
    QChart* const empty = this->chart();
    setChart(chart);
    delete empty;
}

// The series must be in the chart before its axes are attached, and its legend marker exists only
// from then on, so the marker is hidden last. The chart owns the returned series, which lives
// until the next draw.
QLineSeries* RunsChart::addLine(const QString& name, const QPen& pen, bool inLegend) {
    auto* series = new QLineSeries;
    series->setName(name);
    series->setPen(pen);
    chart()->addSeries(series);
    series->attachAxis(minutesAxis_);
    series->attachAxis(pressureAxis_);
    if (!inLegend)
        for (QLegendMarker* marker : chart()->legend()->markers(series)) marker->setVisible(false);
    return series;
}

void RunsChart::draw(const JudgedRuns& runs, std::uint16_t warningLevel) {
    chart()->removeAllSeries();
    // removeAllSeries has just deleted the band, so the pointer must not outlive it: bandHigh
    // reads it between draws.
    band_ = nullptr;
    slowCurves_ = 0;

    // Starting values that keep both ranges usable when there are no runs or only empty curves.
    std::size_t longest = 1;
    double lowest = RunRules::kAlignLevel;
    for (const Run& run : runs.runs) {
        longest = std::max(longest, run.curve.size());
        for (const std::int16_t value : run.curve) lowest = std::min<double>(lowest, drawn(value));
    }
    lowest = std::min<double>(lowest, warningLevel);

    if (runs.baseline && !runs.baseline->curve.empty()) {
        const Baseline& baseline = *runs.baseline;
        auto* upper = new QLineSeries;
        auto* lower = new QLineSeries;
        upper->append(curvePoints(baseline.curveHigh));
        lower->append(curvePoints(baseline.curveLow));
        band_ = new QAreaSeries(upper, lower);
        // An area series doesn't own its two edge lines. As its children they are deleted along
        // with the band at the next draw.
        upper->setParent(band_);
        lower->setParent(band_);
        band_->setName(QStringLiteral("Baseline: min\u2013max of %1 runs").arg(baseline.runs));
        band_->setBrush(QColor(kBaselineColour.red(), kBaselineColour.green(),
                               kBaselineColour.blue(), 45));
        band_->setPen(QPen(QColor(kBaselineColour.red(), kBaselineColour.green(),
                                  kBaselineColour.blue(), 90), 1));
        chart()->addSeries(band_);
        band_->attachAxis(minutesAxis_);
        band_->attachAxis(pressureAxis_);
    }

    // Muted first, so the runs that stray are drawn over them; slow on top.
    enum Kind { Muted, Tail, Slow };
    // Slow wins over a high tail, and a verdict with no answer on slowness counts as not slow.
    // Verdicts are matched to runs by index, so the two lists must run in step.
    const auto kindOf = [&](std::size_t i) {
        const RunVerdict& verdict = runs.verdicts[i];
        return verdict.slow.value_or(false) ? Slow : verdict.tailHigh ? Tail : Muted;
    };
    // pens and names are both indexed by Kind: a change to the enum's order must be made in them
    // too.
    const QPen pens[] = {QPen(kMutedColour, 1.2), QPen(kTailColour, 2.2),
                         QPen(kSlowColour, 3.5)};
    const QString names[] = {QStringLiteral("Run"), QStringLiteral("High tail"),
                             QStringLiteral("Slow run")};
    for (const Kind kind : {Muted, Tail, Slow}) {
        // The median over the muted runs it is made of, under the strays.
        if (kind == Tail && runs.baseline && !runs.baseline->curve.empty())
            addLine(QStringLiteral("Baseline median"), QPen(kBaselineColour, 2.5, Qt::DashLine),
                    true)
                ->append(curvePoints(runs.baseline->curve));
        // Only the first curve drawn of a kind enters the legend. A run without a curve is skipped
        // before the flag is set, so it can't use up the entry.
        bool named = false;
        for (std::size_t i = 0; i < runs.runs.size(); ++i) {
            if (kindOf(i) != kind || runs.runs[i].curve.empty()) continue;
            addLine(names[kind], pens[kind], !named)->append(curvePoints(runs.runs[i].curve));
            named = true;
            if (kind == Slow) ++slowCurves_;
        }
    }

    const double minutes = static_cast<double>(longest) * RunRules::kCurveStep / kMsPerMinute;
    // At least one minute wide, so very short curves don't collapse the axis. Needed before the
    // warning line, which runs from end to end of this scale.
    const AxisScale across = linearScale(0, std::max(1.0, minutes));
    addLine(QStringLiteral("Warning level %1 mm Hg").arg(warningLevel),
            QPen(QColor(255, 0, 0), 1.5, Qt::DashLine), true)
        ->append(QList<QPointF>{{across.min, drawn(warningLevel)}, {across.max, drawn(warningLevel)}});
    minutesAxis_->setRange(across.min, across.max);
    minutesAxis_->setTickCount(across.tickCount());
    // The bottom is the power of ten at or below the lowest value, less a hair: 7 gives 1 * 0.999
    // = 0.999. The top is fixed at 1000.
    pressureAxis_->setRange(std::pow(10.0, std::floor(std::log10(lowest))) * 0.999, 1000);
}

// The points as drawn, thinned and floored, not the baseline's raw values; empty when the last
// draw had no band.
QList<QPointF> RunsChart::bandHigh() const {
    return band_ ? band_->upperSeries()->points() : QList<QPointF>{};
}

int RunsChart::slowCurves() const { return slowCurves_; }

}  // namespace pravolix
