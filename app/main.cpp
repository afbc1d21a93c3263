#include <QApplication>

#include "AppConstants.h"
#include "MainForm.h"
#include "PasswordStore.h"
#include "ProgramEnvironment.h"

int main(int argc, char* argv[]) {
    using namespace pravolix;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kProgramTitle));

    mail::PasswordStore passwords;
    TMainForm MainForm(programEnvironment(passwords));
    MainForm.show();
    readPasswordAfterShow(MainForm, passwords);
    return QApplication::exec();
}
