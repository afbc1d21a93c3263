/*
 * Runs the station service as a child process over simulated monitors, talks to it through its
 * viewer socket, and checks its replies against its journal, its notify messages and its logs. The
 * ViewerSocketTest fixture gives each of its tests a new service with two monitors and waits for
 * READY=1 before a viewer connects; the other tests start services with settings of their own.
 * Pushed readings can come between the replies, so tests with a watch pick messages by type.
 * SocketPlaceTest plays one course of events over several places where the socket cannot be made
 * at first.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDate>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <thread>

#include "ChildProcess.h"
#include "ServiceProcess.h"
#include "ViewerClient.h"

namespace pravolix::service::test {
namespace {

using namespace std::chrono_literals;
using Type = ServiceMessage::Type;
using Op = ViewerRequest::Op;

// Gives one [device] section. It ends in a newline so that sections can simply be joined, as in
// kTwoMonitors.
std::string steadyMonitor(const std::string& serial, int value) {
    return "[device]\ndescription = PRAVOLIX VM\nserial = " + serial +
           "\nscenario = steady\nvalue = " + std::to_string(value) + "\n";
}

// The higher serial stands first, so a service that kept this order would fail the status test,
// which expects PV000001 first.
const std::string kTwoMonitors = steadyMonitor("PV000002", 120) + steadyMonitor("PV000001", 742);
// The monitors' values in these tests, such as 742 and 120, lie below WLevel=800, and the expected
// summaries call them ok.
const std::string kFast = "[System]\nInterval=100\n[Config]\nDelay=0\nWLevel=800\n";

// Looks up the effective user, and falls back on the bare uid where it has no passwd entry. The
// hello's user and the names in the journal are compared with this text.
std::string me() {
    const passwd* entry = getpwuid(geteuid());
    return entry ? entry->pw_name : std::to_string(geteuid());
}

// The date is taken at the time of the call: on 18 December 2026, PV000001 gives
// PRAVOLIX_PV000001_261218.txt. A test that follows one file over time keeps the returned path.
std::string logOf(const ServiceProcess& service, const std::string& serial) {
    const std::string day = QDate::currentDate().toString(QStringLiteral("yyMMdd")).toStdString();
    return service.logs() + "/PRAVOLIX_" + serial + "_" + day + ".txt";
}

class ViewerSocketTest : public testing::Test {
protected:
    // A failed ASSERT here keeps the test's body from running, so no test talks to a service that
    // did not start; the journal printed with it tells why.
    void SetUp() override {
        ASSERT_TRUE(service_.notify().waitFor("READY=1", 5s)) << service_.journal();
    }

    // A viewer past its hello.
    std::unique_ptr<ViewerClient> viewer() {
        auto client = std::make_unique<ViewerClient>(service_.socketPath());
        EXPECT_TRUE(client->connected());
        // The hello must be the very first line, hence message() and not next(). Once it is taken
        // here, the next message a test sees is the answer to its own request, unless it watches.
        const auto hello = client->message(2s);
        EXPECT_TRUE(hello && hello->type == Type::Hello);
        if (hello) {
            EXPECT_EQ(hello->user, me());
            EXPECT_EQ(hello->version, "1.0.2.7");
        }
        return client;
    }

    // A member of the fixture, so it is started anew for each test: stations stopped or places
    // filled in one test do not reach the next.
    ServiceProcess service_{run(kTwoMonitors, kFast)};
};

TEST_F(ViewerSocketTest, StatusListsEachStationSortedWithItsLastReading) {
    auto client = viewer();
    // Waiting for this status makes sure both stations have a reading, which the checks of
    // station.last below need; a report with no reading yet would say "starting".
    ASSERT_TRUE(service_.notify().waitFor(
        "STATUS=2 monitors: PV000001 742 mm Hg ok, PV000002 120 mm Hg ok", 5s));
    client->request({Op::Status, {}, ""});
    const auto status = client->next(Type::Status, 2s);
    ASSERT_TRUE(status);
    ASSERT_EQ(status->stations.size(), 2u);
    struct Expected {
        const char* serial;
        int value;
        const char* summary;
    };
    const Expected expected[] = {{"PV000001", 742, "742 mm Hg ok"},
                                 {"PV000002", 120, "120 mm Hg ok"}};
    for (std::size_t i = 0; i < 2; ++i) {
        const StationView& station = status->stations[i];
        EXPECT_EQ(station.serial, expected[i].serial);
        EXPECT_EQ(stationStateName(viewedState(station)), "monitoring");
        EXPECT_EQ(station.link, LinkState::Answering);
        EXPECT_TRUE(station.requests);
        EXPECT_EQ(station.log, logOf(service_, expected[i].serial));
        EXPECT_EQ(station.summary, expected[i].summary);
        ASSERT_TRUE(station.last);
        EXPECT_EQ(station.last->value, expected[i].value);
        EXPECT_EQ(station.last->state, ReadingState::VacuumOk);
        // The distance from now is taken without its sign, so a time too far ahead fails like one
        // too old.
        EXPECT_LE(std::abs(station.last->time.msecsTo(QDateTime::currentDateTime())), 2000);
    }
}

// The station's history as a viewer asks for it, oldest first; live
// readings that come meanwhile are passed over.
std::vector<TakenReading> historyOf(ViewerClient& client, const std::string& serial) {
    // The answer comes in pieces of at most 500 readings and ends with HistoryEnd.
    client.request({Op::History, {}, serial});
    std::vector<TakenReading> readings;
    while (true) {
        // The 2 s count anew for each message of whatever type, so a long history may take longer
        // altogether. On silence the test fails, but the readings got so far are still returned.
        const auto message = client.message(2s);
        if (!message) {
            ADD_FAILURE() << "no end of the history of " << serial;
            return readings;
        }
        if (message->type == Type::HistoryEnd) return readings;
        if (message->type != Type::History) continue;
        EXPECT_EQ(message->serial, serial);
        EXPECT_LE(message->readings.size(), 500u);
        readings.insert(readings.end(), message->readings.begin(), message->readings.end());
    }
}

TEST_F(ViewerSocketTest, WatchPushesEveryReadingOfTheWatchedStationOnly) {
    auto client = viewer();
    // PV000001 is left out of the list. next() skips by type and not by station, so a reading of
    // PV000001 pushed by mistake would fail the check of the serial below.
    client->request({Op::Watch, {"PV000002"}, ""});
    std::vector<QDateTime> pushed;
    for (int i = 0; i < 20; ++i) {
        const auto reading = client->next(Type::Reading, 2s);
        ASSERT_TRUE(reading) << i;
        EXPECT_EQ(reading->reading.serial, "PV000002");
        EXPECT_EQ(reading->reading.reading.value, 120);
        EXPECT_EQ(reading->reading.reading.text, "120");
        pushed.push_back(reading->reading.reading.time);
    }
    // None skipped: the station's own record of what it took in that span
    // (its history) holds exactly the readings pushed, a slow tick or not.
    std::vector<QDateTime> taken;
    // Only the span from the first to the last push is compared. The history also holds readings
    // from before the watch and those taken while the twentieth push was being read, and these lie
    // outside it.
    for (const TakenReading& reading : historyOf(*client, "PV000002"))
        if (reading.time >= pushed.front() && reading.time <= pushed.back())
            taken.push_back(reading.time);
    // The lists are compared in order, so a skipped, doubled or swapped push fails.
    EXPECT_EQ(taken, pushed);
}

TEST_F(ViewerSocketTest, HistoryHoldsTheReadingsTakenSoFarOldestFirst) {
    // The viewer connects only after this pause, so the readings it gets are ones the service kept
    // without being watched.
    std::this_thread::sleep_for(1500ms);
    auto client = viewer();
    const std::vector<TakenReading> readings = historyOf(*client, "PV000001");
    ASSERT_GE(readings.size(), 8u);
    // Two readings may share a time; only a step back fails.
    for (std::size_t i = 1; i < readings.size(); ++i)
        EXPECT_LE(readings[i - 1].time, readings[i].time) << i;
    for (const TakenReading& reading : readings) EXPECT_EQ(reading.value, 742);

    // An unknown serial is no error for a history, unlike for a stop: the end comes at once, with
    // no readings before it.
    client->request({Op::History, {}, "PV000009"});
    const auto none = client->message(2s);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->type, Type::HistoryEnd);
}

TEST_F(ViewerSocketTest, StopAndStartNameTheUserInTheJournal) {
    auto watcher = viewer();
    // No station is named, yet news and readings of PV000001 are expected below: an empty list
    // does not narrow the watch.
    watcher->request({Op::Watch, {}, ""});
    auto client = viewer();
    client->request({Op::Stop, {}, "PV000001"});
    const auto stopped = client->next(Type::Done, 2s);
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->op, Op::Stop);
    EXPECT_EQ(stopped->serial, "PV000001");
    // The request carries no user, so the service has to learn the name and uid from the
    // connection itself.
    const std::string who = me() + " (uid " + std::to_string(geteuid()) + ")";
    EXPECT_TRUE(service_.waitForJournal(
        "PV000001: requests stopped by " + who + " through the viewer interface", 2s))
        << service_.journal();

    // The watcher is told, and no reading of the stopped station comes any more.
    bool told = false;
    // The loop runs its full 1.5 s even after the news has come, because the time after it is what
    // shows that the readings have ceased. Readings before the news are not counted, and those of
    // the other station are passed over.
    const auto until = std::chrono::steady_clock::now() + 1500ms;
    int after = 0;
    while (std::chrono::steady_clock::now() < until) {
        const auto message = watcher->message(500ms);
        if (!message) continue;
        if (message->type == Type::Station && message->station.serial == "PV000001") {
            EXPECT_FALSE(message->station.requests);
            told = true;
        } else if (told && message->type == Type::Reading &&
                   message->reading.serial == "PV000001") {
            ++after;
        }
    }
    EXPECT_TRUE(told);
    EXPECT_LE(after, 1);  // one reply may have been on its way

    client->request({Op::Start, {}, "PV000001"});
    ASSERT_TRUE(client->next(Type::Done, 2s));
    EXPECT_TRUE(service_.waitForJournal(
        "PV000001: requests started by " + who + " through the viewer interface", 2s));
    const auto again = watcher->next(Type::Reading, 2s);
    ASSERT_TRUE(again);
    // One line for the stop and one for the start. This is counted before the stop below, which
    // names a station that does not exist.
    EXPECT_EQ(countOf(service_.journal(), "through the viewer interface"), 2u);

    client->request({Op::Stop, {}, "PV000009"});
    const auto error = client->next(Type::Error, 2s);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "no station PV000009");
}

TEST_F(ViewerSocketTest, BadLinesGetAnErrorAndTheViewerStays) {
    auto client = viewer();
    struct Case {
        std::string line;
        const char* message;
    };
    // The second line begins with a NUL byte, so its length of 4 must be given: made from the
    // literal alone, the string would be empty, nothing would be sent and no error would come
    // back.
    const Case cases[] = {
        {"garbage\n", "not a JSON object"},
        {std::string("\0\1\2\n", 4), "not a JSON object"},
        {"{\"op\":\"reboot\"}\n", "unknown op \"reboot\""},
        {"{\"op\":\"stop\"}\n", "\"serial\" must be a string"},
        {"\n", "not a JSON object"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(client->send(c.line));
        // message() and not next(): the error must be the next line to arrive, one for each bad
        // line, so an extra or missing answer shows up in the following case.
        const auto error = client->message(2s);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->type, Type::Error);
        EXPECT_EQ(error->message, c.message);
    }
    // The same connection is used after all the errors, which shows that none of them closed it.
    client->request({Op::Status, {}, ""});
    EXPECT_TRUE(client->next(Type::Status, 2s));
}

TEST_F(ViewerSocketTest, ALineOverTheLimitDropsOnlyThatViewer) {
    // This viewer stays silent until the end, when its status request shows that the drop hit the
    // other connection alone.
    auto other = viewer();
    auto client = viewer();
    // 4096 bytes with the newline are still a line.
    ASSERT_TRUE(client->send(std::string(4095, 'x') + "\n"));
    // An error about the content, and not a close, shows that the length was accepted.
    const auto error = client->message(2s);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->type, Type::Error);
    // There is no newline yet, but 4096 bytes without one can only become a line of 4097 or more,
    // so the service can drop the viewer without waiting for the line's end.
    ASSERT_TRUE(client->send(std::string(4096, 'x')));
    EXPECT_TRUE(client->closedWithin(2s));
    EXPECT_TRUE(service_.waitForJournal("dropped: it sent a line longer than 4096 bytes", 2s));
    EXPECT_EQ(countOf(service_.journal(), "dropped:"), 1u);
    other->request({Op::Status, {}, ""});
    EXPECT_TRUE(other->next(Type::Status, 2s));
}

TEST_F(ViewerSocketTest, AUsersViewersPastAQuarterOfThePlacesGetTheBusyLineTheOthersStay) {
    std::vector<std::unique_ptr<ViewerClient>> crowd;
    // viewer() reads each hello, so all 16 are known to hold their places before the next one
    // connects.
    for (std::size_t i = 0; i < 16; ++i) crowd.push_back(viewer());
    const std::string who = me() + " (uid " + std::to_string(geteuid()) + ")";
    for (int i = 0; i < 3; ++i) {
        // Made directly and not with viewer(), since the busy line comes in place of the hello and
        // viewer() would count that as a failure.
        ViewerClient over(service_.socketPath());
        const auto busy = over.message(2s);
        ASSERT_TRUE(busy) << service_.journal();
        EXPECT_EQ(busy->type, Type::Busy);
        EXPECT_EQ(busy->viewers, 16u);
        EXPECT_EQ(busy->message, "The station service is busy: it serves 16 viewers, 16 of them for " +
                                     who + ", as many as one user may hold; try again later");
        EXPECT_TRUE(over.closedWithin(2s));
    }
    // One journal line for the three.
    EXPECT_TRUE(service_.waitForJournal(
        "Viewers of " + who + " reached 16, the most one user may hold", 2s));
    EXPECT_EQ(countOf(service_.journal(), "the most one user may hold"), 1u) << service_.journal();
    // The refusals must not have cost an earlier viewer its place; the oldest is asked.
    crowd.front()->request({Op::Status, {}, ""});
    EXPECT_TRUE(crowd.front()->next(Type::Status, 2s));
    // One leaves: there is room again.
    crowd.pop_back();
    // pop_back closed the socket, but the service frees the place only when its own loop has seen
    // the end of that connection. Without the pause the next viewer could come too early and be
    // told busy.
    std::this_thread::sleep_for(200ms);
    ViewerClient next(service_.socketPath());
    EXPECT_TRUE(next.next(Type::Hello, 2s));
}

TEST_F(ViewerSocketTest, TheSocketIsOpenToAllAndTheServiceStopsCleanly) {
    struct stat found {};
    ASSERT_EQ(::stat(service_.socketPath().c_str(), &found), 0);
    EXPECT_TRUE(S_ISSOCK(found.st_mode));
    // The mask leaves out the bits of the file type. Mode 0666 lets every user connect; who is
    // served is decided after that, as the test of the refusal shows.
    EXPECT_EQ(found.st_mode & 0777, 0666u);
    auto client = viewer();
    // A viewer is still connected at this point, so the test also shows that an open connection
    // does not hold up the exit.
    service_.signal(SIGTERM);
    ASSERT_TRUE(service_.waitForExit(3s));
    EXPECT_EQ(service_.exitCode(), 0);
    EXPECT_TRUE(client->closedWithin(1s));
}

TEST(ViewerSocketAloneTest, AUserOutsideTheGroupGetsTheRefusalAsItsOnlyLine) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a client as nobody";
    ServiceProcess service(run(kTwoMonitors, kFast));
    ASSERT_TRUE(service.notify().waitFor("READY=1", 5s)) << service.journal();
    // nobody must reach the socket to be refused by the service, not by the folder.
    ASSERT_EQ(::chmod(service.folder().c_str(), 0755), 0);
    pravolix::test::ChildProcess::Options options;
    options.readOutput = true;
    options.mergeErrors = true;  // a client's own failure shows as the line
    // Membership of a group decides who is served, so --clear-groups is needed besides the new uid
    // and gid: a supplementary group inherited from the test's own process could let the client
    // in.
    pravolix::test::ChildProcess client(
        "setpriv",
        {"--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/python3", "-c",
         "import socket,sys\n"
         "s=socket.socket(socket.AF_UNIX)\n"
         "s.connect(sys.argv[1])\n"
         "sys.stdout.buffer.write(s.makefile('rb').read())\n",
         service.socketPath()},
        options);
    // The script writes only after it has read to the end of the stream. So this line cannot come
    // before the service has closed the connection, and anything sent after the refusal would
    // follow it in the output.
    const auto first = client.readLine(5s);
    ASSERT_TRUE(first) << client.output();
    EXPECT_EQ(*first,
              "{\"message\":\"Only root and members of the group pravolix may use the station "
              "service\",\"type\":\"refused\"}");
    // Then the close: nothing more, and the client ends.
    EXPECT_FALSE(client.readLine(2s)) << client.output();
    EXPECT_TRUE(client.waitForExit(2s));
}

TEST(ViewerSocketAloneTest, ServicesSideBySideEachServeTheirOwnStations) {
    ServiceProcess first(run(steadyMonitor("PV000001", 742), kFast));
    ServiceProcess second(run(steadyMonitor("PV000005", 55), kFast));
    for (ServiceProcess* service : {&first, &second})
        ASSERT_TRUE(service->notify().waitFor("READY=1", 5s)) << service->journal();
    struct Case {
        ServiceProcess* service;
        const char* serial;
    };
    // Both services run all the while. A station seen by the wrong one would show as a second
    // entry or as another serial.
    for (const Case& c : {Case{&first, "PV000001"}, Case{&second, "PV000005"}}) {
        ViewerClient client(c.service->socketPath());
        ASSERT_TRUE(client.next(Type::Hello, 2s));
        client.request({Op::Status, {}, ""});
        const auto status = client.next(Type::Status, 2s);
        ASSERT_TRUE(status);
        ASSERT_EQ(status->stations.size(), 1u);
        EXPECT_EQ(status->stations[0].serial, c.serial);
    }
}

// A socket bound there before and never removed, as after a crash.
void leaveStaleSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // bind makes the socket's file, and closing the descriptor leaves it there. With nobody
    // listening behind it, a connect to this path is refused.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

TEST(ViewerSocketAloneTest, AStaleSocketIsReplaced) {
    pravolix::test::TempDir folder;
    const std::string stale = folder.file("stale.sock");
    leaveStaleSocket(stale);
    // A plain bind to a path that already exists fails with EADDRINUSE, so the service has to
    // clear the old socket away before it can serve here. An ordinary file at the path is another
    // matter: the FileInTheWay case expects it to be kept.
    ServiceProcess replaced(
        run(steadyMonitor("PV000001", 742), kFast + "[Service]\nSocket=" + stale + "\n"));
    ASSERT_TRUE(replaced.notify().waitFor("READY=1", 5s)) << replaced.journal();
    ViewerClient client(stale);
    EXPECT_TRUE(client.next(Type::Hello, 2s));
}

// A place where no socket can be made: the service says why once, in a
// person's words, watches its monitor as usual (log, watchdog), and takes
// the socket within 10 s of the place being set right, where it can be.
struct SocketPlace {
    const char* name;
    std::string socket;  // below the test's folder
    // Puts an ordinary file at the socket's path before the service starts.
    bool fileInTheWay;
    // After the path's own words; "%" stands for the test's folder, "#" for the path's length.
    std::string why;
    // Sets the place right; none: nothing can.
    std::function<void(const std::string& folder)> setRight;
};

// GoogleTest finds this function through the type's namespace and prints the name where it would
// otherwise print the bytes of the struct.
void PrintTo(const SocketPlace& place, std::ostream* out) { *out << place.name; }

class SocketPlaceTest : public testing::TestWithParam<SocketPlace> {};

// Replaces the first of each mark and leaves a text without marks as it is. With a test folder of
// 20 characters, the socket of NameTooLong has 20 + 1 + 120 + 5 = 146 bytes, so "#" becomes 146.
std::string filledIn(std::string text, const std::string& folder, const std::string& socket) {
    if (const auto at = text.find('%'); at != std::string::npos) text.replace(at, 1, folder);
    if (const auto at = text.find('#'); at != std::string::npos)
        text.replace(at, 1, std::to_string(socket.size()));
    return text;
}

// A file that does not exist yet counts as 0 bytes. The error code keeps file_size from throwing,
// so a test can ask again and again until the first reading is written.
std::size_t sizeOf(const std::string& path) {
    std::error_code none;
    const auto size = std::filesystem::file_size(path, none);
    return none ? 0 : static_cast<std::size_t>(size);
}

// Waits for `done` within `wait`, reading the notify socket as systemd does
// meanwhile (one left full would hold the service's loop in its next
// notify); counts the watchdog's pings.
bool untilReadingNotify(ServiceProcess& service, const std::function<bool()>& done,
                        std::chrono::milliseconds wait, int& pings) {
    const auto end = std::chrono::steady_clock::now() + wait;
    // The condition is looked at before the clock, so it gets one more look after the last round
    // of reading, and something that came in that round still counts.
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        // Adds to the caller's count and never resets it, so one count can run over several waits.
        for (const auto& message : service.notify().collect(100ms))
            if (message.text == "WATCHDOG=1") ++pings;
    }
}

TEST_P(SocketPlaceTest, TheWatchGoesOnAndTheSocketComesOnceThePlaceIsRight) {
    const SocketPlace& place = GetParam();
    pravolix::test::TempDir folder;
    const std::string socket = folder.path() + "/" + place.socket;
    if (place.fileInTheWay) pravolix::test::writeFile(socket, "keep me\n");
    ServiceProcess service(
        run(steadyMonitor("PV000001", 742), kFast + "[Service]\nSocket=" + socket + "\n", 1s));
    // READY=1 is expected although the socket cannot be made: the start of the service must not
    // depend on its viewers.
    ASSERT_TRUE(service.notify().waitFor("READY=1", 5s)) << service.journal();
    // The leading <3> is the prefix by which systemd's journal takes a line as an error.
    const std::string line = "<3>The viewers' socket " + socket +
                             " cannot be made: " + filledIn(place.why, folder.path(), socket) +
                             "; the monitors are watched as usual, and the socket is tried "
                             "again every 10 s";
    ASSERT_TRUE(service.waitForJournal(line, 2s)) << service.journal();
    // Watched as usual all along: readings in the day's log, the watchdog pinged.
    const std::string log = logOf(service, "PV000001");
    int pings = 0;
    // The log must hold something before its size is noted, so that the growth checked at the end
    // comes from readings written while the socket was missing or being retried.
    ASSERT_TRUE(untilReadingNotify(service, [&] { return sizeOf(log) > 0; }, 3s, pings));
    const std::size_t logged = sizeOf(log);
    // An empty setRight means the place stays wrong. The condition given to the wait never holds,
    // so it lasts its full 11 s, long enough for a try after 10 s, and the journal must still hold
    // the one line.
    if (!place.setRight) {
        // A try again, told nowhere.
        untilReadingNotify(service, [] { return false; }, 11s, pings);
        EXPECT_EQ(countOf(service.journal(), "cannot be made"), 1u) << service.journal();
    } else {
        place.setRight(folder.path());
        // Taken after the place is right, so the time measured is how long the service needed and
        // not how long the repair took.
        const auto setRight = std::chrono::steady_clock::now();
        // The 12 s are longer than the 10.2 s allowed below, so a socket that comes a little late
        // fails with its measured time and not just as a wait that ran out.
        ASSERT_TRUE(untilReadingNotify(
            service,
            [&] { return service.journal().find("Viewers are served on " + socket) != std::string::npos; },
            12s, pings))
            << service.journal();
        const auto after = std::chrono::steady_clock::now() - setRight;
        std::cout << place.name << ": the socket came "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(after).count()
                  << " ms after the place was set right\n";
        // A try every 10 s, and the 100 ms this test looks at the journal.
        EXPECT_LE(after, 10200ms);
        EXPECT_EQ(countOf(service.journal(), "cannot be made"), 1u) << service.journal();
        // The journal's line only says that viewers are served; the hello proves that the new
        // socket takes them.
        ViewerClient client(socket);
        EXPECT_TRUE(client.next(Type::Hello, 2s));
    }
    EXPECT_GT(sizeOf(log), logged);
    // Pinged every 250 ms: well over four in the seven seconds at least waited.
    EXPECT_GE(pings, 4);
}

// Only the last place has no setRight, which sends the test down its other branch. Its limit of
// 107 bytes is the 108 of sun_path on Linux less the closing NUL.
INSTANTIATE_TEST_SUITE_P(
    , SocketPlaceTest,
    testing::Values(
        SocketPlace{"MissingFolder", "run/pravolix/pravolixd.sock", false,
                    "the folder %/run/pravolix does not exist",
                    [](const std::string& folder) {
                        // Makes the folder only; the socket in it is left for the service to make
                        // at its next try.
                        std::filesystem::create_directories(folder + "/run/pravolix");
                    }},
        SocketPlace{"FileInTheWay", "pravolixd.sock", true, "a file that is not a socket is there",
                    [](const std::string& folder) {
                        // By now the service has tried this path at least once, so the unchanged
                        // content shows that it did not overwrite or replace a file that is not
                        // its own. Only then does the test remove it.
                        EXPECT_EQ(pravolix::test::readFile(folder + "/pravolixd.sock"), "keep me\n");
                        std::filesystem::remove(folder + "/pravolixd.sock");
                    }},
        SocketPlace{"NameTooLong", std::string(120, 's') + ".sock", false,
                    "its name is # bytes long, and a socket's may be 107 at most", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimulatedMonitorTest, ASecondProgramOverTheSameMonitorsCannotOpenThemUntilTheFirstEnds) {
    ServiceProcess first(run(kTwoMonitors, kFast));
    ASSERT_TRUE(first.notify().waitFor("READY=1", 5s)) << first.journal();
    ServiceProcess::Options options = run("", kFast);
    // The second program is pointed at the first one's simulation file, so both reach for the same
    // two monitors.
    options.simConfigPath = first.simConfigPath();
    ServiceProcess second(options);
    // The second becomes ready without a monitor it could open, and goes on scanning.
    ASSERT_TRUE(second.notify().waitFor("READY=1", 5s)) << second.journal();
    for (const char* serial : {"PV000001", "PV000002"})
        EXPECT_TRUE(
            second.waitForJournal(std::string(serial) + ": the monitor cannot be opened", 2s))
            << second.journal();
    // This must be checked before the first is stopped, since the same words are waited for
    // afterwards.
    EXPECT_EQ(countOf(second.journal(), ": monitoring"), 0u) << second.journal();

    // Once the first lets go, the second's next scan takes them.
    first.signal(SIGTERM);
    // The monitors are surely free only once the first has ended, so the 5 s for the second's scan
    // begin after that.
    ASSERT_TRUE(first.waitForExit(3s));
    EXPECT_TRUE(second.waitForJournal("PV000001: monitoring", 5s)) << second.journal();
    EXPECT_TRUE(second.waitForJournal("PV000002: monitoring", 5s)) << second.journal();
}

}  // namespace
}  // namespace pravolix::service::test
