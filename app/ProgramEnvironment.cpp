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
#include "MailServerDialog.h"
#include "MainForm.h"
#include "SettingsLocation.h"
#include "WarningMailer.h"

namespace pravolix {

MainFormEnvironment programEnvironment(mail::PasswordStore& passwords,
                                       const d2xx::Functions& kernelDriver,
                                       bool settingsBesideExecutable) {
    MainFormEnvironment environment;
    environment.d2xx = d2xx::chooseFunctions(d2xx::loadPlatformLibrary(), kernelDriver);
    environment.iniPath = settingsFilePath(
        QApplication::applicationFilePath().toStdString(),
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString(),
        settingsBesideExecutable);
    environment.logDirectory = dataLogFolder(
        QDir::currentPath().toStdString(),
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString());
    environment.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    environment.timeSeparator = timeSeparatorOf(QLocale::system());
    environment.makeWarningSender = [&passwords](const Settings& settings,
                                                 const SettingsStore& store,
                                                 const std::string& serial) {
        return std::make_unique<WarningMailer>(settings, store, passwords, serial);
    };
    environment.editMailServer = [&passwords](QWidget* parent, const Settings& settings,
                                              const SettingsStore& store,
                                              const std::string& serial) {
        MailServerDialog dialog(settings, store, passwords, serial, parent);
        dialog.exec();
    };
    return environment;
}

void readPasswordAfterShow(TMainForm& window, mail::PasswordStore& passwords) {
    if (!window.session().settings().UseEM) return;
    QTimer::singleShot(0, &window, [&passwords] { passwords.startLoading(); });
}

}  // namespace pravolix
