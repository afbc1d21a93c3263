// The Trend window's Runs view: what it is given and where its clicks go.
#include <QChart>
#include <QDateTime>
#include <QGraphicsLayout>
#include <QPushButton>
#include <QTabWidget>

#include "PictureNaming.h"
#include "RunText.h"
#include "RunsChart.h"
#include "RunsView.h"
#include "TrendChart.h"
#include "TrendWindow.h"

namespace pravolix {

// Turns live readings into runs and shows, judges and marks the runs of whichever history is on
// view. Readings from `first` on go to the live cutter, which keeps its state between calls, so
// they must come in order and once each; the view is redrawn only when a run ended and the live
// runs are in front. Whether shown_ points at live_ picks the runs and the serial throughout.
// Drawing and showing one run alone both start from shownRuns, which judges afresh, so an index
// means the same run in both.
void TrendWindow::cutLive(std::size_t first) {
    bool ended = false;
    for (std::size_t i = first; i < live_.size(); ++i)
        if (auto run = liveCutter_.add(i, live_.at(i))) {
            liveRuns_.push_back(std::move(*run));
            ended = true;
        }
    if (ended && shown_ == &live_ && runsViewShown()) drawRuns();
}

// The cutter takes the warning level when it is built, so a new level needs a new cutter and a
// replay from reading 0. The old runs go first, or the replay would add them a second time.
void TrendWindow::restartLiveCutter() {
    liveCutter_ = RunCutter(warningLevel_);
    liveRuns_.clear();
    cutLive(0);
}

// Judged here rather than by the loader: the thresholds and the reference
// are the settings' as they stand now, and a run marked takes effect at once.
JudgedRuns TrendWindow::shownRuns() const {
    const bool live = shown_ == &live_;
    const std::string serial = (live ? deviceSerial_ : shownSerial_).toStdString();
    // Of logRuns_ only the runs are used; the judgement is made anew for either source.
    return judgeRuns(live ? liveRuns_ : logRuns_.runs,
                     runJudging(store_.loadRuns(), store_.loadReference(serial)));
}

void TrendWindow::markReference(std::optional<std::size_t> index) {
    guard_.immediate([&] {
        const bool live = shown_ == &live_;
        const std::vector<Run>& runs = live ? liveRuns_ : logRuns_.runs;
        const std::string serial = (live ? deviceSerial_ : shownSerial_).toStdString();
        std::optional<std::string> start;
        // Without an index `start` stays empty, which clears the reference; an index past the end
        // leaves the stored one as it is.
        if (index) {
            if (*index >= runs.size()) return;
            // Local time with its own offset, as the service's lines write times.
            const QDateTime local = QDateTime::fromMSecsSinceEpoch(runs[*index].figures.start);
            // Qt writes a plain local time without its offset, so the offset is fixed first: 14:00
            // two hours ahead of UTC ends in T14:00:00.000+02:00.
            start = local.toOffsetFromUtc(local.offsetFromUtc())
                        .toString(Qt::ISODateWithMs)
                        .toStdString();
        }
        store_.storeReference(serial, start);
        drawRuns();
    });
}

bool TrendWindow::runsViewShown() const {
    // False until the tabs are built, which also keeps drawRuns from using a null runsView_.
    return tabs_ && tabs_->currentWidget() == runsView_;
}

void TrendWindow::showRunsView(bool runs) {
    if (!tabs_) return;
    // The cast gives both branches a common pointer type.
    tabs_->setCurrentWidget(runs ? static_cast<QWidget*>(runsView_) : chart_);
}

void TrendWindow::drawRuns() {
    if (!runsViewShown()) return;
    const bool live = shown_ == &live_;
    JudgedRuns runs = shownRuns();
    QString title = trendTitle(live ? deviceSerial_ : shownSerial_, *shown_,
                               live ? QStringLiteral("live") : shownName_);
    title += QStringLiteral("<br>%1 pump-downs; ").arg(runs.runs.size());
    if (runs.reference)
        title += QStringLiteral("baseline: the reference run from %1")
                     .arg(runStartText(runs.runs[*runs.reference].figures.start));
    else
        title += runs.baseline
                     ? QStringLiteral("baseline: the median of the last %1 accepted runs")
                           .arg(runs.baseline->runs)
                     : QStringLiteral("no baseline: fewer than 5 ended vented at the warning level");
    if (runs.referenceMissing) title += QStringLiteral(" (the reference run is not in this history)");
    QChart* chart = runsView_->chart()->chart();
    chart->setTitle(title);
    // Lays the chart out now, so that the new title's height is already taken off the plot area
    // when the runs are handed over.
    chart->layout()->activate();
    runsView_->showRuns(std::move(runs), warningLevel_);
}

void TrendWindow::showRunAlone(std::size_t index) {
    guard_.immediate([&] {
        const JudgedRuns runs = shownRuns();
        if (index >= runs.runs.size() || shown_->empty()) return;
        const Run& run = runs.runs[index];
        // `last` is one past the run's final reading: with first 10 and last 25 the span ends at
        // reading 24, or at 19 if only 20 readings are held. The check for an empty history above
        // keeps size() - 1 from wrapping.
        const std::size_t last = std::min(run.last, shown_->size()) - 1;
        chart_->setSpan(std::make_pair(shown_->at(run.first).position, shown_->at(last).position));
        btnWholeHistory_->setVisible(true);
        showRunsView(false);
        redraw();
    });
}

// Undoes showRunAlone's span and hides the button again; the tab in front stays.
void TrendWindow::btnWholeHistoryClick() {
    guard_.immediate([&] {
        chart_->setSpan({});
        btnWholeHistory_->setVisible(false);
        redraw();
    });
}

}  // namespace pravolix
