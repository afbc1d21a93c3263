#include <QApplication>
#include <QDir>
#include <QEvent>
#include <csignal>
#include <utility>

#include "AppConstants.h"
#include "FontConfigWarmUp.h"
#include "KernelSerialDriver.h"
#include "MailPartLoader.h"
#include "MainForm.h"
#include "PlantNetworkLink.h"
#include "ProgramEnd.h"
#include "ProgramEnvironment.h"
#include "SessionBusCheck.h"
#include "SignalPipe.h"
#include "StatusNotices.h"

#if defined(PRAVOLIX_SYSTEM_INSTALL)
constexpr bool kSettingsBesideExecutable = false;
#else
constexpr bool kSettingsBesideExecutable = true;
#endif

namespace {

using namespace pravolix;

// The window's first close starts the stop clock: the wait for the session's
// close and the waits for the threads after it share the one stop limit.
class EndOnClose : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close) ProgramEnd::begin();
        return false;
    }
};

// The window and all it holds, made and ended here: every thread the end has
// to let go is let go before this returns.
int runWindow(FontConfigWarmUp& fontConfig) {
    // Asked while the rest gets ready; answered before the first control.
    SessionBusCheck sessionBus;

    const QDir folder(QApplication::applicationDirPath());
    MailPartLoader mail(
        MailPartLoader::fromModule(folder.filePath(QStringLiteral(PRAVOLIX_MAIL_PART_FILE))));
    d2xx::KernelSerialDriver kernelDriver("/dev", "/sys");
    fontConfig.finish();
    MainFormEnvironment environment =
        programEnvironment(mail, folder.filePath(QStringLiteral(PRAVOLIX_TREND_PART_FILE)),
                           &kernelDriver, kSettingsBesideExecutable);
    environment.makeMqttPart =
        PlantNetworkLink::fromModule(folder.filePath(QStringLiteral(PRAVOLIX_MQTT_PART_FILE)));
    const bool busSilent = sessionBus.silent();
    if (busSilent) SessionBusCheck::leaveSilentBusAlone();
    TMainForm MainForm(std::move(environment));
    EndOnClose endOnClose;
    MainForm.installEventFilter(&endOnClose);
    if (busSilent) SessionBusCheck::postNotice(*MainForm.controls().sbNotice);
    // SIGTERM and SIGHUP, which a desktop session sends its programs as it
    // ends, close the window as its close button does; a second one while
    // the close runs asks for nothing new.
    bool closing = false;
    SignalPipe sessionEnd([&MainForm, &closing](int) {
        if (std::exchange(closing, true)) return;
        MainForm.close();
    });
    sessionEnd.watch({SIGTERM, SIGHUP});
    MainForm.show();
    readPasswordAfterShow(MainForm, mail);
    const int status = QApplication::exec();
    ProgramEnd::begin();
    MainForm.removeEventFilter(&endOnClose);
    return status;
}

}  // namespace

int main(int argc, char* argv[]) {
    FontConfigWarmUp fontConfig;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kProgramTitle));
    const int status = runWindow(fontConfig);
    // A thread let go at the close (an e-mail or broker link that did not
    // end, a log on a source that never answers) must not wake inside Qt
    // after its globals are gone.
    return ProgramEnd::exitNow(status);
}
