// The program's start with a credential store that never answers, run by
// SilentCredentialStoreTest in a process of its own: the session bus it is
// given, and which libsecret the loader finds, are that test's choice.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "FakeD2xx.h"
#include "LoadedMailPart.h"
#include "MailServerDialog.h"
#include "MainForm.h"
#include "MonitoringHold.h"
#include "ProgramEnvironment.h"
#include "PythonSmtpServer.h"
#include "RecordingBoxes.h"
#include "TempDir.h"

namespace pravolix {
namespace {

// First in the process: the write is the first request the bus sees.
TEST(SilentCredentialStore, OkInTheMailServerDialogKeepsTheTypedPasswordForThisRun) {
    test::TempDir dir;
    SettingsStore store(dir.file("Pravolix.INI"));
    mail::PasswordStore passwords(QStringLiteral("Pravolix-test"), QStringLiteral("EMPassword"),
                                  2000);
    MailServerDialog dialog({"", "", "FT77"}, store, passwords);
    dialog.findChild<QLineEdit*>(QStringLiteral("edEMPassword"))->setText(QStringLiteral("typed"));
    dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
        ->button(QDialogButtonBox::Ok)
        ->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(passwords.password(), "typed");
    EXPECT_FALSE(passwords.reachable());
}

TEST(SilentCredentialStore, WindowIsShownAndEachWarningSaysThatThePasswordIsUnreadAndSendsNothing) {
    test::TempDir dir;
    mail::test::PythonSmtpServer server("pump@lab.example", "");
    test::writeFile(dir.file("Pravolix.INI"),
                    "[Config]\nDelay=0\nUseEM=1\nEMAdd=alarm@lab.example\n"
                    "[Mail]\nEMHost=127.0.0.1\nEMPort=" +
                        std::to_string(server.port()) + "\nEMUser=pump@lab.example\n");
    mail::PasswordStore passwords(QStringLiteral("Pravolix-test"), QStringLiteral("EMPassword"),
                                  2000);
    test::FakeD2xx fake;
    fake.devices = {{"PRAVOLIX VM-1", "FT77"}};
    auto boxes = std::make_shared<test::RecordingBoxes>();
    MailPartLoader mail([&passwords] { return std::make_unique<LoadedMailPart>(passwords); });
    MainFormEnvironment env = programEnvironment(mail, QString());
    env.d2xx = fake.functions();
    env.iniPath = dir.file("Pravolix.INI");
    env.boxes = boxes;
    env.sleep = [](std::chrono::milliseconds) {};
    TMainForm form(std::move(env));
    form.show();
    readPasswordAfterShow(form, mail);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTest::qWait(200);
    EXPECT_TRUE(passwords.reading()) << "the window is up while the store keeps silent";

    test::MonitoringHold hold(form.control().monitoringThread());
    test::settleHeld(hold);
    form.BitBtn1Click();
    test::settleHeld(hold);
    ASSERT_EQ(form.control().state(), MonitorState::Monitoring);
    for (const char* reading : {"mmHg:742\r", "mmHg:743\r"}) {
        fake.waiting += reading;
        hold.run([&form] { form.control().sessionOnThread()->receptionTick(); });
        test::settleHeld(hold);
        test::showDeferredBoxes();
    }
    QTest::qWait(300);
    test::settleHeld(hold);
    test::showDeferredBoxes();
    ASSERT_EQ(boxes->errors.size(), 2u);
    for (const std::string& error : boxes->errors)
        EXPECT_EQ(error,
                  "The mail password could not be read from the credential store (the credential "
                  "store did not answer); the warning e-mail was not sent");
    EXPECT_FALSE(form.control().sessionOnThread()->evaluator().MailSent);
    EXPECT_EQ(server.log(), "") << "nothing reached the mail server";
}

}  // namespace
}  // namespace pravolix
