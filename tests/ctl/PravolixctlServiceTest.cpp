/*
 * Runs the pravolixctl program as a process of its own against a real pravolixd and judges it by
 * exit status, output and error text. A fixture starts the service, waits until it has readings of
 * both monitors and its socket exists, and then each test points CtlRun at that socket. Where a
 * command changes something, the result is looked up in the service's journal or by a second
 * watch, not just in the client's answer. The statuses checked are 0 for success, 1 for an error
 * the service reports, 3 for no service and 4 for a refused user.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QDateTime>
#include <QDir>
#include <filesystem>
#include <regex>
#include <thread>

#include "CtlRun.h"
#include "ServiceProcess.h"
#include "ViewerMessages.h"

namespace pravolix::ctl::test {
namespace {

using namespace std::chrono_literals;
using pravolix::service::test::ServiceProcess;

// Gives one [device] section ending in a newline, so that sections can be joined with + into one
// description of several monitors, as SetUp does with two.
std::string steadyMonitor(const std::string& serial, int value) {
    return "[device]\ndescription = PRAVOLIX VM\nserial = " + serial +
           "\nscenario = steady\nvalue = " + std::to_string(value) + "\n";
}

// time (its offset, or "Z" at UTC, as on the broker), serial, value, state
const std::regex kReadingLine(
    R"(^(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(?:Z|[+-]\d\d:\d\d)) (PV\d{6}) (-?\d+) )"
    R"((initial-delay|ok|warning|error)$)");

// A real pravolixd over two simulated monitors (PV000001 at 742 mm Hg,
// PV000002 at 120), a reading every 100 ms, listening on a socket in a
// folder everybody may enter, so that a user outside the group reaches it.
class PravolixctlWithService : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests can rely on a service
    // that is up, has read both monitors and has its socket in place.
    void SetUp() override {
        ASSERT_EQ(::chmod(folder_.path().c_str(), 0755), 0);
        QDir().mkpath(QString::fromStdString(logs()));
        // Delay=0 and WLevel=800 keep both steady values, 742 and 120, in the state ok, which the
        // tests expect word for word.
        service_ = std::make_unique<ServiceProcess>(pravolix::service::test::run(
            steadyMonitor("PV000001", 742) + steadyMonitor("PV000002", 120),
            "[System]\nInterval=100\n[Config]\nDelay=0\nWLevel=800\n[Service]\nLogDir=" + logs() +
                "\nSocket=" + socket() + "\n"));
        ASSERT_TRUE(service_->notify().waitFor("READY=1", 10s)) << service_->journal();
        // Waits for both values as well, since the status test expects them in its first answer.
        ASSERT_TRUE(service_->notify().waitFor(
            "STATUS=2 monitors: PV000001 742 mm Hg ok, PV000002 120 mm Hg ok", 10s))
            << service_->journal();
        // The socket file is polled for up to 5 s, on the steady clock so that a change of the
        // wall clock does not shift the limit.
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (!std::filesystem::exists(socket()) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(20ms);
        ASSERT_TRUE(std::filesystem::exists(socket())) << service_->journal();
    }

    std::string socket() const { return folder_.file("pravolixd.sock"); }
    std::string logs() const { return folder_.file("logs"); }

    // Declared before service_ and so destroyed after it: the folder with the socket and the logs
    // outlives the service object.
    pravolix::test::TempDir folder_;
    std::unique_ptr<ServiceProcess> service_;
};

TEST_F(PravolixctlWithService, StatusPrintsTheStatusLineWordsThenExit3OnceTheServiceStopped) {
    CtlRun status(socket(), {"status"});
    ASSERT_TRUE(status.finish());
    EXPECT_EQ(status.exitCode(), 0) << status.errors();
    EXPECT_EQ(status.outputLines(),
              (std::vector<std::string>{"PV000001 742 mm Hg ok", "PV000002 120 mm Hg ok"}));
    EXPECT_EQ(status.errors(), "");

    // The exit is awaited before the second run, or the client could still reach a service that is
    // shutting down and status 3 would depend on timing.
    service_->signal(SIGTERM);
    ASSERT_TRUE(service_->waitForExit(5s));
    CtlRun stopped(socket(), {"status"});
    ASSERT_TRUE(stopped.finish());
    EXPECT_EQ(stopped.exitCode(), 3);
    EXPECT_EQ(stopped.output(), "");
    EXPECT_NE(stopped.errors().find("pravolixd is not running"), std::string::npos)
        << stopped.errors();
}

TEST_F(PravolixctlWithService, WatchCountTwentyGivesTwentyReadingLinesThroughAPipe) {
    CtlRun watch(socket(), {"watch", "--count", "20"});
    // Two monitors at ten readings a second each fill 20 lines in about 1 s, so 15 s leaves room
    // for a busy machine.
    ASSERT_TRUE(watch.finish(15s)) << watch.output();
    EXPECT_EQ(watch.exitCode(), 0) << watch.errors();
    const auto lines = watch.outputLines();
    ASSERT_EQ(lines.size(), 20u) << watch.output();
    // Taken once, after the watch ended; the 60 s allowed below also cover the time the watch
    // itself took.
    const QDateTime now = QDateTime::currentDateTime();
    // Order is checked for each serial on its own, as the lines of the two monitors may
    // interleave. Equal times pass.
    std::map<std::string, QDateTime> lastOf;
    for (const std::string& line : lines) {
        std::smatch field;
        // The groups are 1 time, 2 serial, 3 value and 4 state; a line with anything before or
        // after them fails.
        ASSERT_TRUE(std::regex_match(line, field, kReadingLine)) << line;
        const QDateTime time =
            QDateTime::fromString(QString::fromStdString(field[1]), Qt::ISODateWithMs);
        ASSERT_TRUE(time.isValid()) << line;
        EXPECT_LE(std::abs(time.secsTo(now)), 60) << line;
        // The offset stands for the local zone's at that time.
        EXPECT_EQ(time.offsetFromUtc(), time.toLocalTime().offsetFromUtc()) << line;
        const std::string serial = field[2];
        EXPECT_EQ(field[3], serial == "PV000001" ? "742" : "120") << line;
        EXPECT_EQ(field[4], "ok") << line;
        if (lastOf.count(serial)) {
            EXPECT_GE(time, lastOf[serial]) << line;
        }
        lastOf[serial] = time;
    }
    EXPECT_EQ(lastOf.size(), 2u) << "both monitors' readings";
}

// The parameter is the number of the signal that ends the watch.
class WatchUntilSignal : public PravolixctlWithService,
                         public ::testing::WithParamInterface<int> {};

TEST_P(WatchUntilSignal, LinesComeAtOnceOnlyForTheSerialAndTheSignalEndsWithStatus0) {
    // Without --count the watch has no end of its own, so it is the signal that must finish it.
    CtlRun watch(socket(), {"watch", "PV000002"});
    // Ten lines a second: a buffered pipe would hold them back far longer.
    for (int i = 0; i < 5; ++i) {
        const auto line = watch.process().readLine(3s);
        ASSERT_TRUE(line) << "line " << i << " did not come; " << watch.errors();
        std::smatch field;
        ASSERT_TRUE(std::regex_match(*line, field, kReadingLine)) << *line;
        EXPECT_EQ(field[2], "PV000002") << *line;
    }
    // The maps file read below lists the libraries of a living process, so the client must not
    // have ended yet.
    ASSERT_TRUE(watch.process().running());
    // The client loads no Widgets, Gui or X library.
    const std::string maps =
        pravolix::test::readFile("/proc/" + std::to_string(watch.process().pid()) + "/maps");
    // Finding Qt Core first shows that the maps were really read; an empty text would pass the
    // checks for absent libraries too.
    EXPECT_NE(maps.find("libQt6Core"), std::string::npos);
    for (const char* library : {"libQt6Widgets", "libQt6Gui", "libX11", "libxcb", "libGL"})
        EXPECT_EQ(maps.find(library), std::string::npos) << library;

    watch.process().signal(GetParam());
    ASSERT_TRUE(watch.finish(2s));
    // Tells an exit by the program itself from a death by the signal's default action.
    EXPECT_TRUE(watch.process().exitedNormally());
    EXPECT_EQ(watch.exitCode(), 0) << watch.errors();
    EXPECT_EQ(watch.errors(), "");
}

// The names make the tests end in /Int and /Term instead of /0 and /1.
INSTANTIATE_TEST_SUITE_P(, WatchUntilSignal, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return info.param == SIGINT ? "Int" : "Term"; });

TEST_F(PravolixctlWithService, WatchSaysTheServiceWentAwayWithStatus3) {
    CtlRun watch(socket(), {"watch"});
    // The first line shows that the watch is under way, so the SIGTERM breaks a running watch. A
    // client that finds no service from the start gives another text, which the status test
    // covers.
    ASSERT_TRUE(watch.process().readLine(3s)) << watch.errors();
    service_->signal(SIGTERM);
    ASSERT_TRUE(watch.finish(5s));
    EXPECT_EQ(watch.exitCode(), 3);
    EXPECT_NE(watch.errors().find("pravolixd went away"), std::string::npos) << watch.errors();
}

// The serials of `count` readings of both monitors.
std::set<std::string> serialsWatched(const std::string& socket, int count) {
    // EXPECT and not ASSERT, as ASSERT returns without a value and this function must return a
    // set. With both monitors running, ten readings hold about five of each; a stopped one leaves
    // its serial out of the set.
    CtlRun watch(socket, {"watch", "--count", std::to_string(count), "PV000001", "PV000002"});
    EXPECT_TRUE(watch.finish(10s));
    EXPECT_EQ(watch.exitCode(), 0) << watch.errors();
    std::set<std::string> serials;
    for (const std::string& line : watch.outputLines()) {
        std::smatch field;
        if (std::regex_match(line, field, kReadingLine)) serials.insert(field[2]);
    }
    return serials;
}

TEST_F(PravolixctlWithService, StopAndStartSwitchOneStationsRequestsAndTheJournalNamesTheUser) {
    CtlRun stop(socket(), {"stop", "PV000001"});
    ASSERT_TRUE(stop.finish());
    EXPECT_EQ(stop.exitCode(), 0) << stop.errors();
    // The journal names the user who ran the client, so this test must run as root to find uid 0.
    EXPECT_TRUE(service_->waitForJournal(
        "PV000001: requests stopped by root (uid 0) through the viewer interface", 2s))
        << service_->journal();
    // A reading asked for before the stop may still come.
    std::this_thread::sleep_for(500ms);
    // Ten readings take PV000002 about 1 s alone, long enough for PV000001 to show up if its
    // requests still ran.
    EXPECT_EQ(serialsWatched(socket(), 10), (std::set<std::string>{"PV000002"}));

    CtlRun start(socket(), {"start", "PV000001"});
    ASSERT_TRUE(start.finish());
    EXPECT_EQ(start.exitCode(), 0) << start.errors();
    EXPECT_TRUE(service_->waitForJournal(
        "PV000001: requests started by root (uid 0) through the viewer interface", 2s))
        << service_->journal();
    // Watches PV000001 alone: if its requests had stayed stopped, three lines would not come and
    // finish would run into its 5 s.
    CtlRun again(socket(), {"watch", "--count", "3", "PV000001"});
    ASSERT_TRUE(again.finish(5s)) << "no reading of PV000001 after start";
    EXPECT_EQ(again.exitCode(), 0) << again.errors();
    EXPECT_EQ(again.outputLines().size(), 3u);
}

TEST_F(PravolixctlWithService, AStationTheServiceDoesNotWatchIsTheServicesErrorWithStatus1) {
    for (const char* command : {"stop", "start"}) {
        CtlRun run(socket(), {command, "PV999999"});
        ASSERT_TRUE(run.finish());
        EXPECT_EQ(run.exitCode(), 1) << command;
        EXPECT_NE(run.errors().find("PV999999"), std::string::npos) << command << run.errors();
        EXPECT_EQ(run.output(), "") << command;
    }
    // The journal's stop and start lines begin with the serial, as in "PV000001: requests
    // stopped"; none may exist for the unknown one.
    EXPECT_EQ(service_->journal().find("PV999999: requests"), std::string::npos);
}

TEST_F(PravolixctlWithService, AUserOutsideTheGroupGetsTheRefusalWithStatus4AndChangesNothing) {
    // A copy everybody may run, wherever the build stands.
    const std::string program = folder_.file("pravolixctl");
    std::filesystem::copy_file(PRAVOLIXCTL_PATH, program);
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    // Put in front of the command line, setpriv switches to uid and gid 65534, drops the
    // supplementary groups and then runs the copy. Without --clear-groups the process could keep a
    // group that grants access. The switch itself needs root.
    const std::vector<std::string> nobody{"setpriv", "--reuid=65534", "--regid=65534",
                                          "--clear-groups", program};
    // The count makes a watch that is let in against expectation end by itself instead of running
    // into the time limit.
    const std::vector<std::vector<std::string>> commands{
        {"status"}, {"watch", "--count", "1"}, {"stop", "PV000001"}};
    for (const auto& command : commands) {
        CtlRun run(socket(), command, nobody);
        ASSERT_TRUE(run.finish()) << command[0];
        EXPECT_EQ(run.exitCode(), 4) << command[0] << ": " << run.errors();
        EXPECT_EQ(run.errors(), std::string("pravolixctl: ") + kRefusalText + "\n") << command[0];
        EXPECT_EQ(run.output(), "") << command[0];
    }
    EXPECT_EQ(service_->journal().find("requests stopped"), std::string::npos);
    // The exit status alone would not show that the stop had no effect; readings of both monitors
    // do.
    EXPECT_EQ(serialsWatched(socket(), 10), (std::set<std::string>{"PV000001", "PV000002"}));
}

}  // namespace
}  // namespace pravolix::ctl::test
