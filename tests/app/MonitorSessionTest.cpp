// The monitoring without a window: states, the road of a reading, the log
// and the close, seen through the session's events.
#include <stdexcept>

#include "ReadingRecorder.h"
#include "SessionFixture.h"

namespace pravolix::test {
namespace {

using Events = std::vector<std::string>;

TEST_F(SessionTest, ConnectMonitorAndStopWalkTheThreeStates) {
    make();
    // The open fails first: the serial is remembered, but no timer starts and no event is sent, so
    // the list at the end holds the good connect alone.
    fake.openStatus = 3;
    EXPECT_FALSE(session->connectTo("PV1"));
    EXPECT_EQ(session->state(), MonitorState::NotConnected);
    EXPECT_EQ(session->deviceSerial(), "PV1") << "kept after a failed open";
    EXPECT_FALSE(session->timer2().enabled());
    EXPECT_TRUE(takeEvents().empty());

    fake.openStatus = d2xx::kOk;
    EXPECT_TRUE(session->connectTo("PV1"));
    EXPECT_EQ(session->state(), MonitorState::Connected);
    // Connecting sends these two commands; R, the request for a reading, goes out with a request
    // tick.
    EXPECT_EQ(fake.wire, "S20\rV\r");
    EXPECT_TRUE(session->timer2().enabled());
    EXPECT_FALSE(session->timer1().enabled());

    session->startMonitoring();
    EXPECT_EQ(session->state(), MonitorState::Monitoring);
    EXPECT_TRUE(session->timer1().enabled());
    session->requestTick();
    EXPECT_EQ(fake.wire, "S20\rV\rR\r");

    session->stopMonitoring();
    EXPECT_EQ(session->state(), MonitorState::Connected);
    EXPECT_FALSE(session->timer1().enabled());
    EXPECT_TRUE(session->timer2().enabled()) << "late replies are still taken in";
    EXPECT_EQ(takeEvents(), (Events{"connected PV1", "state 2", "state 1"}));
}

TEST_F(SessionTest, EachReadingLineGivesOneEventWithItsVerdictAndTime) {
    // The first reading falls in the initial delay whatever its value, so 742 gives no warning
    // here.
    make([](Settings& s) { s.Delay = 1; });
    connectAndMonitor();
    // Not a reading line: it gives no event and uses up none of the initial delay.
    receive("PRAVOLIX SIM 1.0\r");
    receive("mmHg:742\r");
    clock = clock.addSecs(1);
    receive("mmHg:50\r");
    receive("mmHg:101\r");
    receive("mmHg:9\r");
    // The stop of the requests is told before the reading that caused it. 742 carries the earlier
    // second, the others the clock moved on by one.
    EXPECT_EQ(takeEvents(),
              (Events{"reading 742 Initial Delay at 14:25:01", "reading 50 Vacuum OK at 14:25:02",
                      "reading 101 Vacuum Warning at 14:25:02", "requests stopped",
                      "reading 9 Monitor Error at 14:25:02"}));
    EXPECT_FALSE(session->timer1().enabled());
    EXPECT_EQ(session->state(), MonitorState::Monitoring) << "a fault leaves the state";

    session->stopMonitoring();
    receive("mmHg:77\r");
    EXPECT_EQ(takeEvents(), (Events{"state 1", "reading 77 Vacuum OK at 14:25:02"}))
        << "a reading after Stop Monitor is judged too";
}

TEST_F(SessionTest, FailedWarningEmailLeavesTheReadingJudgedAndSaysWhy) {
    make([](Settings& s) {
        s.UseEM = true;
        // At this level a reading of 7 is two things at once: a fault, and above the warning
        // level, so an e-mail is tried as well.
        s.WLevel = 5;
    });
    connectAndMonitor();
    sender->failWith = "535 Authentication failed";
    receive("mmHg:7\r");
    // The failure of the e-mail comes last, after the reading has been judged and told.
    EXPECT_EQ(takeEvents(), (Events{"requests stopped", "reading 7 Monitor Error at 14:25:01",
                                    "error 535 Authentication failed"}));
    EXPECT_FALSE(session->timer1().enabled()) << "the fault is stopped all the same";
    sender->failWith.reset();
    receive("mmHg:200\r");
    // The fake counts tries, so the failed one is the first of the two. The failure left the
    // warning open, and the next reading above the level sent it again.
    EXPECT_EQ(sender->sent.size(), 2u);
    EXPECT_TRUE(session->evaluator().MailSent);
}

TEST_F(SessionTest, WarningEmailOnItsWayLeavesReadingsFlowingAndReportsItsFailureAtTheEnd) {
    make([](Settings& s) {
        s.UseEM = true;
        s.WLevel = 5;
    });
    connectAndMonitor();
    // The send stays open until finishHeld(), while readings go on arriving.
    sender->hold = true;
    receive("mmHg:200\r");
    receive("mmHg:201\r");
    receive("mmHg:7\r");
    EXPECT_EQ(takeEvents(), (Events{"reading 200 Vacuum Warning at 14:25:01",
                                    "reading 201 Vacuum Warning at 14:25:01", "requests stopped",
                                    "reading 7 Monitor Error at 14:25:01"}));
    // 201 and 7 are above the level too, but an e-mail still under way holds back another.
    EXPECT_EQ(sender->sent.size(), 1u) << "no second send while the first is on its way";

    sender->finishHeld("421 4.3.2 try later");
    EXPECT_EQ(takeEvents(), Events{"error 421 4.3.2 try later"});
    // MailSent waits for the sender's verdict: a send that ends in an error leaves it false, so a
    // later warning may try again.
    EXPECT_FALSE(session->evaluator().MailSent);
    // The fault of 7 stopped the requests; monitoring is started again before the next warning.
    session->startMonitoring();
    receive("mmHg:202\r");
    ASSERT_EQ(sender->sent.size(), 2u) << "the next warning tries again";
    EXPECT_EQ(sender->sent[1], "Vacuum Warning. Vacuum level = 202 mm Hg");

    // The e-mail for 202 is still held at this point, so it is given up and never counts as sent.
    session->close();
    EXPECT_EQ(sender->abandoned, 1) << "the close abandons the send";
    EXPECT_FALSE(session->evaluator().MailSent);
}

// Writes what it is given, or fails as a full disk does while `failing`.
class FlakyRecorder : public ReadingRecorder {
public:
    // Stays true while `failing`, as for a log that is open on a full disk.
    bool recording() const override { return true; }
    bool failing = false;
    // Each record written: its text and whether it asked for a sync at once.
    std::vector<std::pair<std::string, bool>> written;

protected:
    // Throws before it stores anything, so `written` holds just the records that succeeded.
    void write(const TakenReading& reading, bool stateChanged) override {
        if (failing) throw std::runtime_error("Cannot write to log.txt: No space left on device");
        written.emplace_back(reading.text, stateChanged);
    }
};

// One reading taken while the recorder fails. `events` lists what must come out, in order, and
// `mailsTried` counts tries, including those that fail to start.
struct UnrecordedCase {
    const char* name;
    std::uint16_t warningLevel;
    bool mailCannotStart;
    const char* line;
    Events events;
    std::size_t mailsTried;
};

void PrintTo(const UnrecordedCase& c, std::ostream* os) { *os << c.name; }

class UnrecordedReading : public SessionTest, public ::testing::WithParamInterface<UnrecordedCase> {};

// A reading whose record fails is judged all the same: its state, its e-mail,
// its fault stop and its event; the failures are told after it.
TEST_P(UnrecordedReading, IsJudgedMailedAndStoppedOnAndTheFailureIsToldAfter) {
    const UnrecordedCase& c = GetParam();
    make([&](Settings& s) {
        s.UseEM = true;
        s.WLevel = c.warningLevel;
    });
    FlakyRecorder recorder;
    session->setRecorder(&recorder);
    connectAndMonitor();
    recorder.failing = true;
    if (c.mailCannotStart) sender->failWith = "Cannot load the mail module";
    receive(c.line);
    EXPECT_EQ(takeEvents(), c.events);
    EXPECT_EQ(sender->sent.size(), c.mailsTried);
    // A fault is told by its first event, so the table needs no flag of its own. It is also the
    // one case in which the request timer must be off.
    const bool fault = c.events.front() == "requests stopped";
    EXPECT_EQ(session->timer1().enabled(), !fault);

    recorder.failing = false;
    sender->failWith.reset();
    receive("mmHg:50\r");
    // Exactly one: the record that failed isn't written later.
    ASSERT_EQ(recorder.written.size(), 1u) << "the next record is written";
    EXPECT_EQ(recorder.written[0].first, "50");
}

// What the session makes of an exception: "error " and the exception's own text.
const std::string kFull = "error Cannot write to log.txt: No space left on device";
const std::string kNoMail = "error Cannot load the mail module";

// With the level at 100, 7 is a fault but no warning, so no e-mail is tried; with the level at 5
// it is both. Where both fail, the record's failure is told before the e-mail's, since the reading
// is recorded first or at least reported so.
INSTANTIATE_TEST_SUITE_P(
    Table, UnrecordedReading,
    ::testing::Values(
        UnrecordedCase{"InRange", 100, false, "mmHg:50\r",
                       {"reading 50 Vacuum OK at 14:25:01", kFull}, 0},
        UnrecordedCase{"Warning", 100, false, "mmHg:400\r",
                       {"reading 400 Vacuum Warning at 14:25:01", kFull}, 1},
        UnrecordedCase{"Fault", 100, false, "mmHg:7\r",
                       {"requests stopped", "reading 7 Monitor Error at 14:25:01", kFull}, 0},
        UnrecordedCase{"WarningWhoseMailCannotStart", 100, true, "mmHg:400\r",
                       {"reading 400 Vacuum Warning at 14:25:01", kFull, kNoMail}, 1},
        UnrecordedCase{"FaultAboveTheLevelWhoseMailCannotStart", 5, true, "mmHg:7\r",
                       {"requests stopped", "reading 7 Monitor Error at 14:25:01", kFull, kNoMail},
                       1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionTest, ARecordWhoseStateDiffersFromTheLastWrittenIsSyncedAtOnce) {
    // One reading of initial delay, so the second 50 has the same value as the first but another
    // state.
    make([](Settings& s) { s.Delay = 1; });
    FlakyRecorder recorder;
    session->setRecorder(&recorder);
    connectAndMonitor();
    for (const char* line : {"mmHg:50\r", "mmHg:50\r", "mmHg:60\r", "mmHg:400\r", "mmHg:401\r"})
        receive(line);
    // The failed record of 70 must not become the state to compare with. The last one written is
    // still the warning of 401, so 402 is no change, and 71 is the one that asks for a sync.
    recorder.failing = true;
    receive("mmHg:70\r");  // back in range, but not on the disk
    recorder.failing = false;
    for (const char* line : {"mmHg:402\r", "mmHg:71\r", "mmHg:7\r"}) receive(line);
    using Written = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(recorder.written, (Written{{"50", false},
                                         {"50", true},  // out of the initial delay
                                         {"60", false},
                                         {"400", true},
                                         {"401", false},
                                         {"402", false},  // the last written was a warning too
                                         {"71", true},
                                         {"7", true}}));
}

TEST_F(SessionTest, LogTakesEveryReadingUntilStopped) {
    make([](Settings& s) { s.UseTimeStamp = false; });
    connectAndMonitor();
    session->startLog();
    receive("mmHg:742\r");
    // A fault is logged like any other reading, though it stops the requests.
    receive("mmHg:9\r");
    session->stopLog();
    receive("mmHg:741\r");
    EXPECT_FALSE(session->logging());
    const std::string log = readFile(dir.file(session->logFileName()));
    // Ten characters: a line end, 742, a line end, 9 and a line end. The 741 taken after the stop
    // would show up here.
    EXPECT_EQ(log.substr(log.size() - 10), "\r\n742\r\n9\r\n");
    // The name is made from the fixture's clock: 2024-01-31, 14:25:01.
    EXPECT_EQ(takeEvents()[0], "log PRAVOLIX_240131_142501.txt");
}

// Builds a session of its own, as the folder has to be one that can't be written to. The exception
// reaches the caller, and the session must not believe it is logging.
TEST_F(SessionTest, LogThatCannotBeCreatedIsRaised) {
    MonitorSession::Environment env;
    env.d2xx = fake.functions();
    env.logDirectory = unwritableFolder();
    MonitorSession unwritable(std::move(env));
    EXPECT_THROW(unwritable.startLog(), std::exception);
    EXPECT_FALSE(unwritable.logging());
}

// How far the session has got before close(); `monitor` goes with `connect`, as monitoring needs a
// connection.
struct CloseCase {
    const char* name;
    bool connect;
    bool monitor;
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class CloseFrom : public SessionTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseFrom, EachStateStopsTheTimersClosesTheMonitorAndTheLog) {
    make([](Settings& s) { s.UseTimeStamp = false; });
    if (GetParam().connect) {
        ASSERT_TRUE(session->connectTo("PV1"));
    }
    if (GetParam().monitor) session->startMonitoring();
    session->startLog();
    // Without a connection these bytes are never read, so the log expected below ends with its
    // header.
    receive("mmHg:742\r");
    // Drops the calls made while connecting, so the comparison below sees those of close() alone.
    fake.calls.clear();
    session->close();
    EXPECT_FALSE(session->timer1().enabled());
    EXPECT_FALSE(session->timer2().enabled());
    EXPECT_FALSE(session->logging());
    EXPECT_EQ(fake.calls, GetParam().connect ? Events{"Close"} : Events{});
    const std::string log = readFile(dir.file(session->logFileName()));
    // The header ends in a line of dashes and a blank line; the one reading follows if the monitor
    // was connected.
    EXPECT_TRUE(log.ends_with(GetParam().connect ? "-\r\n\r\n742\r\n" : "-\r\n\r\n")) << log;
}

INSTANTIATE_TEST_SUITE_P(States, CloseFrom,
                         ::testing::Values(CloseCase{"NotConnected", false, false},
                                           CloseCase{"Connected", true, false},
                                           CloseCase{"Monitoring", true, true}));

}  // namespace
}  // namespace pravolix::test
