// The Trend window's Runs view: what it is given and where its clicks go.
#include <QChart>
#include <QGraphicsLayout>
#include <QPushButton>
#include <QTabWidget>

#include "PictureNaming.h"
#include "RunsChart.h"
#include "RunsView.h"
#include "TrendChart.h"
#include "TrendWindow.h"

namespace pravolix {

void TrendWindow::cutLive(std::size_t first) {
    bool ended = false;
    for (std::size_t i = first; i < live_.size(); ++i)
        if (auto run = liveCutter_.add(i, live_.at(i))) {
            liveRuns_.push_back(std::move(*run));
            ended = true;
        }
    if (ended && shown_ == &live_ && runsViewShown()) drawRuns();
}

void TrendWindow::restartLiveCutter() {
    liveCutter_ = RunCutter(warningLevel_);
    liveRuns_.clear();
    cutLive(0);
}

JudgedRuns TrendWindow::shownRuns() const {
    return shown_ == &live_ ? judgeRuns(liveRuns_) : logRuns_;
}

bool TrendWindow::runsViewShown() const {
    return tabs_ && tabs_->currentWidget() == runsView_;
}

void TrendWindow::showRunsView(bool runs) {
    if (!tabs_) return;
    tabs_->setCurrentWidget(runs ? static_cast<QWidget*>(runsView_) : chart_);
}

void TrendWindow::drawRuns() {
    if (!runsViewShown()) return;
    const bool live = shown_ == &live_;
    JudgedRuns runs = shownRuns();
    QString title = trendTitle(live ? deviceSerial_ : shownSerial_, *shown_,
                               live ? QStringLiteral("live") : shownName_);
    title += QStringLiteral("<br>%1 pump-downs; ").arg(runs.runs.size());
    title += runs.baseline
                 ? QStringLiteral("baseline: the median of the last %1 accepted runs")
                       .arg(runs.baseline->runs)
                 : QStringLiteral("no baseline: fewer than 5 ended vented at the warning level");
    QChart* chart = runsView_->chart()->chart();
    chart->setTitle(title);
    chart->layout()->activate();
    runsView_->showRuns(std::move(runs), warningLevel_);
}

void TrendWindow::showRunAlone(std::size_t index) {
    guard_.immediate([&] {
        const JudgedRuns runs = shownRuns();
        if (index >= runs.runs.size() || shown_->empty()) return;
        const Run& run = runs.runs[index];
        const std::size_t last = std::min(run.last, shown_->size()) - 1;
        chart_->setSpan(std::make_pair(shown_->at(run.first).position, shown_->at(last).position));
        btnWholeHistory_->setVisible(true);
        showRunsView(false);
        redraw();
    });
}

void TrendWindow::btnWholeHistoryClick() {
    guard_.immediate([&] {
        chart_->setSpan({});
        btnWholeHistory_->setVisible(false);
        redraw();
    });
}

}  // namespace pravolix
