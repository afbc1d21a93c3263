#include "ProgramEnvironment.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLocale>
#include <QTimer>

#include "D2xxLibrary.h"
#include "LogFormat.h"
#include "MailServerDialog.h"
#include "MainForm.h"
#include "WarningMailer.h"

namespace pravolix {

MainFormEnvironment programEnvironment(mail::PasswordStore& passwords) {
    MainFormEnvironment environment;
    environment.d2xx = d2xx::loadPlatformLibrary();
    environment.iniPath =
        SettingsStore::iniPathFor(QApplication::applicationFilePath().toStdString());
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
