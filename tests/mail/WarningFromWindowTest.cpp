// The window's reading evaluation sending through the real mail path.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "FakeD2xx.h"
#include "MainForm.h"
#include "MonitoringHold.h"
#include "PythonSmtpServer.h"
#include "RecordingBoxes.h"
#include "ScriptedSmtpServer.h"
#include "TempDir.h"
#include "WarningMailer.h"

namespace pravolix {
namespace {

// Fixture that runs the window on a fake monitor library while the warning mail goes out over SMTP
// to a local server. A test starts that server first and hands its port to start(), then pushes
// readings in with receive() and looks at the result through session(). The hold works on the
// form's monitoring thread, so it is declared last and goes away before the form.
class WarningFromWindow : public testing::Test {
protected:
    // One connected monitor, monitoring with no initial delay, mail on.
    void start(std::uint16_t port) {
        test::writeFile(dir.file("Pravolix.INI"),
                        "[Config]\nDelay=0\nUseEM=1\nEMName=Lab\nEMAdd=alarm@lab.example\n"
                        "[Mail]\nEMHost=127.0.0.1\nEMPort=" +
                            std::to_string(port) +
                            "\nEMUser=pump@lab.example\nEMFrom=monitor@lab.example\nEMTls=auto\n");
        // The serial FT77 comes back in the text of the email, where the first test looks for it.
        fake.devices = {{"PRAVOLIX VM-1", "FT77"}};
        MainFormEnvironment env;
        env.d2xx = fake.functions();
        env.iniPath = dir.file("Pravolix.INI");
        env.boxes = boxes;
        // Pauses cost no time in the test.
        env.sleep = [](std::chrono::milliseconds) {};
        // A real WarningMailer, so the settings file, the password store and the SMTP dialogue are
        // all exercised.
        env.makeWarningSender = [this](const SettingsStore& store) {
            return std::make_unique<WarningMailer>(store, passwords);
        };
        form = std::make_unique<TMainForm>(std::move(env));
        form->show();
        // Held, so that the fake library and the session are read between runs only.
        hold = std::make_unique<test::MonitoringHold>(form->control().monitoringThread());
        // Lets the work queued by show() finish before the button is pressed.
        test::settleHeld(*hold);
        form->BitBtn1Click();
        ASSERT_EQ(session().state(), MonitorState::Monitoring);
    }
    // Settles the held thread before handing out the session. Used inside qWaitFor, each poll
    // therefore also moves the monitoring thread's queue on, which a send in progress needs.
    MonitorSession& session() {
        test::settleHeld(*hold);
        return *form->control().sessionOnThread();
    }
    // Plays one line from the monitor: the text and its closing carriage return are put in the
    // fake's buffer, then one reception tick runs on the monitoring thread, where the session
    // lives.
    void receive(const std::string& line) {
        fake.waiting += line + "\r";
        hold->run([this] { form->control().sessionOnThread()->receptionTick(); });
        test::settleHeld(*hold);
    }

    test::TempDir dir;
    test::FakeD2xx fake;
    std::shared_ptr<test::RecordingBoxes> boxes = std::make_shared<test::RecordingBoxes>();
    mail::PasswordStore passwords{QStringLiteral("Pravolix-test")};
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<test::MonitoringHold> hold;
};

TEST_F(WarningFromWindow, OneEmailPerRunThroughARealServer) {
    passwords.save("s3cret");
    mail::test::PythonSmtpServer server("pump@lab.example", "s3cret");
    start(server.port());
    receive("mmHg:742");
    // 743 arrives while the warning for 742 is already under way, so it must not start an email of
    // its own.
    receive("mmHg:743");
    ASSERT_TRUE(QTest::qWaitFor([&] { return session().evaluator().MailSent; }, 10000));
    // Two more presses of the button that started monitoring: off and on again. MailSent outlasts
    // this, so 744 sends nothing either.
    form->BitBtn1Click();
    form->BitBtn1Click();
    receive("mmHg:744");
    test::showDeferredBoxes();
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(boxes->errors.empty()) << boxes->errors.front();
    const std::string log = server.log();
    EXPECT_NE(log.find("Vacuum Warning. Vacuum level = 742 mm Hg"), std::string::npos) << log;
    EXPECT_EQ(log.find("743"), std::string::npos);
    EXPECT_EQ(log.find("744"), std::string::npos);
    EXPECT_NE(log.find("Message from Pravolix S/N: FT77"), std::string::npos);
    EXPECT_TRUE(session().evaluator().MailSent);
}

TEST_F(WarningFromWindow, FailingServerShowsTheErrorAndTheNextWarningRetries) {
    // The password is also a word in the server's refusal below, which lets the test see whether
    // the error box hides it.
    passwords.save("wrong");
    {
        // One reply per step: greeting, first command, two login prompts, then the refusal of the
        // login.
        mail::test::ScriptedSmtpServer refusing({"220 ready", "250 ok", "334 VXNlcm5hbWU6",
                                                 "334 UGFzc3dvcmQ6", "535 5.7.8 wrong for wrong"});
        start(refusing.port());
        receive("mmHg:742");
        // The send starts once the password store's answer has run on the
        // held thread, so the hold runs its queue until the send is over;
        // only then may the server be waited for.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !session().evaluator().mailSending(); }, 10000));
        const auto& received = refusing.received();
        ASSERT_FALSE(received.empty()) << "the server saw no connection";
        // After the refusal the client still takes its leave properly.
        EXPECT_EQ(received.back(), "QUIT");
    }
    test::showDeferredBoxes();
    ASSERT_EQ(boxes->errors.size(), 1u);
    // The status code stays readable in the message while the words that repeat the password do
    // not.
    EXPECT_NE(boxes->errors[0].find("5.7.8"), std::string::npos) << boxes->errors[0];
    EXPECT_EQ(boxes->errors[0].find("wrong for wrong"), std::string::npos)
        << "the password is hidden";
    EXPECT_EQ(form->controls().lbWarning->text().toStdString(), "Vacuum Warning");
    // With MailSent still false the next warning may try again.
    EXPECT_FALSE(session().evaluator().MailSent);

    // This server accepts the password that is already stored, so the new port is the one setting
    // that has to change.
    mail::test::PythonSmtpServer server("pump@lab.example", "wrong");
    // Written through a second store on the same INI file while the window is running; the email
    // for 745 arrives only if the sender picks up the new port.
    SettingsStore(dir.file("Pravolix.INI"))
        .storeMailServer(
            {"127.0.0.1", server.port(), "pump@lab.example", "monitor@lab.example", MailTls::Auto});
    receive("mmHg:745");
    ASSERT_TRUE(QTest::qWaitFor([&] { return session().evaluator().MailSent; }, 10000));
    test::showDeferredBoxes();
    // Still the one box from the first attempt: the retry added no error.
    EXPECT_EQ(boxes->errors.size(), 1u);
    EXPECT_NE(server.log().find("Vacuum level = 745 mm Hg"), std::string::npos);
    EXPECT_TRUE(session().evaluator().MailSent);
}

}  // namespace
}  // namespace pravolix
