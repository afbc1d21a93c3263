#include "MainForm.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <exception>

#include "AppConstants.h"
#include "ClickableLabel.h"
#include "ListBox.h"
#include "ProgramEnd.h"
#include "ServiceSocketPath.h"
#include "WindowPlacement.h"

namespace pravolix {
namespace {

// A monitoring thread stuck in a device call does not hold the close longer.

std::vector<QRect> screenAreas() {
    std::vector<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) areas.push_back(screen->geometry());
    return areas;
}

}  // namespace

TMainForm::TMainForm(MainFormEnvironment environment)
    : env_(std::move(environment)),
      c_(buildMainFormControls(this)),
      store_(env_.iniPath),
      control_(std::make_unique<SessionControl>(env_)),
      guard_(env_.boxes, this, env_.now, [this] { paintStatus(); }) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Pravolix"));
    // The task bar names the program; the caption names the window.
    setWindowIconText(QString::fromLatin1(kProgramTitle));
    setWindowIcon(programIcon());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(534, 167);
    trend_ = std::make_unique<TrendLauncher>(env_.makeTrendPart, settings_, store_, env_.boxes);
    trend_->setLogFolder(env_.logDirectory);
    if (env_.makeWarningSender) control_->setWarningSender(env_.makeWarningSender(store_));
    statusText_ = c_.sb1->currentMessage();
    plantNetwork_ = std::make_unique<PlantNetworkLink>(
        env_.makeMqttPart, *control_, store_, c_.sb1,
        [this](const QString& notice) { showErrorLater(notice); });
    wireHandlers();
    wireSession();
    FormCreate();
    // Beside a station service the window looks through it; the window's
    // own settings may name its socket, else the service's do.
    service_ = std::make_unique<ServiceHold>(
        serviceSocketPath({env_.iniPath, kDefaultConfigPath}), this);
    wireService();
}

// The session ends first, on its own thread: what hangs on it (the plant
// network's last send) still finds the parts it uses.
TMainForm::~TMainForm() { control_.reset(); }

void TMainForm::guarded(const std::function<void()>& handler) { guard_.deferred(handler); }

void TMainForm::showErrorLater(const QString& message) { guard_.later(message); }

void TMainForm::showStatus(const QString& text) {
    statusText_ = text;
    paintStatus();
}

void TMainForm::paintStatus() {
    const QString count = guard_.countText();
    const QString whole = count.isEmpty() ? statusText_ : statusText_ + QStringLiteral(" | ") + count;
    c_.sb1->showMessage(whole);
    // A long text (a log's path, a failure) runs past the window's edge.
    c_.sb1->setToolTip(whole);
}

void TMainForm::wireHandlers() {
    auto click = [this](auto* button, void (TMainForm::*handler)()) {
        connect(button, &std::remove_pointer_t<decltype(button)>::clicked, this,
                [this, handler] { (this->*handler)(); });
    };
    click(c_.BitBtn1, &TMainForm::BitBtn1Click);
    click(c_.btnConfig, &TMainForm::btnConfigClick);
    click(c_.btnAbout, &TMainForm::btnAboutClick);
    click(c_.SpeedButton2, &TMainForm::SpeedButton2Click);
    click(c_.sb5, &TMainForm::sb5Click);
    click(c_.sb6, &TMainForm::sb6Click);
    click(c_.btnSaveAll, &TMainForm::btnSaveAllClick);
    click(c_.btnMailServer, &TMainForm::btnMailServerClick);
    click(c_.btnPlantNetwork, &TMainForm::btnPlantNetworkClick);
    for (QToolButton* trend :
         {c_.btnTrend, c_.btnTrendConnect, c_.btnTrendAbout, c_.btnTrendConfig})
        click(trend, &TMainForm::btnTrendClick);
    // Enter in a configuration field saves, as a form's default button would.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
        new QShortcut(
            QKeySequence(key), c_.tsCal, this, [this] { btnSaveAllClick(); },
            Qt::WidgetWithChildrenShortcut);
    c_.Label3->setOnClick([this] { Label3Click(); });
    c_.Image1->setOnClick([this] { Image1Click(); });
    c_.lb1->setMouseDown([this] { lb1MouseDown(); });
    c_.lb2->setMouseDown([this] { lb2MouseDown(); });
    c_.lb1->setKeyEnter([this] { lbKeyEnter(); });
    c_.lb2->setKeyEnter([this] { lbKeyEnter(); });
    // Releases, blank areas and keys change a selection too, after any mouse-down.
    connect(c_.lb1, &QListWidget::itemSelectionChanged, this,
            [this] { keepListsInStep(c_.lb1, c_.lb2); });
    connect(c_.lb2, &QListWidget::itemSelectionChanged, this,
            [this] { keepListsInStep(c_.lb2, c_.lb1); });
}

void TMainForm::FormCreate() {
    guarded([&] {
        store_.load(settings_,
                    [&](std::uint32_t interval) { control_->setRequestInterval(interval); });
        c_.pc1->setCurrentIndex(kAboutPage);
    });
    // Also what was read before a bad key raised.
    control_->settingsSaved(settings_);
    guarded([&] { control_->setRunsSetup({store_.loadRuns(), store_.loadReferences()}); });
}

void TMainForm::setVisible(bool visible) {
    // Before the window exists, so that its placement counts the frame in.
    if (visible && !shown_) {
        shown_ = true;
        FormShow();
    }
    QWidget::setVisible(visible);
}

void TMainForm::FormShow() {
    guarded([&] {
        const pravolix::Settings& settings = settings_;
        // Not yet created, the window takes this as its outer edge, frame
        // included, which is what the close stores.
        move(windowPlacement({settings.MFLeft, settings.MFTop}, size(), screenAreas()));
        c_.lbVersion->setText(QStringLiteral("Version: ") + QString::fromLatin1(AppVersion));
        c_.edDelay->setText(QString::number(settings.Delay));
        c_.edWLevel->setText(QString::number(settings.WLevel));
        c_.cb1->setChecked(settings.UseEM);
        c_.edEMName->setText(QString::fromLatin1(settings.EMName));
        c_.edEMAddress->setText(QString::fromLatin1(settings.EMAdd));
        paintWarningLevel();
        // The first thing to do is to connect.
        c_.BitBtn1->setFocus(Qt::OtherFocusReason);
        // A single monitor is connected once the list is in.
        connectWhenOne_ = true;
        ListMonitors();
    });
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (closing_ == Closing::Done) {
        event->accept();
        return;
    }
    // The window goes once the session has closed.
    event->ignore();
    FormClose();
}

void TMainForm::FormClose() {
    if (closing_ != Closing::No) return;
    closing_ = Closing::Asked;
    control_->close();
    // Within the stop limit, which the session's thread shares after it.
    QTimer::singleShot(ProgramEnd::left(), this, [this] { finishClose(); });
}

void TMainForm::finishClose() {
    if (closing_ != Closing::Asked) return;
    closing_ = Closing::Done;
    // Every step runs even when one before it failed.
    guarded([&] { store_.storeWindowPosition(pos().y(), pos().x()); });
    guarded([&] { trend_->closeWindow(); });
    // The session's timers are off and its errors are in, so the boxes of
    // the close can be shown before the window goes; queued, they would be
    // lost with the ending event loop. Boxes that stood when the close came
    // go with the window.
    guard_.close();
    close();
}

void TMainForm::btnConfigClick() {
    guarded([&] { c_.pc1->setCurrentIndex(kConfigPage); });
}

void TMainForm::btnAboutClick() {
    guarded([&] { c_.pc1->setCurrentIndex(kAboutPage); });
}

void TMainForm::Label3Click() {
    guarded([&] {
        if (env_.openUrl) env_.openUrl(QUrl(QString::fromLatin1(kMakerUrl)));
    });
}

void TMainForm::Image1Click() { Label3Click(); }

void TMainForm::SpeedButton2Click() {
    guarded([&] { ListMonitors(); });
}

void TMainForm::lb1MouseDown() {
    guarded([&] { keepListsInStep(c_.lb1, c_.lb2); });
}

void TMainForm::lb2MouseDown() {
    guarded([&] { keepListsInStep(c_.lb2, c_.lb1); });
}

void TMainForm::lbKeyEnter() {
    // The lists keep one selection, so either list's Enter connects that monitor.
    guarded([&] {
        if (shownState() == MonitorState::NotConnected && c_.lb1->selectedRow() >= 0)
            BitBtn1Click();
    });
}

void TMainForm::keepListsInStep(const ListBox* from, ListBox* to) {
    if (to->selectedRow() != from->selectedRow()) to->selectRow(from->selectedRow());
}

void TMainForm::ListMonitors() { control_->listMonitors(); }

void TMainForm::paintMonitors(const std::vector<MonitorEntry>& monitors) {
    local_ = monitors;
    localListed_ = true;
    paintLists();
    connectWhenOne();
}

void TMainForm::connectWhenOne() {
    // Where a service's socket is found, its stations are waited for too;
    // a busy service owns the monitors all the same, so the start waits for
    // a place there rather than open one itself.
    if (!connectWhenOne_ || !localListed_ || !service_->reach()) return;
    if (*service_->reach() == ServiceHold::Reach::Busy) return;
    connectWhenOne_ = false;
    if (c_.lb1->count() != 1) return;
    guarded([&] {
        c_.lb1->selectRow(0);
        c_.lb2->selectRow(0);
        USBConnect();
    });
}

void TMainForm::btnTrendClick() {
    guarded([&] { trend_->showBeside(this); });
}

void TMainForm::btnMailServerClick() {
    guarded([&] {
        // Values, as the warning e-mail takes them.
        if (env_.editMailServer)
            env_.editMailServer(
                this, {settings_.EMName, settings_.EMAdd, control_->deviceSerial().toStdString()},
                store_, env_.boxes);
    });
}

void TMainForm::btnPlantNetworkClick() {
    guarded([&] { plantNetwork_->edit(this); });
}

}  // namespace pravolix
