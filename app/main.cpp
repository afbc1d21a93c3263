#include <QApplication>

#include "AppConstants.h"
#include "FontConfigWarmUp.h"
#include "KernelSerialDriver.h"
#include "MainForm.h"
#include "PasswordStore.h"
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

    mail::PasswordStore passwords;
    d2xx::KernelSerialDriver kernelDriver("/dev", "/sys");
    fontConfig.finish();
    TMainForm MainForm(
        programEnvironment(passwords, kernelDriver.functions(), kSettingsBesideExecutable));
    MainForm.show();
    readPasswordAfterShow(MainForm, passwords);
    return QApplication::exec();
}
