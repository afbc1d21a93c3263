#include <QApplication>
#include <QDir>

#include "AppConstants.h"
#include "FontConfigWarmUp.h"
#include "KernelSerialDriver.h"
#include "MailPartLoader.h"
#include "MainForm.h"
#include "PlantNetworkLink.h"
#include "ProgramEnvironment.h"
#include "SessionBusCheck.h"
#include "SessionEndSignals.h"
#include "StatusNotices.h"

#if defined(PRAVOLIX_SYSTEM_INSTALL)
constexpr bool kSettingsBesideExecutable = false;
#else
constexpr bool kSettingsBesideExecutable = true;
#endif

int main(int argc, char* argv[]) {
    using namespace pravolix;
    FontConfigWarmUp fontConfig;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kProgramTitle));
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
    if (busSilent) SessionBusCheck::postNotice(*MainForm.controls().sbNotice);
    // The session's end closes the window as its close button does.
    const SessionEndSignals sessionEnd([&MainForm] { MainForm.close(); });
    MainForm.show();
    readPasswordAfterShow(MainForm, mail);
    return QApplication::exec();
}
