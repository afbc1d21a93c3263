// The real window on a desktop over the simulated monitor, with warning
// readings every 200 ms and a mail server that keeps the warning e-mail
// waiting: the readings must go on as if there were no e-mail at all.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <set>
#include <thread>

#include "D2xxLibrary.h"
#include "MainForm.h"
#include "RecordingBoxes.h"
#include "RequestGaps.h"
#include "ScriptedSmtpServer.h"
#include "SessionWaits.h"
#include "TempDir.h"
#include "WarningMailer.h"
#include "WindowExposed.h"

namespace pravolix {
namespace {

using mail::test::ScriptedSmtpServer;
using test::waitUntilExposed;
using namespace std::chrono_literals;

// Fixture around one real TMainForm. start() writes the settings, opens the window, waits for the
// link and presses the buttons last; from then on two signal handlers keep the counters below,
// which the tests compare with the window, the log file and what the mail server received. The
// tests wait with QTest's functions because these go on processing events, without which the
// window would stand still.
class MailWhileMonitoring : public testing::Test {
protected:
    // Monitoring at Interval 200 with no initial delay, the warning e-mail on,
    // over the simulated monitor of `config`.
    void start(const char* config, std::uint16_t mailPort) {
        // The final 1 replaces a value that an earlier test in the same process may have set.
        setenv("PRAVOLIX_SIM_CONFIG", (std::string(PRAVOLIX_FIXTURES "/") + config).c_str(), 1);
        // Written before the window is built, since TMainForm is given only the path. The port is
        // that of the test's own server, so each test decides how its mail is answered.
        test::writeFile(dir.file("Pravolix.INI"),
                        "[System]\nInterval=200\n[Config]\nDelay=0\nWLevel=100\nUseEM=1\n"
                        "EMAdd=alarm@lab.example\n[Mail]\nEMHost=127.0.0.1\nEMPort=" +
                            std::to_string(mailPort) +
                            "\nEMUser=pump@lab.example\nEMFrom=monitor@lab.example\n");
        passwords.save("s3cret");
        MainFormEnvironment env;
        env.d2xx = test::RequestGaps::recording(d2xx::loadPlatformLibrary());
        env.iniPath = dir.file("Pravolix.INI");
        env.logDirectory = dir.path();
        env.boxes = boxes;
        // Captures `this` to reach the fixture's password store, so the store must outlive the
        // window.
        env.makeWarningSender = [this](const SettingsStore& store) {
            return std::make_unique<WarningMailer>(store, passwords);
        };
        form = std::make_unique<TMainForm>(std::move(env));
        form->show();
        ASSERT_TRUE(waitUntilExposed(form.get()));
        ASSERT_TRUE(test::settleSession(*form));
        ASSERT_EQ(form->control().state(), MonitorState::Connected);
        // The first reading only starts the clock, as there is no earlier one to measure from.
        // Readings at 0, 200 and 450 ms give gaps of 200 and 250, so longestGap ends at 250.
        QObject::connect(&form->control(), &SessionControl::readingTaken,
                         [this](const TakenReading&) {
                             if (sinceReading.isValid())
                                 longestGap = std::max(longestGap, sinceReading.elapsed());
                             sinceReading.start();
                             ++readings;
                             // A set, so a text seen twice counts once and the size is the number
                             // of different values shown.
                             shown.insert(form->controls().lbpHValue->text());
                         });
        // Connected once the link is already up, so start-up is not counted and 0 means that the
        // link state never changed during monitoring.
        QObject::connect(&form->control(), &SessionControl::linkChanged,
                         [this](LinkState) { ++linkChanges; });
        // Pressed after the handlers are connected, so that the counters miss no reading.
        form->BitBtn1Click();
        form->sb5Click();
    }
    std::string warning() const { return form->controls().lbWarning->text().toStdString(); }
    // Counts line ends and takes off the seven that belong to no reading: 23 line ends give 16
    // readings. The subtraction is unsigned, so the log must already hold at least seven lines.
    std::size_t loggedReadings() const {
        const std::string log = test::readFile(form->control().logFilePath().toStdString());
        return static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n')) - 7;
    }

    test::TempDir dir;
    std::shared_ptr<test::RecordingBoxes> boxes = std::make_shared<test::RecordingBoxes>();
    // Declared before `form`, as are the directory and the boxes, so that all three are destroyed
    // after the window that uses them.
    mail::PasswordStore passwords{QStringLiteral("Pravolix-test")};
    std::unique_ptr<TMainForm> form;
    QElapsedTimer sinceReading;
    qint64 longestGap = 0;
    int readings = 0;
    int linkChanges = 0;
    std::set<QString> shown;
};

// What the evaluator says about the warning e-mail, asked on the monitoring thread.
bool mailSending(TMainForm& form) {
    return test::askSession<bool>(
               form, [](MonitorSession& session) { return session.evaluator().mailSending(); })
        .value_or(false);
}
// A session that gives no answer counts as "not sent", so a wait on this function just asks again.
bool mailSent(TMainForm& form) {
    return test::askSession<bool>(
               form, [](MonitorSession& session) { return session.evaluator().MailSent; })
        .value_or(false);
}

TEST_F(MailWhileMonitoring, SilentServerLeavesReadingsFlowingTheFaultStopsThemAndCloseIsQuick) {
    ScriptedSmtpServer silent({ScriptedSmtpServer::kSilent});
    start("fault-after-15.conf", silent.port());
    // Sixteen readings at 200 ms take little more than 3 s; the 15 s leave room for a slow
    // machine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return warning() == "Monitor Error"; }, 15000));
    EXPECT_TRUE(mailSending(*form)) << "the server is still silent";
    EXPECT_GE(readings, 16) << "15 warnings, then the fault";
    EXPECT_LT(longestGap, 1000) << "no pause over 1 s";
    std::cout << "[ figures  ] longest gap between readings while the server hangs: " << longestGap
              << " ms\n";
    EXPECT_GE(shown.size(), 15u) << "each reading was shown";
    // value_or(true) makes a missing answer fail the check instead of passing for a stopped timer.
    EXPECT_FALSE(test::askSession<bool>(
                     *form, [](MonitorSession& session) { return session.timer1().enabled(); })
                     .value_or(true))
        << "the fault stopped the requests";
    // The wait that follows spans five intervals of 200 ms, enough for a timer still running to
    // show itself in the count.
    const int readingsAtFault = readings;
    QTest::qWait(1000);
    EXPECT_EQ(readings, readingsAtFault) << "no request went out after the fault";
    // Monitoring is ended and the session settled before the log is read, so that the file is
    // compared in its final state.
    form->sb6Click();
    ASSERT_TRUE(test::settleSession(*form));
    EXPECT_EQ(loggedReadings(), static_cast<std::size_t>(readings)) << "each reading was logged";
    EXPECT_EQ(linkChanges, 0) << "no \"No Reply\" for a monitor that answers";
    EXPECT_FALSE(mailSent(*form));

    QElapsedTimer closing;
    closing.start();
    form->close();
    form.reset();
    // Taken before the server is asked for its record, so the printed figure covers only the
    // window; the later check on `closing` includes the server's side too.
    const qint64 closedIn = closing.elapsed();
    EXPECT_LT(closedIn, 1000) << "the hanging send is abandoned";
    EXPECT_TRUE(silent.received().empty());
    EXPECT_LT(closing.elapsed(), 1000) << "the server saw the connection end";
    std::cout << "[ figures  ] close and window gone while the send hangs: " << closedIn << " ms\n";
    test::showDeferredBoxes();
    EXPECT_TRUE(boxes->errors.empty()) << boxes->errors.front();
}

TEST_F(MailWhileMonitoring, SilentServerAndABusyWindowTogetherHoldNoRequest) {
    ScriptedSmtpServer silent({ScriptedSmtpServer::kSilent});
    start("one-monitor.conf", silent.port());
    // The first reading warns, so the e-mail hangs from the start.
    ASSERT_TRUE(QTest::qWaitFor([&] { return mailSending(*form); }, 10000));
    // Forgets the requests made during start-up, so that count() covers only the busy period.
    test::RequestGaps::clear();
    const auto from = test::RequestGaps::Clock::now();
    bool done = false;
    // Queued, so the sleep runs from the event loop inside the wait below and blocks the window's
    // thread for 3 s. Requests that depended on that thread would leave a gap of about 3000 ms.
    QMetaObject::invokeMethod(
        form.get(),
        [&done] {
            std::this_thread::sleep_for(3s);
            done = true;
        },
        Qt::QueuedConnection);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 30000));
    const auto until = test::RequestGaps::Clock::now();
    const auto gap = test::RequestGaps::largestGap(from, until);
    std::cout << "[ figures  ] largest gap between requests, server silent and window busy 3 s: "
              << gap.count() << " ms, " << test::RequestGaps::count() << " requests\n";
    EXPECT_LE(gap, 1000ms);
    // 3 s at 200 ms allow about 15 requests; asking for 7 tolerates a slow machine.
    EXPECT_GE(test::RequestGaps::count(), 7u);
    EXPECT_TRUE(mailSending(*form)) << "the server is still silent";

    QElapsedTimer closing;
    closing.start();
    ASSERT_TRUE(test::closeAndWait(*form));
    form.reset();
    EXPECT_LT(closing.elapsed(), 1000) << "the hanging send is abandoned";
}

TEST_F(MailWhileMonitoring, ServerAnsweringEachLineTwoSecondsLateGetsExactlyOneEmail) {
    // The greeting answers no line, so entry n of received() is answered by reply n + 1: the
    // message, entry 8, gets "250 queued", and QUIT, entry 9, gets "221 bye".
    ScriptedSmtpServer slow(
        {"220 ready", "250 ok", "334 VXNlcm5hbWU6", "334 UGFzc3dvcmQ6", "235 welcome", "250 ok",
         "250 ok", "250 ok", "354 go on", "250 queued", "221 bye"},
        "127.0.0.1", 2s);
    start("one-monitor.conf", slow.port());
    ASSERT_TRUE(QTest::qWaitFor([&] { return mailSent(*form); }, 40000));
    // 20 s at 200 ms make about 100 readings, so 80 leaves a fifth as slack.
    EXPECT_GE(readings, 80) << "readings went on for the 20 s of the dialogue";
    EXPECT_LT(longestGap, 1000);
    EXPECT_EQ(warning(), "Vacuum Warning");
    EXPECT_EQ(linkChanges, 0);
    form->close();
    const auto& received = slow.received();
    ASSERT_EQ(received.size(), 10u);
    EXPECT_EQ(received[8], "<message>");
    EXPECT_EQ(received[9], "QUIT");
    const std::string& message = slow.message();
    const std::string body = "\r\n\r\nVacuum Warning. Vacuum level = ";
    EXPECT_NE(message.find(body), std::string::npos) << message;
    // Searches again from one character past the first match; a second hit would mean that the
    // text was sent twice in one message.
    EXPECT_EQ(message.find(body, message.find(body) + 1), std::string::npos) << message;
    EXPECT_FALSE(slow.anotherClientCame()) << "exactly one e-mail";
    test::showDeferredBoxes();
    EXPECT_TRUE(boxes->errors.empty()) << boxes->errors.front();
}

}  // namespace
}  // namespace pravolix
