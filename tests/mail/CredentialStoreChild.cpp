// The program's start with a credential store that never answers, run by
// SilentCredentialStoreTest in a process of its own: the session bus it is
// given, and which libsecret the loader finds, are that test's choice.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <iostream>
#include <vector>

#include "FakeD2xx.h"
#include "LoadedMailPart.h"
#include "MailServerDialog.h"
#include "MainForm.h"
#include "MonitoringHold.h"
#include "ProgramEnvironment.h"
#include "PythonSmtpServer.h"
#include "RecordingBoxes.h"
#include "RequestGaps.h"
#include "SessionWaits.h"
#include "TempDir.h"

namespace pravolix {
namespace {

constexpr const char* kStoreDidNotAnswer =
    "The mail password could not be read from the credential store (the credential store did "
    "not answer); the warning e-mail was not sent";

// The window's run over one monitor, with a real mail server and the store
// behind the test's bus, waited for `storeWaitMs`. `settings` opens the
// settings file; the mail settings follow.
struct SilentStoreRun {
    SilentStoreRun(const std::string& settings, int storeWaitMs)
        : passwords(QStringLiteral("Pravolix-test"), QStringLiteral("EMPassword"), storeWaitMs) {
        test::writeFile(dir.file("Pravolix.INI"),
                        settings + "UseEM=1\nEMAdd=alarm@lab.example\n[Mail]\nEMHost=127.0.0.1\n" +
                            "EMPort=" + std::to_string(server.port()) +
                            "\nEMUser=pump@lab.example\n");
        fake.devices = {{"PRAVOLIX VM-1", "FT77"}};
    }

    MainFormEnvironment environment(d2xx::Functions d2xx) {
        MainFormEnvironment env = programEnvironment(mail, QString());
        env.d2xx = std::move(d2xx);
        env.iniPath = dir.file("Pravolix.INI");
        env.boxes = boxes;
        return env;
    }

    test::TempDir dir;
    mail::test::PythonSmtpServer server{"pump@lab.example", ""};
    mail::PasswordStore passwords;
    test::FakeD2xx fake;
    std::shared_ptr<test::RecordingBoxes> boxes = std::make_shared<test::RecordingBoxes>();
    MailPartLoader mail{[this] { return std::make_unique<LoadedMailPart>(passwords); }};
};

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
    SilentStoreRun run("[Config]\nDelay=0\n", 2000);
    test::FakeD2xx& fake = run.fake;
    const auto& boxes = run.boxes;
    MainFormEnvironment env = run.environment(fake.functions());
    env.sleep = [](std::chrono::milliseconds) {};
    TMainForm form(std::move(env));
    form.show();
    readPasswordAfterShow(form, run.mail);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTest::qWait(200);
    EXPECT_TRUE(run.passwords.reading()) << "the window is up while the store keeps silent";

    test::MonitoringHold hold(form.control().monitoringThread());
    test::settleHeld(hold);
    form.BitBtn1Click();
    test::settleHeld(hold);
    ASSERT_EQ(form.control().state(), MonitorState::Monitoring);
    // The first warning waits for the store without holding the thread, so
    // its failure comes once the store's wait has run out (the thread's own
    // timers are let run for that); the second knows at once.
    std::size_t expected = 0;
    for (const char* reading : {"mmHg:742\r", "mmHg:743\r"}) {
        fake.waiting += reading;
        hold.run([&form] { form.control().sessionOnThread()->receptionTick(); });
        ++expected;
        QElapsedTimer waited;
        waited.start();
        while (boxes->errors.size() < expected && waited.elapsed() < 10000) {
            hold.run([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 50); });
            test::settleHeld(hold);
            test::showDeferredBoxes();
            QTest::qWait(50);
        }
    }
    QTest::qWait(300);
    test::settleHeld(hold);
    test::showDeferredBoxes();
    ASSERT_EQ(boxes->errors.size(), 2u);
    for (const std::string& error : boxes->errors) EXPECT_EQ(error, kStoreDidNotAnswer);
    EXPECT_FALSE(form.control().sessionOnThread()->evaluator().MailSent);
    EXPECT_EQ(run.server.log(), "") << "nothing reached the mail server";
}

// The first warning of a run finds the store not yet read: the send waits
// for it, but the monitoring thread does not, so the requests keep their
// pace and the readings their order (a wait nested inside the warning's own
// reading would hand that reading out after the ones taken while it waited)
// until the store's wait has run out and the failure is told.
TEST(SilentCredentialStore, RequestsAndReadingsKeepPaceAndOrderWhileTheFirstWarningWaits) {
    using namespace std::chrono_literals;
    constexpr int kStoreWaitMs = 2000;
    SilentStoreRun run("[System]\nInterval=200\n[Config]\nDelay=0\nWLevel=100\n", kStoreWaitMs);
    // Warning readings for far longer than the store is waited for, one a
    // reception tick; set before the monitoring thread first reads them.
    for (int reading = 0; reading < 100; ++reading) run.fake.waiting += "mmHg:742\r";
    const auto& boxes = run.boxes;
    TMainForm form(run.environment(test::RequestGaps::recording(run.fake.functions())));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_TRUE(test::settleSession(form));
    ASSERT_EQ(form.control().state(), MonitorState::Connected);

    std::vector<QDateTime> taken;
    QObject::connect(&form.control(), &SessionControl::readingTaken, &form,
                     [&taken](const TakenReading& reading) { taken.push_back(reading.time); });
    test::RequestGaps::clear();
    const auto from = test::RequestGaps::Clock::now();
    form.BitBtn1Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes->errors.empty(); }, 15000));
    const auto until = test::RequestGaps::Clock::now();
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(until - from);
    const auto gap = test::RequestGaps::largestGap(from, until);
    std::cout << "[ figures  ] store waited for " << waited.count()
              << " ms: " << test::RequestGaps::count() << " requests, largest gap " << gap.count()
              << " ms, " << taken.size() << " readings taken\n";
    EXPECT_GE(waited.count(), kStoreWaitMs - 200) << "the store was waited for";
    EXPECT_LE(gap, 1000ms);
    EXPECT_GE(test::RequestGaps::count(), static_cast<std::size_t>(waited / 400ms));
    EXPECT_EQ(boxes->errors.front(), kStoreDidNotAnswer);
    EXPECT_GE(taken.size(), static_cast<std::size_t>(waited / 200ms));
    EXPECT_TRUE(std::is_sorted(taken.begin(), taken.end())) << "readings came out of order";
    EXPECT_TRUE(test::closeAndWait(form));
    EXPECT_EQ(run.server.log(), "") << "nothing reached the mail server";
}

}  // namespace
}  // namespace pravolix
