#include "TrendWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "DataLogReader.h"
#include "TrendChart.h"
#include "TrendPicture.h"

namespace pravolix {
namespace {

constexpr int kLiveRedrawMs = 250;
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
        [](QWidget* parent) {
            return QFileDialog::getOpenFileName(
                parent, QStringLiteral("Open log"), QString(),
                QStringLiteral("Pravolix data logs (PRAVOLIX_*.txt);;All files (*)"));
        },
        [](QWidget* parent) {
            QString filter = kPngFilter;
            QString path = QFileDialog::getSaveFileName(
                parent, QStringLiteral("Save picture"), QStringLiteral("trend.png"),
                kPngFilter + QStringLiteral(";;") + kSvgFilter, &filter);
            const QString suffix = QFileInfo(path).suffix().toLower();
            if (!path.isEmpty() && suffix != QLatin1String("png") && suffix != QLatin1String("svg"))
                path += filter == kSvgFilter ? QStringLiteral(".svg") : QStringLiteral(".png");
            return path;
        }};
}

TrendWindow::TrendWindow(const SettingsStore& store, std::shared_ptr<MessageBoxes> boxes,
                         TrendFileDialogs dialogs, ReadingHistory live)
    : store_(store),
      guard_(std::move(boxes), this),
      dialogs_(std::move(dialogs)),
      live_(std::move(live)) {
    setObjectName(QStringLiteral("TrendWindow"));
    setWindowTitle(QStringLiteral("Pravolix Trend"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/trend.png")));
    setWindowFlag(Qt::Window);
    resize(760, 460);
    liveRedraw_.setSingleShot(true);
    liveRedraw_.setInterval(kLiveRedrawMs);
    connect(&liveRedraw_, &QTimer::timeout, this, [this] { guard_.immediate([&] { redraw(); }); });
}

TrendWindow::~TrendWindow() = default;

void TrendWindow::build() {
    chart_ = new TrendChart(this);
    cbLogAxis_ = new QCheckBox(QStringLiteral("&Logarithmic scale"), this);
    cbLogAxis_->setObjectName(QStringLiteral("cbLogAxis"));
    cbLogAxis_->setToolTip(
        QStringLiteral("A logarithmic scale cannot show 0 or negative readings: they are drawn "
                       "on its bottom edge, at 0.1 mm Hg"));
    btnOpenLog_ = button(this, "btnOpenLog", QStringLiteral("&Open log\u2026"));
    btnSavePicture_ = button(this, "btnSavePicture", QStringLiteral("&Save picture\u2026"));
    btnLive_ = button(this, "btnLive", QStringLiteral("&Back to live"));
    btnLive_->setEnabled(false);
    lbSource_ = new QLabel(this);
    lbSource_->setObjectName(QStringLiteral("lbSource"));
    // A long file name must not widen the window past the screen's edge.
    lbSource_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* bar = new QHBoxLayout;
    bar->addWidget(cbLogAxis_);
    bar->addWidget(lbSource_, 1);
    bar->addWidget(btnLive_);
    bar->addWidget(btnOpenLog_);
    bar->addWidget(btnSavePicture_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(chart_, 1);
    layout->addLayout(bar);

    connect(cbLogAxis_, &QCheckBox::clicked, this, [this] { cbLogAxisClick(); });
    connect(btnOpenLog_, &QPushButton::clicked, this, [this] { btnOpenLogClick(); });
    connect(btnSavePicture_, &QPushButton::clicked, this, [this] { btnSavePictureClick(); });
    connect(btnLive_, &QPushButton::clicked, this, [this] { btnLiveClick(); });
}

void TrendWindow::addReading(const TakenReading& reading) {
    live_.append(reading);
    if (shown_ == &live_ && isVisible() && !liveRedraw_.isActive()) liveRedraw_.start();
}

void TrendWindow::setWarningLevel(std::uint16_t level) {
    warningLevel_ = level;
    if (isVisible()) redraw();
}

void TrendWindow::showBeside(const QWidget* mainWindow) {
    guard_.immediate([&] {
        if (!settingsLoaded_) {
            settingsLoaded_ = true;
            const TrendSettings settings = store_.loadTrend();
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

void TrendWindow::placeBeside(const QWidget* mainWindow) {
    // Room for the window manager's frame, not known before the first show.
    constexpr int kFrame = 12;
    constexpr int kTitleBar = 40;
    constexpr int kNarrowest = 420;
    const QRect main = mainWindow->frameGeometry();
    const QRect screen = mainWindow->screen()->availableGeometry();
    const int left = main.right() + 1 + 8;
    const int room = screen.right() + 1 - left - kFrame;
    resize(std::max({kNarrowest, minimumSizeHint().width(), std::min(room, width())}),
           std::min(height(), screen.height() - kTitleBar));
    // Right of the main window; where even the narrowest does not fit, moved
    // left as far as needed to stay on the screen.
    const int top = std::min(main.top(), screen.bottom() + 1 - height() - kTitleBar);
    move(std::max(std::min(left, screen.right() + 1 - width() - kFrame), screen.left()),
         std::max(top, screen.top()));
}

void TrendWindow::showEvent(QShowEvent* event) {
    if (!chart_) build();
    QWidget::showEvent(event);
    guard_.immediate([&] { redraw(); });
}

void TrendWindow::closeEvent(QCloseEvent* event) {
    liveRedraw_.stop();
    guard_.immediate([&] {
        store_.storeTrend({saveGeometry().toBase64().toStdString(), cbLogAxis_->isChecked()});
    });
    event->accept();
}

void TrendWindow::redraw() {
    if (!chart_) return;
    chart_->draw(*shown_, warningLevel_, cbLogAxis_->isChecked());
    const QString source = shown_ == &live_ ? QStringLiteral("This run") : shownName_;
    lbSource_->setText(source + QStringLiteral(": %1 readings").arg(shown_->size()));
}

void TrendWindow::cbLogAxisClick() {
    guard_.immediate([&] { redraw(); });
}

void TrendWindow::btnOpenLogClick() {
    guard_.immediate([&] {
        const QString path = dialogs_.chooseLog(this);
        if (!path.isEmpty()) openLog(path);
    });
}

void TrendWindow::openLog(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot open " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    const QString name = QFileInfo(path).fileName();
    try {
        log_ = readDataLog(std::string_view(bytes.constData(), bytes.size()), warningLevel_);
    } catch (const NotADataLog& error) {
        throw std::runtime_error(name.toStdString() +
                                 " is not a Pravolix data log: " + error.what());
    }
    shown_ = &log_;
    shownName_ = name;
    btnLive_->setEnabled(true);
    redraw();
}

void TrendWindow::btnLiveClick() {
    guard_.immediate([&] {
        shown_ = &live_;
        log_.clear();
        btnLive_->setEnabled(false);
        redraw();
    });
}

void TrendWindow::btnSavePictureClick() {
    guard_.immediate([&] {
        const QString path = dialogs_.choosePicture(this);
        if (!path.isEmpty()) saveTrendPicture(*chart_, path);
    });
}

}  // namespace pravolix
