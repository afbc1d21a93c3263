/*
 * Shows either the live history or an opened log, as a chart over time and as runs, by pointing
 * `shown_` at `live_` or `log_`. New readings go into `live_` whichever is shown, and redraw()
 * brings the title, chart and texts in line with the current choice. The widgets are built at the
 * first show, so a null `chart_` marks a window not yet built. A log loads through signals from
 * `loader_`, and the view switches only once the load has succeeded. Until then, or after a cancel
 * or failure, the former history stays in place.
 */
#include "TrendWindow.h"

#include <QChart>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "DataLogReader.h"
#include "HistoryChoice.h"
#include "LogFormat.h"
#include "LogLoader.h"
#include "PictureNaming.h"
#include "RunTableModel.h"
#include "RunsChart.h"
#include "RunsView.h"
#include "TrendChart.h"
#include "TrendPicture.h"

namespace pravolix {
namespace {

constexpr int kLiveRedrawMs = 250;
// Steps instead of bytes, since a progress bar counts in int while sizes arrive as qint64.
constexpr int kProgressSteps = 1000;
const QString kPngFilter = QStringLiteral("PNG picture (*.png)");
const QString kSvgFilter = QStringLiteral("SVG picture (*.svg)");

QPushButton* button(QWidget* parent, const char* name, const QString& text) {
    auto* result = new QPushButton(text, parent);
    result->setObjectName(QString::fromLatin1(name));
    return result;
}

}  // namespace

TrendFileDialogs standardTrendFileDialogs() {
    return {
        [](QWidget* parent, const QString& folder) {
            // Cancelling gives an empty path, which btnOpenLogClick() takes as no choice. The
            // prefix is passed with its size, so it need not end in a null character.
            return QFileDialog::getOpenFileName(
                parent, QStringLiteral("Open log"), folder,
                QStringLiteral("Pravolix data logs (%1*.txt);;All files (*)")
                    .arg(QLatin1String(kLogFilePrefix.data(),
                                       static_cast<qsizetype>(kLogFilePrefix.size()))));
        },
        [](QWidget* parent, const QString& suggested) {
            QString filter = kPngFilter;
            QString path = QFileDialog::getSaveFileName(
                parent, QStringLiteral("Save picture"), suggested,
                kPngFilter + QStringLiteral(";;") + kSvgFilter, &filter);
            const QString suffix = QFileInfo(path).suffix().toLower();
            // A name without a known picture ending gets the one of the chosen filter: "report"
            // becomes "report.svg" under the SVG filter, and "report.v2" becomes "report.v2.png"
            // under the PNG one. "a.PNG" stays, as the suffix is compared in lower case. An empty
            // path must stay empty, because the caller reads it as cancelled.
            if (!path.isEmpty() && suffix != QLatin1String("png") && suffix != QLatin1String("svg"))
                path += filter == kSvgFilter ? QStringLiteral(".svg") : QStringLiteral(".png");
            return path;
        }};
}

TrendWindow::TrendWindow(const SettingsStore& store, std::shared_ptr<MessageBoxes> boxes,
                         TrendFileDialogs dialogs, ReadingHistory live, Clock now)
    : store_(store),
      guard_(std::move(boxes), this),
      dialogs_(std::move(dialogs)),
      now_(std::move(now)),
      live_(std::move(live)),
      loader_(new LogLoader(this)) {
    // Covers the readings handed over at construction; addReading() later passes just the index of
    // the newest one.
    cutLive(0);
    setObjectName(QStringLiteral("TrendWindow"));
    setWindowTitle(QStringLiteral("Pravolix Trend"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/trend.png")));
    setWindowFlag(Qt::Window);
    resize(760, 460);
    // Single shot, so the timer runs only after addReading() has started it and rests while no
    // readings arrive.
    liveRedraw_.setSingleShot(true);
    liveRedraw_.setInterval(kLiveRedrawMs);
    connect(&liveRedraw_, &QTimer::timeout, this, [this] { guard_.immediate([&] { redraw(); }); });
    connect(loader_, &LogLoader::progressed, this, &TrendWindow::showProgress);
    connect(loader_, &LogLoader::loaded, this,
            [this](const std::shared_ptr<OpenedLog>& loaded) { showLog(loaded); });
    // The message is thrown inside the guard so that a failed load is handled like an exception
    // from the other handlers. The loading controls are reset first, which makes opening another
    // log possible again.
    connect(loader_, &LogLoader::failed, this, [this](const QString& message) {
        showLoading(false);
        guard_.immediate([&] { throw std::runtime_error(message.toStdString()); });
    });
}

TrendWindow::~TrendWindow() = default;

// Creates the widgets once, at the first show; callers test `chart_` first, since a second call
// would build a second set.
void TrendWindow::build() {
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("tabsView"));
    chart_ = new TrendChart(tabs_);
    // No narrower than its legend: Qt cuts the names that do not fit.
    chart_->setMinimumWidth(chart_->wholeLegendWidth());
    cbLogAxis_ = new QCheckBox(QStringLiteral("&Logarithmic scale"), this);
    cbLogAxis_->setObjectName(QStringLiteral("cbLogAxis"));
    cbLogAxis_->setToolTip(
        QStringLiteral("A logarithmic scale cannot show 0 or negative readings: they are drawn "
                       "on its bottom edge, at 0.1 mm Hg"));
    btnOpenLog_ = button(this, "btnOpenLog", QStringLiteral("&Open log\u2026"));
    btnOpenHistory_ = button(this, "btnOpenHistory", QStringLiteral("Open &history\u2026"));
    btnOpenHistory_->setToolTip(
        QStringLiteral("A monitor's daily logs over a span of days, as one"));
    btnSavePicture_ = button(this, "btnSavePicture", QStringLiteral("&Save picture\u2026"));
    btnLive_ = button(this, "btnLive", QStringLiteral("&Back to live"));
    btnLive_->setEnabled(false);
    btnWholeHistory_ = button(this, "btnWholeHistory", QStringLiteral("&Whole history"));
    btnWholeHistory_->setToolTip(QStringLiteral("Show all of the readings again, not one run"));
    btnWholeHistory_->setVisible(false);
    runsView_ = new RunsView(tabs_);
    runsView_->onRunChosen([this](std::size_t run) { showRunAlone(run); });
    runsView_->onReference([this](std::optional<std::size_t> run) { markReference(run); });
    tabs_->addTab(chart_, QStringLiteral("&Time"));
    tabs_->addTab(runsView_, QStringLiteral("&Runs"));
    tabs_->setTabToolTip(1, QStringLiteral("Every pump-down laid over its baseline"));
    // Beside the tabs, so the row of buttons below stays narrow enough for
    // the window to fit beside the main window on a small screen.
    tabs_->setCornerWidget(cbLogAxis_, Qt::TopRightCorner);
    btnCancelLoad_ = button(this, "btnCancelLoad", QStringLiteral("&Cancel"));
    btnCancelLoad_->setToolTip(QStringLiteral("Stop opening the log; the view stays as it is"));
    pbLoading_ = new QProgressBar(this);
    pbLoading_->setObjectName(QStringLiteral("pbLoading"));
    pbLoading_->setRange(0, kProgressSteps);
    pbLoading_->setMaximumWidth(160);
    lbSource_ = new QLabel(this);
    lbSource_->setObjectName(QStringLiteral("lbSource"));
    // A long file name must not widen the window past the screen's edge.
    lbSource_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    // What the days of a history gave; as long as it needs, so it wraps.
    lbNotes_ = new QLabel(this);
    lbNotes_->setObjectName(QStringLiteral("lbNotes"));
    lbNotes_->setWordWrap(true);
    lbNotes_->setVisible(false);

    auto* bar = new QHBoxLayout;
    bar->addWidget(lbSource_, 1);
    bar->addWidget(pbLoading_);
    bar->addWidget(btnCancelLoad_);
    bar->addWidget(btnWholeHistory_);
    bar->addWidget(btnLive_);
    bar->addWidget(btnOpenLog_);
    bar->addWidget(btnOpenHistory_);
    bar->addWidget(btnSavePicture_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(tabs_, 1);
    layout->addWidget(lbNotes_);
    layout->addLayout(bar);

    // clicked, unlike toggled, is not emitted by setChecked(), so restoring the saved scale in
    // showBeside() causes no redraw.
    connect(cbLogAxis_, &QCheckBox::clicked, this, [this] { cbLogAxisClick(); });
    connect(btnOpenLog_, &QPushButton::clicked, this, [this] { btnOpenLogClick(); });
    connect(btnOpenHistory_, &QPushButton::clicked, this, [this] { btnOpenHistoryClick(); });
    connect(btnSavePicture_, &QPushButton::clicked, this, [this] { btnSavePictureClick(); });
    connect(btnLive_, &QPushButton::clicked, this, [this] { btnLiveClick(); });
    connect(btnCancelLoad_, &QPushButton::clicked, this, [this] { btnCancelLoadClick(); });
    connect(btnWholeHistory_, &QPushButton::clicked, this, [this] { btnWholeHistoryClick(); });
    // Connected after the tabs were added, because adding the first tab already emits
    // currentChanged.
    connect(tabs_, &QTabWidget::currentChanged, this,
            [this] { guard_.immediate([&] { drawRuns(); }); });
    // Takes the state from the loader, so the controls start out right whether or not a load is
    // running.
    showLoading(loader_->loading());
}

void TrendWindow::addReading(const TakenReading& reading, bool gapBefore) {
    live_.append(reading, gapBefore);
    cutLive(live_.size() - 1);
    // A running timer is not restarted, or a steady flow of readings would put the redraw off
    // forever. Readings at 0, 100 and 200 ms thus share one redraw at about 250 ms. Hidden windows
    // need none, since showEvent() redraws in full.
    if (shown_ == &live_ && isVisible() && !liveRedraw_.isActive()) liveRedraw_.start();
}

void TrendWindow::setWarningLevel(std::uint16_t level) {
    const bool changed = level != warningLevel_;
    warningLevel_ = level;
    // The live runs are measured against the new level; a log's keep the
    // level it was read with.
    if (changed) restartLiveCutter();
    if (isVisible()) redraw();
}

void TrendWindow::showBeside(const QWidget* mainWindow) {
    guard_.immediate([&] {
        // Settings and placement apply to the first call only; later calls leave the window where
        // the user put it. The flag is set before loading, so settings that fail to load are not
        // tried again.
        if (!settingsLoaded_) {
            settingsLoaded_ = true;
            const TrendSettings settings = store_.loadTrend();
            // Must come before the check box is set and before placeBeside(), whose minimum size
            // depends on the finished layout.
            if (!chart_) build();
            cbLogAxis_->setChecked(settings.LogAxis);
            if (settings.Geometry.empty() || !restoreGeometry(QByteArray::fromBase64(
                                                 QByteArray::fromStdString(settings.Geometry))))
                placeBeside(mainWindow);
        }
    });
    show();
    raise();
    activateWindow();
}

// Picks a side of the main window, shrinks this window to the room there and moves it. With the
// main window at 100,100 sized 600 x 500 on a 1366 x 728 screen, the right side starts at 708 and
// is 658 wide. Less the frame that leaves 646, so a window of 760 x 460 becomes 646 x 460 and goes
// to 708,100, provided its minimum size is smaller.
void TrendWindow::placeBeside(const QWidget* mainWindow) {
    // Room for the window manager's frame, not known before the first show.
    constexpr int kFrame = 12;
    constexpr int kTitleBar = 40;
    constexpr int kSpacing = 8;
    constexpr int kNarrowest = 420;
    const QRect main = mainWindow->frameGeometry();
    const QRect screen = mainWindow->screen()->availableGeometry();
    const QSize least(std::max(kNarrowest, minimumSizeHint().width()),
                      std::max(minimumSizeHint().height(), 200));
    // Right of the main window, else left, below or above it: never over
    // it. Where none has room even for the smallest Trend window, the side
    // with most room takes it, and it may reach past the screen's edge.
    const QRect sides[] = {
        QRect(QPoint(main.right() + 1 + kSpacing, screen.top()), screen.bottomRight()),
        QRect(screen.topLeft(), QPoint(main.left() - 1 - kSpacing, screen.bottom())),
        QRect(QPoint(screen.left(), main.bottom() + 1 + kSpacing), screen.bottomRight()),
        QRect(screen.topLeft(), QPoint(screen.right(), main.top() - 1 - kSpacing))};
    const auto roomIn = [&](const QRect& side) {
        return QSize(side.width() - kFrame, side.height() - kTitleBar);
    };
    const QRect* chosen = nullptr;
    for (const QRect& side : sides)
        if (roomIn(side).width() >= least.width() && roomIn(side).height() >= least.height()) {
            chosen = &side;
            break;
        }
    if (!chosen)
        chosen = &*std::max_element(std::begin(sides), std::end(sides), [&](auto& a, auto& b) {
            // A side beyond the screen's edge can have a negative width or height. Counting it as
            // 0 keeps two negative values from multiplying into a large area.
            return std::max(0, a.width()) * std::max(0, a.height()) <
                   std::max(0, b.width()) * std::max(0, b.height());
        });
    const QSize room = roomIn(*chosen);
    // Shrinks to the room but never grows past the present size, unless that is below the minimum.
    resize(std::max(least.width(), std::min(room.width(), width())),
           std::max(least.height(), std::min(room.height(), height())));
    const int index = static_cast<int>(chosen - sides);
    const bool beside = index < 2;
    // Level with the main window where the side allows, else pushed in.
    const int alongX = std::clamp(main.left(), chosen->left(),
                                  std::max(chosen->left(), chosen->right() + 1 - width() - kFrame));
    const int alongY =
        std::clamp(main.top(), chosen->top(),
                   std::max(chosen->top(), chosen->bottom() + 1 - height() - kTitleBar));
    const int x = index == 0   ? chosen->left()
                  : index == 1 ? chosen->right() + 1 - width() - kFrame
                               : alongX;
    const int y = index == 3 ? chosen->bottom() + 1 - height() - kTitleBar
                  : beside   ? alongY
                             : chosen->top();
    move(x, y);
}

void TrendWindow::showEvent(QShowEvent* event) {
    // Covers a window shown without showBeside(), which would otherwise have no widgets yet.
    if (!chart_) build();
    QWidget::showEvent(event);
    guard_.immediate([&] { redraw(); });
}

void TrendWindow::closeEvent(QCloseEvent* event) {
    // A pending redraw is not needed any more, as the next show draws everything anew.
    liveRedraw_.stop();
    guard_.immediate([&] {
        store_.storeTrend({saveGeometry().toBase64().toStdString(), cbLogAxis_->isChecked()});
    });
    event->accept();
}

void TrendWindow::redraw() {
    if (!chart_) return;
    const bool live = shown_ == &live_;
    chart_->chart()->setTitle(trendTitle(live ? deviceSerial_ : shownSerial_, *shown_,
                                         live ? QStringLiteral("live") : shownName_));
    // The title is laid out now, not in the event loop, so a picture saved
    // next shows it and the columns fit the plot area it leaves.
    chart_->chart()->layout()->activate();
    chart_->draw(*shown_, warningLevel_, cbLogAxis_->isChecked());
    const QString source = live ? QStringLiteral("This run") : shownName_;
    QString text = source + QStringLiteral(": %1 readings").arg(shown_->size());
    if (const auto span = chart_->span())
        text += QStringLiteral("; the run of %1").arg(runStartText(span->first));
    if (!live && shownCutLine_ > 0)
        text += QStringLiteral("; line %1 cut short, not shown").arg(shownCutLine_);
    lbSource_->setText(text);
    // The notes of a closed log stay in `shownNotes_`, so the live view has to leave them out
    // here.
    const QStringList notes = live ? QStringList() : shownNotes_;
    lbNotes_->setText(notes.join(QStringLiteral("; ")));
    lbNotes_->setVisible(!notes.isEmpty());
}

void TrendWindow::cbLogAxisClick() {
    guard_.immediate([&] { redraw(); });
}

void TrendWindow::btnOpenLogClick() {
    guard_.immediate([&] {
        const QString path = dialogs_.chooseLog(this, logFolder_);
        if (path.isEmpty()) return;
        // Kept apart from `shownName_` until showLog(), so a cancelled or failed load does not
        // rename the history still shown. showLoading() uses it for the tooltip, so it is set
        // first.
        loadingName_ = QFileInfo(path).fileName();
        loader_->start(path, warningLevel_);
        showLoading(true);
    });
}

bool TrendWindow::loadingLog() const { return loader_->loading(); }

void TrendWindow::showLoading(bool loading) {
    if (!chart_) return;
    pbLoading_->setVisible(loading);
    btnCancelLoad_->setVisible(loading);
    // With both open buttons off, no second load can be started from them during the first.
    btnOpenLog_->setEnabled(!loading);
    btnOpenHistory_->setEnabled(!loading);
    if (loading) {
        // Busy until the first progress tells how far it got.
        pbLoading_->setRange(0, 0);
        pbLoading_->setToolTip(QStringLiteral("Opening %1").arg(loadingName_));
    }
}

void TrendWindow::showProgress(qint64 bytesRead, qint64 size) {
    // A size of 0 would divide by zero below, so such progress leaves the bar busy.
    if (!chart_ || size <= 0) return;
    pbLoading_->setRange(0, kProgressSteps);
    // Multiplies before dividing to keep the fraction: 500 of 2000 bytes gives 250 of 1000 steps.
    // The min holds the value at the top if more is read than the size given.
    pbLoading_->setValue(static_cast<int>(std::min(bytesRead, size) * kProgressSteps / size));
}

void TrendWindow::showLog(const std::shared_ptr<OpenedLog>& loaded) {
    showLoading(false);
    // Moves the contents out of the shared object, so other holders of `loaded` must not count on
    // its history or runs afterwards.
    log_ = std::move(loaded->log.history);
    logRuns_ = std::move(loaded->runs);
    shownSerial_ = QString::fromLatin1(loaded->log.serial);
    shown_ = &log_;
    shownName_ = loadingName_;
    shownCutLine_ = loaded->log.cutLine;
    shownNotes_ = dayNoteTexts(loaded->days);
    btnLive_->setEnabled(true);
    // A span holds positions in the history shown before, which mean nothing in this one. The
    // button that lifts the span goes with it.
    chart_->setSpan({});
    btnWholeHistory_->setVisible(false);
    guard_.immediate([&] {
        redraw();
        drawRuns();
    });
}

void TrendWindow::btnCancelLoadClick() {
    // `shown_` and its texts were not touched by the load, so only the loading controls need
    // resetting.
    loader_->cancel();
    showLoading(false);
}
void TrendWindow::btnLiveClick() {
    guard_.immediate([&] {
        // Switched before the log is cleared, so `shown_` does not point at an emptied history.
        // The chart still refers to `log_` until redraw() hands it the live one, so nothing should
        // draw in between. Readings taken meanwhile are already in `live_`.
        shown_ = &live_;
        log_.clear();
        logRuns_ = {};
        btnLive_->setEnabled(false);
        chart_->setSpan({});
        btnWholeHistory_->setVisible(false);
        redraw();
        drawRuns();
    });
}

void TrendWindow::btnSavePictureClick() {
    guard_.immediate([&] {
        // The serial must belong to the history shown, since it goes into the suggested file name.
        const QString serial = shown_ == &live_ ? deviceSerial_ : shownSerial_;
        const QString suggested =
            QDir(logFolder_).filePath(pictureFileName(serial, now_(), QStringLiteral("png")));
        const QString path = dialogs_.choosePicture(this, suggested);
        if (path.isEmpty()) return;
        // Saves the chart of the tab in front, so the picture matches what the user sees.
        if (runsViewShown())
            saveTrendPicture(*runsView_->chart(), path);
        else
            saveTrendPicture(*chart_, path);
    });
}

}  // namespace pravolix
