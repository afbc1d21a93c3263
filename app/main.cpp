#include <QApplication>
#include <QDesktopServices>
#include <QLocale>

#include "AppConstants.h"
#include "D2xxLibrary.h"
#include "LogFormat.h"
#include "MainForm.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(pravolix::kProgramTitle));

    pravolix::MainFormEnvironment environment;
    environment.d2xx = pravolix::d2xx::loadPlatformLibrary();
    environment.iniPath =
        pravolix::SettingsStore::iniPathFor(QApplication::applicationFilePath().toStdString());
    environment.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    environment.timeSeparator = pravolix::timeSeparatorOf(QLocale::system());

    pravolix::TMainForm MainForm(std::move(environment));
    MainForm.show();
    return QApplication::exec();
}
