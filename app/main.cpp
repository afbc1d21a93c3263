#include <QApplication>
#include <QDesktopServices>
#include <QLocale>

#include "AppConstants.h"
#include "D2xxLibrary.h"
#include "LogFormat.h"
#include "MailServerDialog.h"
#include "MainForm.h"
#include "PasswordStore.h"
#include "WarningMailer.h"

int main(int argc, char* argv[]) {
    using namespace pravolix;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kProgramTitle));

    mail::PasswordStore passwords;
    passwords.load();

    MainFormEnvironment environment;
    environment.d2xx = d2xx::loadPlatformLibrary();
    environment.iniPath =
        SettingsStore::iniPathFor(QApplication::applicationFilePath().toStdString());
    environment.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    environment.timeSeparator = timeSeparatorOf(QLocale::system());
    environment.makeWarningSender = [&](const Settings& settings, const SettingsStore& store,
                                        const std::string& serial) {
        return std::make_unique<WarningMailer>(settings, store, passwords, serial);
    };
    environment.editMailServer = [&](QWidget* parent, const Settings& settings,
                                     const SettingsStore& store, const std::string& serial) {
        MailServerDialog dialog(settings, store, passwords, serial, parent);
        dialog.exec();
    };

    TMainForm MainForm(std::move(environment));
    MainForm.show();
    return QApplication::exec();
}
