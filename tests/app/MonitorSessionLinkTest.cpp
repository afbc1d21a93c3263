// A monitor that stops answering, or is pulled out and plugged back in.
#include "SessionFixture.h"

namespace pravolix::test {
namespace {

using Events = std::vector<std::string>;
using std::chrono::milliseconds;
using std::chrono::seconds;

// rfind with position 0 matches at the very start or not at all, so a prefix such as
// "ListDevices(count" counts those calls whatever arguments follow.
int count(const std::vector<std::string>& calls, const std::string& prefix) {
    return static_cast<int>(std::count_if(
        calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

// The request interval in milliseconds and the silence after which the link counts as not
// answering.
struct SilenceCase {
    std::uint32_t interval;
    milliseconds bound;
};

// GoogleTest finds this by its name and prints the case with it when a test fails.
void PrintTo(const SilenceCase& c, std::ostream* os) { *os << "Interval " << c.interval; }

class Silence : public SessionTest, public ::testing::WithParamInterface<SilenceCase> {};

TEST_P(Silence, NoReplyAfterTheLongerOfThreeIntervalsAndThreeSeconds) {
    make([](Settings& s) {
        s.Interval = GetParam().interval;
        s.UseTimeStamp = false;
    });
    connectAndMonitor();
    session->startLog();
    receive("mmHg:50\r");
    takeEvents();
    // Stops 100 ms short of the bound, so the two runs together pin the change to the last 100 ms
    // before it.
    runFor(GetParam().bound - milliseconds(100));
    EXPECT_EQ(session->link(), LinkState::Answering);
    runFor(milliseconds(100));
    EXPECT_EQ(takeEvents(), Events{"link not answering"});

    receive("mmHg:60\r");
    // The link event comes ahead of the reading that ended the silence.
    EXPECT_EQ(takeEvents(), (Events{"link answering", "reading 60 Vacuum OK at 14:25:01"}));
    session->stopLog();
    const std::string log = readFile(dir.file(session->logFileName()));
    EXPECT_TRUE(log.ends_with("\r\n\r\n50\r\n60\r\n")) << "a missing reading writes nothing";
}

// Three intervals of 100 ms are 300 ms, so the three seconds apply; at 1000 ms both rules give
// 3000; at 2000 ms three intervals win with 6000.
INSTANTIATE_TEST_SUITE_P(Bounds, Silence,
                         ::testing::Values(SilenceCase{100, milliseconds(3000)},
                                           SilenceCase{1000, milliseconds(3000)},
                                           SilenceCase{2000, milliseconds(6000)}));

TEST_F(SessionTest, NoReplyOnlyWhileRequestsGoOut) {
    make([](Settings& s) { s.Interval = 1000; });
    ASSERT_TRUE(session->connectTo("PV1"));
    runFor(seconds(10));
    EXPECT_EQ(session->link(), LinkState::Answering) << "connected, nothing asked";

    session->startMonitoring();
    // A reading of 5 is judged a fault, which stops the requests, so the ten silent seconds after
    // it don't count against the monitor.
    receive("mmHg:5\r");
    runFor(seconds(10));
    EXPECT_EQ(session->link(), LinkState::Answering) << "a fault stopped the requests";

    session->stopMonitoring();
    session->startMonitoring();
    runFor(seconds(3));
    EXPECT_EQ(session->link(), LinkState::NotAnswering);
    takeEvents();
    session->stopMonitoring();
    // Stopping ends the wait for a reply, so the link goes back to answering, after the change of
    // state.
    EXPECT_EQ(takeEvents(), (Events{"state 1", "link answering"}));
    session->startMonitoring();
    // 100 ms short of the bound. If the silence before the stop still counted, the link would be
    // down by now.
    runFor(milliseconds(2900));
    EXPECT_EQ(session->link(), LinkState::Answering) << "Monitor starts the wait afresh";

    make([](Settings& s) { s.Interval = 0; });
    connectAndMonitor();
    runFor(seconds(10));
    EXPECT_EQ(session->link(), LinkState::Answering) << "Interval 0 sends no request";
}

TEST_F(SessionTest, PulledOutIsLostAtOnceAndFoundAgainWithTheSameSerial) {
    make([](Settings& s) {
        s.Delay = 1;
        s.UseTimeStamp = false;
    });
    connectAndMonitor();
    session->startLog();
    receive("mmHg:50\r");
    receive("mmHg:51\r");
    takeEvents();

    // Off the device list and with a failing status call: both together make the loss immediate. A
    // device that is still listed gets a second's grace, as a later test shows.
    fake.devices.clear();
    fake.statusStatus = 4;
    fake.calls.clear();
    runFor(milliseconds(100));
    EXPECT_EQ(takeEvents(), Events{"link lost"});
    EXPECT_EQ(count(fake.calls, "Close"), 1);
    // Kept to show that nothing is sent while the monitor is lost, and exactly what is sent once
    // it is back.
    const std::string wireWhenLost = fake.wire;
    session->requestTick();
    EXPECT_EQ(fake.wire, wireWhenLost) << "no request to a lost monitor";

    // One look was made at the loss; four seconds at one look every two add two more. None of them
    // finds the serial, so nothing is opened.
    runFor(seconds(4));
    EXPECT_EQ(count(fake.calls, "ListDevices(count"), 1 + 2) << "one look every 2 s";
    EXPECT_EQ(count(fake.calls, "OpenEx"), 0);

    fake.devices = {{"PRAVOLIX VM-1", "PV1"}};
    fake.statusStatus = d2xx::kOk;
    runFor(seconds(2));
    EXPECT_EQ(takeEvents(), Events{"link answering"});
    EXPECT_EQ(fake.openedSerial, "PV1");
    EXPECT_EQ(count(fake.calls, "SetTimeouts(1,100)"), 1) << "set up as at the first connect";
    // The connect commands go out again, with no request after them yet.
    EXPECT_EQ(fake.wire, wireWhenLost + "S20\rV\r");
    EXPECT_EQ(session->state(), MonitorState::Monitoring);

    // With Delay at 1 the first reading after the return falls in the initial delay again and the
    // second is judged. Both go to the log opened before the loss.
    receive("mmHg:52\r");
    receive("mmHg:53\r");
    EXPECT_EQ(takeEvents(),
              (Events{"reading 52 Initial Delay at 14:25:01", "reading 53 Vacuum OK at 14:25:01"}))
        << "the initial delay counts afresh";
    EXPECT_TRUE(session->logging());
    session->close();
    EXPECT_TRUE(
        readFile(dir.file(session->logFileName())).ends_with("\r\n50\r\n51\r\n52\r\n53\r\n"));
}

TEST_F(SessionTest, FailingCallsOfAListedDeviceCountAsGoneAfterAWholeSecond) {
    make();
    connectAndMonitor();
    fake.statusStatus = 4;
    // At exactly one second the failures are still borne; the next 100 ms tip the link into lost.
    runFor(seconds(1));
    EXPECT_NE(session->link(), LinkState::Lost);
    runFor(milliseconds(100));
    EXPECT_EQ(session->link(), LinkState::Lost);
}

TEST_F(SessionTest, StopMonitorMonitorAndCloseWhileLost) {
    make();
    connectAndMonitor();
    fake.devices.clear();
    fake.statusStatus = 4;
    runFor(milliseconds(100));
    session->stopMonitoring();
    EXPECT_EQ(session->state(), MonitorState::Connected);
    EXPECT_EQ(session->link(), LinkState::Lost) << "still looked for";
    session->startMonitoring();
    EXPECT_EQ(session->state(), MonitorState::Monitoring);
    // Cleared so that the Close made at the loss isn't counted against close() below.
    fake.calls.clear();
    session->close();
    EXPECT_EQ(count(fake.calls, "Close"), 0) << "closed when it was lost";
    EXPECT_FALSE(session->timer1().enabled());
    EXPECT_FALSE(session->timer2().enabled());
}

TEST_F(SessionTest, OneEmailPerKindOfTroublePerRun) {
    make([](Settings& s) {
        s.UseEM = true;
        // Well above the readings used here, so no vacuum warning mixes with the link e-mails.
        s.WLevel = 800;
        s.Interval = 1000;
    });
    connectAndMonitor();
    receive("mmHg:50\r");
    // Three seconds until the link counts as not answering, then 59 of trouble. The next second
    // completes the minute, and the e-mail goes.
    runFor(seconds(3) + seconds(59));
    EXPECT_TRUE(sender->sent.empty()) << "not before the trouble lasted a minute";
    runFor(seconds(1));
    EXPECT_EQ(sender->sent,
              Events{"Monitor not answering. Last vacuum level = 50 mm Hg at 14:25:01"});
    // runFor() leaves this clock alone, so the reading of 51 is stamped 14:25:06, the time the
    // lost e-mail quotes below.
    clock = clock.addSecs(5);
    receive("mmHg:51\r");
    runFor(seconds(70));
    EXPECT_EQ(sender->sent.size(), 1u) << "one per run";

    sender->failWith = "535 Authentication failed";
    fake.devices.clear();
    fake.statusStatus = 4;
    takeEvents();
    runFor(milliseconds(100));
    EXPECT_EQ(takeEvents(), Events{"link lost"});
    runFor(seconds(60));
    EXPECT_EQ(takeEvents(), Events{"error 535 Authentication failed"});
    sender->failWith.reset();
    runFor(seconds(59));
    // The fake notes a text before it throws, so the failed try is the second entry and the retry
    // will be the third.
    EXPECT_EQ(sender->sent.size(), 2u) << "tried again a minute after the failure";
    runFor(seconds(1));
    ASSERT_EQ(sender->sent.size(), 3u);
    EXPECT_EQ(sender->sent[2], "Monitor lost. Last vacuum level = 51 mm Hg at 14:25:06");
    EXPECT_FALSE(session->evaluator().MailSent) << "the warning e-mail is still to come";
}

TEST_F(SessionTest, LinkEmailAcceptedAfterTheMonitorAnsweredAgainStillCountsForTheRun) {
    make([](Settings& s) {
        s.UseEM = true;
        s.WLevel = 800;
        s.Interval = 1000;
    });
    connectAndMonitor();
    sender->hold = true;
    receive("mmHg:50\r");
    runFor(seconds(3) + seconds(60));
    ASSERT_EQ(sender->held.size(), 1u);
    runFor(seconds(5));
    EXPECT_EQ(sender->sent.size(), 1u) << "no second send while the first is on its way";
    // The monitor answers while the e-mail is still under way, and the send is accepted after
    // that. The second silence is long enough for another e-mail, so its absence shows that the
    // late success was counted.
    receive("mmHg:51\r");
    sender->finishHeld();
    runFor(seconds(3) + seconds(70));
    EXPECT_EQ(sender->sent.size(), 1u) << "one \"not answering\" e-mail per run";
}

TEST(LinkMailText, WithoutAnyReading) {
    EXPECT_EQ(MonitorSession::linkMailText(LinkState::NotAnswering, std::nullopt),
              "Monitor not answering. No vacuum level received yet");
}

}  // namespace
}  // namespace pravolix::test
