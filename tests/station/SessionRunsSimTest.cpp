// The window's monitoring on its own, without a window: a session hosted on
// its monitoring thread by SessionControl, as the window hosts it, over the
// simulated monitor playing pump-downs, mailing through a real SMTP server.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "D2xxLibrary.h"
#include "PythonSmtpServer.h"
#include "SessionControl.h"
#include "StationMailer.h"
#include "TempDir.h"

namespace pravolix {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kSlowSubject = "Subject: PV000001: pump-down slow";

std::size_t countOf(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

// Runs the event loop until `done` or `wait` has passed.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds wait) {
    const auto until = Clock::now() + wait;
    while (!done() && Clock::now() < until) {
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

// A usual pump-down, then two slow pumps (twice the time constant). Once the
// first has ended an engineer marks it as the reference: each slow pump is
// told once while it runs, in the window's notice and by one e-mail of its
// own; the usual one is not. About 2.5 min: each run ends with the 30 s vent rule.
TEST(SessionRunsSim, EachSlowRunIsOneNoticeAndOneEMailAgainstTheMarkedReference) {
    test::TempDir folder;
    const std::string simConfig = folder.file("ftd2xx-sim.conf");
    test::writeFile(simConfig,
                    "[device]\ndescription = PRAVOLIX VM\nserial = PV000001\nscenario = runs\n"
                    "runs = normal slow slow\npump_seconds = 1\nrun_seconds = 6\n"
                    "vent_seconds = 33\n");
    setenv("PRAVOLIX_SIM_CONFIG", simConfig.c_str(), 1);
    mail::test::PythonSmtpServer smtp("pravolix", "secret");

    MonitorSession::Environment environment;
    environment.d2xx = d2xx::loadPlatformLibrary();
    environment.logDirectory = folder.path();
    SessionControl control(environment);
    MailServerSettings mail;
    mail.EMHost = "127.0.0.1";
    mail.EMPort = smtp.port();
    mail.EMUser = "pravolix";
    mail.EMFrom = "pravolix@example.com";
    mail.EMTls = MailTls::Off;
    // Made on the monitoring thread, where the session calls it.
    control.onSession([mail](MonitorSession& session) {
        session.setWarningSender(std::make_unique<service::StationMailer>(mail, "secret"));
    });
    Settings settings;
    settings.Delay = 0;
    settings.WLevel = 100;
    settings.UseEM = true;
    settings.EMName = "Shift";
    settings.EMAdd = "shift@example.com";
    control.settingsSaved(settings);
    control.setRequestInterval(100);
    control.setRunsSetup({});

    std::vector<QString> notices;
    std::vector<QString> errors;
    QObject::connect(&control, &SessionControl::runNotice, &control,
                     [&](const QString& line) { notices.push_back(line); });
    QObject::connect(&control, &SessionControl::errorOccurred, &control,
                     [&](const QString& message) { errors.push_back(message); });
    // The runs' ends, on the monitoring thread; the first is marked as the reference.
    std::atomic<int> ended{0};
    std::vector<int> slowDuring;
    control.onSession([&](MonitorSession& session) {
        SessionRuns* runs = SessionRuns::of(session);
        ASSERT_NE(runs, nullptr);
        QObject::connect(runs, &SessionRuns::runEnded, runs, [&, runs](const JudgedRun& run) {
            if (++ended != 1) return;
            runs->setSetup({{},
                            {{"PV000001", QDateTime::fromMSecsSinceEpoch(run.figures.start)
                                              .toString(Qt::ISODateWithMs)
                                              .toStdString()}}});
        });
        QObject::connect(runs, &SessionRuns::slowRun, runs,
                         [&](const SlowRun&, const QString&) { slowDuring.push_back(ended); });
    });
    control.connectTo("PV000001");
    control.startMonitoring();

    ASSERT_TRUE(waitUntil([&] { return ended.load() >= 3; }, 240s))
        << ended.load() << " runs ended";
    ASSERT_TRUE(waitUntil([&] { return countOf(smtp.log(), kSlowSubject) >= 2; }, 10s))
        << smtp.log();
    control.close();
    ASSERT_TRUE(waitUntil([&] { return control.sessionClosed(); }, 5s));

    // Told during the second run and the third, once each: the reference
    // is the usual run, and the median of five is never reached.
    EXPECT_EQ(slowDuring, (std::vector<int>{1, 2}));
    ASSERT_EQ(notices.size(), 2u);
    for (const QString& notice : notices) {
        EXPECT_TRUE(notice.startsWith(QStringLiteral("PV000001: pump-down slow, ")))
            << notice.toStdString();
        EXPECT_TRUE(notice.contains(QStringLiteral("; the baseline reaches 100 mm Hg in ")))
            << notice.toStdString();
    }
    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
    const std::string mails = smtp.log();
    EXPECT_EQ(countOf(mails, kSlowSubject), 2u) << mails;
    // Delay 0 and a vented start: the vacuum warning e-mail went first, once;
    // the slow ones came after it all the same.
    EXPECT_EQ(countOf(mails, "Subject: Message from Pravolix S/N: PV000001"), 1u) << mails;
    EXPECT_EQ(countOf(mails, "RCPT TO shift@example.com"), 3u) << mails;
}

}  // namespace
}  // namespace pravolix

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
