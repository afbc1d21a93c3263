/*
 * Builds the window and runs its life from construction to close. The constructor wires the
 * controls and calls FormCreate, which loads the settings; the first show event calls FormShow,
 * which fills the fields from them and connects at once when exactly one monitor is listed; the
 * close event calls FormClose. Handlers do their work inside guarded, so an error ends that
 * handler and appears in a box. ListMonitors has no guard of its own and relies on its callers for
 * one.
 */
#include "MainForm.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolButton>
#include <exception>

#include "AppConstants.h"
#include "ClickableLabel.h"
#include "ListBox.h"

namespace pravolix {
namespace {

// Used when no mail sender was given: the warning has nowhere to go.
class NoWarningSender : public WarningSender {
public:
    // Raises instead of dropping the text, so a warning that cannot be mailed is still noticed.
    void SendEmail(const std::string&) override {
        throw std::runtime_error("The warning e-mail is not available in this build");
    }
};

}  // namespace

TMainForm::TMainForm(MainFormEnvironment environment)
    : env_(std::move(environment)),
      c_(buildMainFormControls(this)),
      store_(env_.iniPath),
      unit_(env_.d2xx),
      port_(unit_, env_.sleep),
      receiver_(port_),
      Timer1("Timer1", [this] { Timer1Timer(); }),
      Timer2("Timer2", [this] { Timer2Timer(); }) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Pravolix"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/chip.svg")));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(534, 167);
    // Timer2 gets its fixed period here; Timer1's comes from the stored settings, through the
    // callback FormCreate hands to store_.load.
    Timer2.setPeriod(100);
    // Runs before FormCreate has loaded anything: a factory sees default settings and an empty
    // serial at this point, not the values the run will use.
    sender_ = env_.makeWarningSender ? env_.makeWarningSender(Settings, store_, DeviceSerial)
                                     : std::make_unique<NoWarningSender>();
    wireHandlers();
    FormCreate();
}

// Does not call FormClose: the window position is stored only when a close event arrives.
TMainForm::~TMainForm() = default;

// Catches std::exception and what derives from it; anything else passes through. The message is
// read as UTF-8, and env_.boxes is used unchecked, so it must not be null.
void TMainForm::guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        env_.boxes->showError(QString::fromUtf8(error.what()), this);
    }
}

void TMainForm::wireHandlers() {
    // Generic over the button type because the controls mix push buttons and tool buttons; each
    // has its own clicked signal, whose checked argument is dropped.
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
    c_.Label3->setOnClick([this] { Label3Click(); });
    c_.Image1->setOnClick([this] { Image1Click(); });
    c_.lb1->setMouseDown([this] { lb1MouseDown(); });
    c_.lb2->setMouseDown([this] { lb2MouseDown(); });
}

void TMainForm::FormCreate() {
    guarded([&] {
        MonitorState = 0;
        evaluator_ = ReadingEvaluator();
        store_.load(Settings, [&](std::uint32_t interval) { Timer1.setPeriod(interval); });
        c_.pc1->setCurrentIndex(kAboutPage);
    });
}

void TMainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt sends a show event each time the window is shown again. Without this check a later one
    // would move the window back, overwrite typed fields and list the monitors anew.
    if (shown_) return;
    shown_ = true;
    FormShow();
}

void TMainForm::FormShow() {
    guarded([&] {
        move(Settings.MFLeft, Settings.MFTop);
        c_.lbVersion->setText(QStringLiteral("Version: ") + QString::fromLatin1(AppVersion));
        c_.edDelay->setText(QString::number(Settings.Delay));
        c_.edWLevel->setText(QString::number(Settings.WLevel));
        c_.cb1->setChecked(Settings.UseEM);
        c_.edEMName->setText(QString::fromLatin1(Settings.EMName));
        c_.edEMAddress->setText(QString::fromLatin1(Settings.EMAdd));
        ListMonitors();
        // With one monitor there is nothing to choose. Both lists get the selection, because
        // USBConnect reads the serial from lb2 while BitBtn1Click checks lb1.
        if (c_.lb1->count() == 1) {
            c_.lb1->selectRow(0);
            c_.lb2->selectRow(0);
            USBConnect();
        }
    });
}

void TMainForm::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}

void TMainForm::FormClose() {
    // Every step runs even when one before it failed.
    guarded([&] {
        // The timers stop before the port closes, so no tick uses the port while the later steps,
        // or an error box, are running.
        Timer2.setEnabled(false);
        Timer1.setEnabled(false);
    });
    guarded([&] { port_.CloseMonitor(); });
    guarded([&] {
        if (logging()) log_.close();
    });
    // The vertical position goes first, then the horizontal one.
    guarded([&] { store_.storeWindowPosition(pos().y(), pos().x()); });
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
    // Both lists are filled row for row from the same entries, so one row number means the same
    // monitor in each.
    guarded([&] { c_.lb2->selectRow(c_.lb1->selectedRow()); });
}

void TMainForm::lb2MouseDown() {
    guarded([&] { c_.lb1->selectRow(c_.lb2->selectedRow()); });
}

void TMainForm::ListMonitors() {
    // Cleared before the port is asked: if the listing raises, both lists stay empty rather than
    // showing old entries.
    c_.lb1->clear();
    c_.lb2->clear();
    for (const auto& monitor : port_.ListMonitors()) {
        c_.lb1->addRow(QString::fromLatin1(monitor.description));
        c_.lb2->addRow(QString::fromLatin1(monitor.serial));
    }
}

void TMainForm::btnMailServerClick() {
    guarded([&] {
        if (env_.editMailServer) env_.editMailServer(this, Settings, store_, DeviceSerial);
    });
}

}  // namespace pravolix
