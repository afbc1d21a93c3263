/*
 * Runs the service as a whole with several simulated monitors and checks what is seen from
 * outside: status and watchdog messages, journal, logs, broker messages and exit code. The
 * simulation text decides when a monitor hangs, vanishes or appears, counted in readings or
 * seconds, and the pauses in the tests are worked out from these numbers and the 100 ms interval.
 * The level of 800 stands above the simulated values, so the monitors report ok. Each test starts
 * its own service in its own folder, and most wait for READY=1 before they look further.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <chrono>
#include <thread>

#include "MosquittoBroker.h"
#include "ServiceProcess.h"
#include "TestSubscriber.h"

namespace pravolix::service::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// `more` adds lines to the same [device] section, such as hang_after. The text ends with a line
// break, so sections can be joined as they are.
std::string steadyMonitor(const std::string& serial, int value, const std::string& more = {}) {
    return "[device]\ndescription = PRAVOLIX VM\nserial = " + serial +
           "\nscenario = steady\nvalue = " + std::to_string(value) + "\n" + more;
}

const std::string kThreeMonitors =
    steadyMonitor("PV000001", 742) + steadyMonitor("PV000002", 120) + steadyMonitor("PV000003", 38);

// Records after the header's seven lines.
std::size_t recordsIn(const std::string& path) {
    const std::string text = pravolix::test::readFile(path);
    // A log that ends in the middle of a record would give a wrong count, so the end is checked
    // first.
    EXPECT_TRUE(text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) << path;
    // A text with 27 line ends has 20 records.
    return countOf(text, "\r\n") - 7;
}

TEST(ServiceProcessTest, ThreeMonitorsReadyStatusWatchdogAndACleanSigterm) {
    // Broker and subscriber are there before the service starts, so its first messages are not
    // missed.
    mqtt::test::MosquittoBroker broker;
    mqtt::test::TestSubscriber subscriber(broker.port());
    ServiceProcess service(run(kThreeMonitors,
                               "[System]\nInterval=100\n[Config]\nDelay=0\nWLevel=800\n"
                               "[MQTT]\nUseMQ=1\nMQHost=127.0.0.1\nMQTls=off\nMQPort=" +
                                   std::to_string(broker.port()) + "\n",
                               1000ms));
    ASSERT_TRUE(service.notify().waitFor("READY=1", 5s)) << service.journal();
    const auto status = service.notify().waitFor(
        "STATUS=3 monitors: PV000001 742 mm Hg ok, "
        "PV000002 120 mm Hg ok, PV000003 38 mm Hg ok",
        5s);
    EXPECT_TRUE(status) << service.journal();

    // WatchdogSec=1: a ping at least every half second.
    std::vector<Clock::time_point> pings;
    // The times are those noted with each message, so the gaps do not depend on how fast this loop
    // runs.
    for (const auto& message : service.notify().collect(2s))
        if (message.text == "WATCHDOG=1") pings.push_back(message.at);
    // With gaps of at most 500 ms, 2 s hold at least four pings, for example at 0.4, 0.9, 1.4 and
    // 1.9 s.
    ASSERT_GE(pings.size(), 4u);
    for (std::size_t i = 1; i < pings.size(); ++i)
        EXPECT_LE(pings[i] - pings[i - 1], 500ms) << "between pings " << i - 1 << " and " << i;

    const auto stopAsked = Clock::now();
    service.signal(SIGTERM);
    ASSERT_TRUE(service.waitForExit(2s));
    EXPECT_LE(Clock::now() - stopAsked, 2s);
    EXPECT_TRUE(service.exitedNormally());
    EXPECT_EQ(service.exitCode(), 0);
    EXPECT_NE(service.journal().find("<6>Stopped"), std::string::npos) << service.journal();

    // Every reading taken is both in its log and on the broker, "offline" last.
    const std::string day = QDate::currentDate().toString(QStringLiteral("yyMMdd")).toStdString();
    for (const std::string serial : {"PV000001", "PV000002", "PV000003"}) {
        const auto statuses = subscriber.waitFor("pravolix/" + serial + "/status", 2, 5s);
        ASSERT_FALSE(statuses.empty()) << serial;
        EXPECT_EQ(statuses.back().payload, "offline") << serial;
        // The service has ended, so the log no longer grows, and its count is the number of
        // readings the broker must have passed on.
        const std::size_t logged =
            recordsIn(service.logs() + "/PRAVOLIX_" + serial + "_" + day + ".txt");
        EXPECT_GE(logged, 10u) << serial;
        const auto published = subscriber.waitFor("pravolix/" + serial + "/reading", logged, 5s);
        EXPECT_EQ(published.size(), logged) << serial;
    }
}

TEST(ServiceProcessTest, AHungMonitoringThreadStopsTheWatchdogPings) {
    // Only PV000002 hangs. PV000001 goes on reading, and the pings must stop all the same.
    ServiceProcess service(
        run(steadyMonitor("PV000001", 742) + steadyMonitor("PV000002", 742, "hang_after = 20\n"),
            "[System]\nInterval=100\n[Config]\nDelay=0\nWLevel=800\n", 1000ms));
    ASSERT_TRUE(service.notify().waitFor("READY=1", 5s)) << service.journal();
    EXPECT_TRUE(service.notify().waitFor("WATCHDOG=1", 1s));
    // Twenty readings at 100 ms, then its driver call never returns.
    std::this_thread::sleep_for(3500ms);
    // Messages from before this point, pings among them, are not to count in the collection below.
    service.notify().receive(0ms);
    // 1.5 s is longer than the watchdog time of 1 s, so a service that still pinged would be
    // noticed.
    const auto after = service.notify().collect(1500ms);
    for (const auto& message : after) EXPECT_NE(message.text, "WATCHDOG=1");
    // The hung call does not come back, so the test does not ask for a clean stop.
    service.signal(SIGKILL);
}

// A monitor whose driver call hangs is dropped by SIGHUP while it is stuck.
// Its thread is let go; when the call comes back, the thread runs what was
// queued for it without the station that was dropped, and ends. The other
// monitor goes on throughout, and the end is clean.
TEST(ServiceProcessTest, AStuckMonitorDroppedByHangupEndsOnItsOwnWhenItsCallComesBack) {
    const std::string settings = "[System]\nInterval=100\n[Config]\nDelay=0\nWLevel=800\n";
    ServiceProcess service(
        run(steadyMonitor("PV000001", 742) +
                steadyMonitor("PV000002", 742, "hang_after = 10\nhang_seconds = 5\n"),
            settings));
    ASSERT_TRUE(service.notify().waitFor("READY=1", 5s)) << service.journal();
    // Ten readings at 100 ms, then its request hangs for 5 s.
    std::this_thread::sleep_for(1500ms);
    // The request hangs from about 1 s after the start until about 6 s; this is about 1.5 s, well
    // inside the hang.
    const auto hung = Clock::now();
    // Serials now names PV000001 alone, which drops PV000002.
    pravolix::test::writeFile(service.settingsPath(), settings + "[Service]\nSerials=PV000001\n");
    service.signal(SIGHUP);
    ASSERT_TRUE(service.waitForJournal("PV000002 is no longer watched", 5s)) << service.journal();
    ASSERT_TRUE(service.waitForJournal("Settings read again", 5s)) << service.journal();

    const std::string day = QDate::currentDate().toString(QStringLiteral("yyMMdd")).toStdString();
    const std::string log = service.logs() + "/PRAVOLIX_PV000001_" + day + ".txt";
    const std::size_t before = recordsIn(log);
    // Past the stuck call's return and what its thread then runs.
    std::this_thread::sleep_until(hung + 8s);
    // A wait of 0 ms only asks whether the process has ended. By now, about 9.5 s after the start,
    // the call has been back for some 3 s.
    EXPECT_FALSE(service.waitForExit(0ms)) << "ended while the stuck call came back\n"
                                           << service.journal();
    // Twenty records take 2 s at 100 ms, so the bound leaves room for a slow machine.
    EXPECT_GE(recordsIn(log), before + 20) << "PV000001 stopped while PV000002 hung";
    // The reports of a build with AddressSanitizer or ThreadSanitizer go to stderr, which is the
    // journal here. A thread that touched its dropped station would show up this way.
    EXPECT_EQ(service.journal().find("Sanitizer"), std::string::npos) << service.journal();

    service.signal(SIGTERM);
    ASSERT_TRUE(service.waitForExit(3s)) << service.journal();
    EXPECT_TRUE(service.exitedNormally()) << service.journal();
    EXPECT_EQ(service.exitCode(), 0) << service.journal();
    EXPECT_EQ(service.journal().find("Sanitizer"), std::string::npos) << service.journal();
}

struct BadFile {
    const char* name;
    const char* settings;
    // Follows the file's path in the journal line, so the test compares the words in this order.
    const char* lineAndKey;
};

class BadSettingsFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadSettingsFile, ExitsWith78NamingFileLineAndKey) {
    ServiceProcess service(run(kThreeMonitors, GetParam().settings));
    ASSERT_TRUE(service.waitForExit(10s));
    EXPECT_EQ(service.exitCode(), 78);
    const std::string journal = service.journal();
    EXPECT_NE(
        journal.find("<3>Bad setting in " + service.settingsPath() + " " + GetParam().lineAndKey),
        std::string::npos)
        << journal;
    // One line and no more: the service says what is wrong and ends without further messages.
    EXPECT_EQ(countOf(journal, "\n"), 1u) << journal;
    EXPECT_FALSE(service.notify().waitFor("READY=1", 100ms));
}

INSTANTIATE_TEST_SUITE_P(
    , BadSettingsFile,
    ::testing::Values(BadFile{"Level", "[System]\nInterval=1000\n[Config]\nWLevel=1OO\n",
                              "line 4, key [Config] WLevel"},
                      BadFile{"ReArm", "[Service]\nSerials=PV000001\nReArm=ten\n",
                              "line 3, key [Service] ReArm"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ServiceProcessTest, AMonitorPluggedInLaterIsWatchedAndAnUnpluggedOneComesBack) {
    // PV000002 goes after ten readings, about 1 s, and is back 3 s later. PV000004 is not there
    // for the first 4 s, so the service gets ready with two monitors.
    ServiceProcess service(
        run(steadyMonitor("PV000001", 742) +
                steadyMonitor("PV000002", 742, "unplug_after = 10\nunplug_seconds = 3\n") +
                steadyMonitor("PV000004", 55, "appear_seconds = 4\n"),
            "[System]\nInterval=100\n[Config]\nDelay=0\nWLevel=800\n"));
    const auto ready = service.notify().waitFor("READY=1", 5s);
    ASSERT_TRUE(ready) << service.journal();
    EXPECT_TRUE(service.waitForJournal("Ready: 2 monitors", 2s)) << service.journal();

    const auto found = service.notify().waitFor("PV000004 55 mm Hg ok", 10s);
    ASSERT_TRUE(found) << service.journal();
    // The first 4 s are the monitor's own appear_seconds; the other 6 s are for finding it and
    // taking a reading.
    EXPECT_LE(found->at - ready->at, 4s + 5s + 1s);

    // PV000002 may have gone and come back while the test waited for PV000004. The journal is
    // searched from its start, so both lines are still found.
    EXPECT_TRUE(service.waitForJournal("<3>PV000002: monitor lost", 10s)) << service.journal();
    EXPECT_TRUE(service.waitForJournal("<5>PV000002: answering again", 10s)) << service.journal();
    service.signal(SIGTERM);
    EXPECT_TRUE(service.waitForExit(2s));
}

TEST(ServiceProcessTest, ListPrintsTheMonitorsAndExits) {
    ServiceProcess service(run(kThreeMonitors, "", 0ms, {"--list"}));
    ASSERT_TRUE(service.waitForExit(5s));
    EXPECT_EQ(service.exitCode(), 0);
    const std::string listed = pravolix::test::readFile(service.folder() + "/stdout");
    // The whole output is compared, so a line too many on stdout fails as well.
    EXPECT_EQ(listed, "PV000001\tPRAVOLIX VM\nPV000002\tPRAVOLIX VM\nPV000003\tPRAVOLIX VM\n");
}

}  // namespace
}  // namespace pravolix::service::test
