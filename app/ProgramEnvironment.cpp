/*
 * Fills the window's environment with the desktop's real services and arranges an early read of
 * the mail password. The device functions and file locations are settled at once, while the mail
 * part and the Trend window are left as factories that run when needed. The lambdas hold the
 * MailPartLoader by reference, so it must outlive the window and the environment.
 */
#include "ProgramEnvironment.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QLocale>
#include <QStandardPaths>
#include <QTimer>

#include "D2xxLibrary.h"
#include "DataLogFolder.h"
#include "LogFormat.h"
#include "MainForm.h"
#include "SettingsLocation.h"

namespace pravolix {

MainFormEnvironment programEnvironment(MailPartLoader& mail, const QString& trendPartFile,
                                       const d2xx::KernelSerialDriver* kernelDriver,
                                       bool settingsBesideExecutable) {
    MainFormEnvironment environment;
    // Without a kernel driver the second choice is an empty table and the flag is false; the null
    // test guards both uses of the pointer.
    environment.d2xx = d2xx::chooseFunctions(
        d2xx::loadPlatformLibrary(), kernelDriver ? kernelDriver->functions() : d2xx::Functions{},
        kernelDriver && kernelDriver->holdsMonitor());
    environment.iniPath = settingsFilePath(
        QApplication::applicationFilePath().toStdString(),
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString(),
        settingsBesideExecutable);
    environment.logDirectory = dataLogFolder(
        QDir::currentPath().toStdString(),
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString());
    environment.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    environment.timeSeparator = timeSeparatorOf(QLocale::system());
    environment.makeWarningSender = [&mail](const SettingsStore& store) {
        return deferredWarningSender(mail, store);
    };
    // The mail part is made when the dialog is opened, so an error in loading it is raised then
    // and not at start.
    environment.editMailServer = [&mail](QWidget* parent, const WarningRecipient& to,
                                         const SettingsStore& store,
                                         std::shared_ptr<MessageBoxes> boxes) {
        mail.part().editMailServer(parent, to, store, std::move(boxes));
    };
    environment.makeTrendPart = TrendLauncher::fromModule(trendPartFile);
    return environment;
}

void readPasswordAfterShow(TMainForm& window, MailPartLoader& mail) {
    // Read once, at this call: switching the e-mail on later does not start the early read.
    if (!window.settings().UseEM) return;
    // After the first frame; a mail part that cannot be loaded is shown as
    // any other error.
    QTimer::singleShot(0, &window, [&window, &mail] {
        // With the window as the timer's context, Qt drops the call if the window is destroyed
        // first. guarded is needed because an exception must not escape into the event loop.
        window.guarded([&mail] { mail.part().startReadingPassword(); });
    });
}

}  // namespace pravolix
