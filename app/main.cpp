#include <QApplication>
#include <QDir>

#include "AppConstants.h"
#include "FontConfigWarmUp.h"
#include "KernelSerialDriver.h"
#include "MainForm.h"
#include "MailPartLoader.h"
#include "ProgramEnvironment.h"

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

    MailPartLoader mail(MailPartLoader::fromModule(
        QDir(QApplication::applicationDirPath()).filePath(QStringLiteral(PRAVOLIX_MAIL_PART_FILE))));
    d2xx::KernelSerialDriver kernelDriver("/dev", "/sys");
    fontConfig.finish();
    TMainForm MainForm(
        programEnvironment(mail, kernelDriver.functions(), kSettingsBesideExecutable));
    MainForm.show();
    readPasswordAfterShow(MainForm, mail);
    return QApplication::exec();
}
