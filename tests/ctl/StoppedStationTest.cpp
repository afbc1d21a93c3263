/*
 * Stops the requests to one monitor and follows the news through each place that reports it:
 * systemd's status line, the broker's state topic, a connected viewer, pravolixctl, the journal
 * and the mail. The fixture starts the broker and the mail server first, then a service set up
 * with their ports, and waits until the state "monitoring" has been published. One long test then
 * stops the station, waits out the reminder and starts it again. It runs for a good minute, as the
 * reminder comes in real time.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <regex>
#include <thread>

#include "CtlRun.h"
#include "MosquittoBroker.h"
#include "PythonSmtpServer.h"
#include "ServiceProcess.h"
#include "TestSubscriber.h"
#include "ViewerClient.h"
#include "ViewerMessages.h"

namespace pravolix::ctl::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using pravolix::service::test::countOf;
using pravolix::service::test::ServiceProcess;
using pravolix::service::test::ViewerClient;

constexpr const char* kStateTopic = "plant/PV000001/state";
// The start of the reminder text up to the user's name; it is counted in the journal and in the
// mail log alike.
constexpr const char* kReminder = "Monitoring of PV000001 stopped by ";

// The name the service is expected to give for this process's user, with the bare uid number for a
// user without a passwd entry.
std::string me() {
    const passwd* entry = getpwuid(geteuid());
    return entry ? entry->pw_name : std::to_string(geteuid());
}

long long msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A real pravolixd over one simulated monitor at 742 mm Hg, publishing to a
// real mosquitto and mailing through a real SMTP server, with StopRemind=1.
class StoppedStationTest : public ::testing::Test {
protected:
    // The broker and the SMTP server are members and so already exist here; their ports go into
    // the settings before the service starts.
    void SetUp() override {
        ASSERT_EQ(::chmod(folder_.path().c_str(), 0755), 0);
        QDir().mkpath(QString::fromStdString(folder_.file("logs")));
        QDir().mkpath(QString::fromStdString(folder_.file("credentials")));
        // The same password that smtp_ is built with; the service is pointed to it through
        // credentialsFolder, not through the settings text.
        pravolix::test::writeFile(folder_.file("credentials/mail-password"), "secret");
        ServiceProcess::Options options = pravolix::service::test::run(
            "[device]\ndescription = PRAVOLIX VM\nserial = PV000001\nscenario = steady\n"
            "value = 742\n",
            "[System]\nInterval=100\n[Config]\nDelay=0\nWLevel=800\nUseEM=1\nEMName=Shift\n"
            "EMAdd=shift@example.com\n[Mail]\nEMHost=127.0.0.1\nEMUser=pravolix\n"
            "EMFrom=pravolixd@example.com\nEMTls=off\nEMPort=" +
                std::to_string(smtp_.port()) +
                "\n[MQTT]\nUseMQ=1\nMQHost=127.0.0.1\nMQTls=off\nMQPrefix=plant\nMQPort=" +
                std::to_string(broker_.port()) + "\n[Service]\nStopRemind=1\nLogDir=" +
                folder_.file("logs") + "\nSocket=" + socket() + "\n");
        options.credentialsFolder = folder_.file("credentials");
        service_ = std::make_unique<ServiceProcess>(options);
        ASSERT_TRUE(service_->notify().waitFor("READY=1", 10s)) << service_->journal();
        ASSERT_TRUE(service_->notify().waitFor("STATUS=1 monitor: PV000001 742 mm Hg ok", 10s))
            << service_->journal();
        const auto end = Clock::now() + 5s;
        while (!std::filesystem::exists(socket()) && Clock::now() < end)
            std::this_thread::sleep_for(20ms);
        ASSERT_TRUE(std::filesystem::exists(socket())) << service_->journal();
        // Waits for the first state, so that a later "stopped" is a change and not the first
        // message seen.
        ASSERT_TRUE(stateBy("monitoring", Clock::now() + 5s));
    }

    std::string socket() const { return folder_.file("pravolixd.sock"); }

    // The broker's latest state message is `word` by `deadline`.
    bool stateBy(const std::string& word, Clock::time_point deadline) {
        // Looks before it checks the deadline, so a state already there counts even when the
        // deadline has passed.
        while (true) {
            const auto states = subscriber_.on(kStateTopic);
            if (!states.empty() && states.back().payload == word) return true;
            if (Clock::now() >= deadline) return false;
            std::this_thread::sleep_for(10ms);
        }
    }

    // The watching viewer's next station line for PV000001 says `word` by `deadline`.
    bool viewerSaysBy(ViewerClient& viewer, const std::string& word, Clock::time_point deadline) {
        // Takes station messages off the viewer until one fits; those with another state are
        // dropped. Each wait is the time left, so the loop as a whole keeps the deadline however
        // many messages come.
        while (Clock::now() < deadline) {
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - Clock::now());
            const auto line = viewer.next(ServiceMessage::Type::Station, wait);
            if (!line) return false;
            if (line->station.serial == "PV000001" &&
                stationStateName(viewedState(line->station)) == word)
                return true;
        }
        return false;
    }

    std::string statusLine() {
        CtlRun status(socket(), {"status"});
        EXPECT_TRUE(status.finish());
        EXPECT_EQ(status.exitCode(), 0) << status.errors();
        const auto lines = status.outputLines();
        // An empty text stands for no output, so that the caller's comparison fails instead of
        // front() being called on an empty list.
        return lines.empty() ? std::string() : lines.front();
    }

    std::string command(const char* what) {
        CtlRun run(socket(), {what, "PV000001"});
        EXPECT_TRUE(run.finish());
        EXPECT_EQ(run.exitCode(), 0) << run.errors();
        return run.errors();
    }

    // The order matters: subscriber_ needs the port of broker_, and service_ comes last so that it
    // is destroyed first, while the broker, the mail server and the folder still stand.
    pravolix::test::TempDir folder_;
    mqtt::test::MosquittoBroker broker_;
    mqtt::test::TestSubscriber subscriber_{broker_.port()};
    mail::test::PythonSmtpServer smtp_{"pravolix", "secret"};
    std::unique_ptr<ServiceProcess> service_;
};

TEST_F(StoppedStationTest, EveryPlaceSaysStoppedThenOneReminderThenMonitoringAgain) {
    // The viewer connects and watches before the stop, so that it has to be told of the change
    // while it is connected.
    ViewerClient viewer(socket());
    ASSERT_TRUE(viewer.connected());
    ASSERT_TRUE(viewer.request({ViewerRequest::Op::Watch, {}, ""}));
    // Watching once its readings come.
    ASSERT_TRUE(viewer.next(ServiceMessage::Type::Reading, 2s)) << service_->journal();

    // Taken before the stop, for the minute named in the reminder; the time point after the
    // command is the one the 1 s limits count from.
    const QDateTime stopAsked = QDateTime::currentDateTime();
    command("stop");
    const auto stopped = Clock::now();
    const auto within = stopped + 1s;
    // Ends just before the clock time, which the test cannot know for certain.
    const std::string byMe = "PV000001 stopped by " + me() + " (uid " +
                             std::to_string(::geteuid()) + ") at ";
    // systemd's status line, the broker's retained state, the watching viewer
    // and pravolixctl, each within 1 s of the stop's answer.
    EXPECT_TRUE(service_->notify().waitFor("STATUS=1 monitor: " + byMe, 1s))
        << service_->journal();
    std::cout << "[ figures  ] STATUS= stopped after " << msSince(stopped) << " ms\n";
    EXPECT_TRUE(stateBy("stopped", within));
    std::cout << "[ figures  ] broker state stopped after " << msSince(stopped) << " ms\n";
    EXPECT_EQ(mqtt::test::retainedMessage(broker_.port(), kStateTopic).payload, "stopped");
    EXPECT_TRUE(viewerSaysBy(viewer, "stopped", within));
    const std::string line = statusLine();
    std::cout << "[ figures  ] pravolixctl status done " << msSince(stopped) << " ms after\n";
    // The places are looked up one after another, yet together they must stay within 1 s, the run
    // of pravolixctl included.
    EXPECT_LE(msSince(stopped), 1000);
    // The last reading is told as old, with its time.
    ASSERT_EQ(line.rfind(byMe, 0), 0u) << line;
    EXPECT_TRUE(std::regex_match(line.substr(byMe.size()),
                                 std::regex(R"(\d\d:\d\d, last 742 mm Hg ok at \d\d:\d\d:\d\d)")))
        << line;

    // StopRemind=1: one journal warning and one e-mail after a minute.
    EXPECT_EQ(countOf(service_->journal(), kReminder), 0u);
    // The limit is the minute of StopRemind=1 with 10 s to spare.
    ASSERT_TRUE(service_->waitForJournal(kReminder, 70s)) << service_->journal();
    const auto reminded = Clock::now();
    std::cout << "[ figures  ] reminder after " << msSince(stopped) << " ms\n";
    // 59 s and not 60, as the time measured here starts after the service's answer, a little later
    // than the stop itself.
    EXPECT_GE(reminded - stopped, 59s);
    const std::string expected =
        std::string(kReminder) + me() + " at " +
        stopAsked.toString(QStringLiteral("HH:mm")).toStdString() + " and not started again";
    // The service may stamp the stop in the minute after stopAsked: asked at 14:05:59 and stopped
    // at 14:06:00 gives 14:06, so either text is accepted.
    const std::string nextMinute =
        std::string(kReminder) + me() + " at " +
        stopAsked.addSecs(60).toString(QStringLiteral("HH:mm")).toStdString() +
        " and not started again";
    const std::string journal = service_->journal();
    EXPECT_TRUE(journal.find("<4>" + expected) != std::string::npos ||
                journal.find("<4>" + nextMinute) != std::string::npos)
        << journal;
    // The mail is awaited on its own, since it may arrive after the journal line.
    const auto mailEnd = Clock::now() + 10s;
    while (countOf(smtp_.log(), kReminder) == 0 && Clock::now() < mailEnd)
        std::this_thread::sleep_for(50ms);
    const std::string mails = smtp_.log();
    EXPECT_EQ(countOf(mails, kReminder), 1u) << mails;
    EXPECT_TRUE(mails.find(expected) != std::string::npos ||
                mails.find(nextMinute) != std::string::npos)
        << mails;
    EXPECT_NE(mails.find("RCPT TO shift@example.com"), std::string::npos) << mails;
    // The broker still says stopped; no second reminder comes soon after.
    EXPECT_EQ(mqtt::test::retainedMessage(broker_.port(), kStateTopic).payload, "stopped");
    std::this_thread::sleep_for(5s);
    EXPECT_EQ(countOf(service_->journal(), kReminder), 1u) << service_->journal();
    EXPECT_EQ(countOf(smtp_.log(), kReminder), 1u);

    // The start must undo the stop in the status line, on the state topic, at the viewer and in
    // pravolixctl, again within 1 s of the answer.
    command("start");
    const auto started = Clock::now();
    EXPECT_TRUE(service_->notify().waitFor("STATUS=1 monitor: PV000001 742 mm Hg ok", 1s))
        << service_->journal();
    EXPECT_TRUE(stateBy("monitoring", started + 1s));
    EXPECT_TRUE(viewerSaysBy(viewer, "monitoring", started + 1s));
    // Compared as a whole, so a leftover "stopped by" or "last" part would fail.
    EXPECT_EQ(statusLine(), "PV000001 742 mm Hg ok");
    EXPECT_LE(msSince(started), 1000);
    EXPECT_EQ(mqtt::test::retainedMessage(broker_.port(), kStateTopic).payload, "monitoring");
}

}  // namespace
}  // namespace pravolix::ctl::test
