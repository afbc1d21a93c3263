/*
 * Drives the main form over a fake monitor and checks both the session's state and what the window
 * shows for it. Bytes placed in the fake's waiting buffer are taken up by a tick, cut into lines
 * at the carriage return, judged against the delay and warning level from the INI text, and end as
 * a value, a warning text and a colour. Requests go the other way and are checked as the fake's
 * recorded calls and bytes. Tests on the plain fixture must attach monitors before start, because
 * a lone monitor is connected during the start itself.
 */
#include <gmock/gmock.h>

#include <QMessageBox>

#include "MainFormFixture.h"
#include "MonitorButtonLook.h"

namespace pravolix::test {
namespace {

const QColor kOlive(128, 128, 0), kGreen(0, 128, 0), kRed(255, 0, 0);

class Monitoring : public MainFormTest {
protected:
    void SetUp() override { startMonitoring(); }

    // Connected at start to one monitor and monitoring.
    void startMonitoring(const std::string& settings = "") {
        // SetUp has already built a form by the time a test calls this again with its own
        // settings, so the old one is destroyed before the next is started.
        form.reset();
        attach({monitor("FT123456")});
        start(settings);
        // The single monitor is already connected after start, so this one click leads to
        // Monitoring rather than to a connection.
        form->BitBtn1Click();
        ASSERT_EQ(session().state(), MonitorState::Monitoring);
    }
};

TEST_F(MainFormTest, ConnectButtonStatesWithoutAMonitor) {
    start();
    form->BitBtn1Click();
    EXPECT_EQ(c().pc1->currentIndex(), 1);
    EXPECT_EQ(c().BitBtn1->text().toStdString(), "&Connect");
    EXPECT_TRUE(boxes->messages.empty());
}

// With two monitors the start picks neither: both are listed, the selected row stays -1, and the
// click must ask instead of opening one.
TEST_F(MainFormTest, ConnectWithNothingSelectedAsksForAMonitor) {
    attach({monitor("A1"), monitor("B2")});
    start();
    form->BitBtn1Click();
    EXPECT_EQ(boxes->messages, std::vector<std::string>{"Select Pravolix first"});
    EXPECT_EQ(c().pc1->currentIndex(), 1);
    EXPECT_EQ(c().lb1->count(), 2);
    EXPECT_EQ(c().lb1->selectedRow(), -1);
    EXPECT_EQ(session().state(), MonitorState::NotConnected);
}

TEST_F(MainFormTest, ConnectOpensTheSelectedMonitor) {
    attach({monitor("A1"), monitor("B2")});
    start();
    // Rows count from 0, so row 1 is the second monitor, B2.
    c().lb1->selectRow(1);
    c().lb2->selectRow(1);
    form->BitBtn1Click();
    settle();
    EXPECT_EQ(fake.openedSerial, "B2");
    EXPECT_EQ(session().state(), MonitorState::Connected);
    EXPECT_EQ(c().pc1->currentIndex(), 0);
    EXPECT_EQ(status(), "Pravolix S/N B2 connected");
    EXPECT_EQ(shownCaption(c().BitBtn1).toStdString(), "Monitor");
    EXPECT_TRUE(c().sb5->isEnabled());
    EXPECT_TRUE(session().timer2().enabled());
}

TEST_F(MainFormTest, FailedOpenFromTheButtonSaysMonitorAndTriesAgain) {
    attach({monitor("A1"), monitor("B2")});
    fake.openStatus = 2;
    start();
    c().lb1->selectRow(0);
    c().lb2->selectRow(0);
    form->BitBtn1Click();
    EXPECT_EQ(session().state(), MonitorState::NotConnected);
    EXPECT_EQ(c().pc1->currentIndex(), 1);
    EXPECT_EQ(shownCaption(c().BitBtn1).toStdString(), "Monitor");
    EXPECT_EQ(status(), "Pravolix not connected");
    EXPECT_FALSE(session().timer2().enabled());
    // Nothing is selected anew here: the failed attempt must have kept the selection for this
    // click to connect.
    fake.openStatus = d2xx::kOk;
    form->BitBtn1Click();
    EXPECT_EQ(session().state(), MonitorState::Connected)
        << "the next press tries the same selection";
}

TEST_F(MainFormTest, RefusedPermissionIsAnErrorBoxNamingTheUdevRule) {
    attach({monitor("A1")});
    fake.openStatus = d2xx::kAccessDenied;
    start();  // one monitor: connected at once
    // The error is not put up within the failed open itself, so the deferred boxes have to be
    // shown before they are counted.
    showDeferredBoxes();
    ASSERT_EQ(boxes->errors.size(), 1u);
    EXPECT_EQ(boxes->errors[0], accessDeniedText("A1"));
    // Checked against a literal as well, since the comparison with accessDeniedText would still
    // pass if the path dropped out of that text.
    EXPECT_THAT(boxes->errors[0], ::testing::HasSubstr("/usr/lib/udev/rules.d/70-pravolix.rules"));
    EXPECT_EQ(session().state(), MonitorState::NotConnected);
    fake.openStatus = d2xx::kOk;
    form->BitBtn1Click();
    EXPECT_EQ(session().state(), MonitorState::Connected) << "once mended, the next press connects";
}

TEST_F(Monitoring, MonitorAndStopMonitor) {
    EXPECT_TRUE(session().timer1().enabled());
    EXPECT_EQ(shownCaption(c().BitBtn1).toStdString(), "Stop Monitor");
    EXPECT_FALSE(c().btnConfig->isEnabled());
    EXPECT_EQ(c().pc1->currentIndex(), 0);

    receive("mmHg:742\r");
    form->BitBtn1Click();
    EXPECT_EQ(session().state(), MonitorState::Connected);
    EXPECT_FALSE(session().timer1().enabled());
    EXPECT_TRUE(session().timer2().enabled());
    EXPECT_EQ(shownCaption(c().BitBtn1).toStdString(), "Monitor");
    EXPECT_TRUE(c().btnConfig->isEnabled());
    EXPECT_EQ(valueText(), "---");
    EXPECT_EQ(warningText(), "");

    // Stopping ends the requests but not the reception, so a reply still under way reaches the
    // window and replaces the dashes.
    receive("mmHg:741\r");
    EXPECT_EQ(valueText(), "741") << "a late reply is still shown";
    EXPECT_EQ(warningText(), "Initial Delay");
}

TEST_F(Monitoring, RequestsAreOneByteWritesWithPauses) {
    // Drops the calls made while connecting, so that the list below holds one request only. The
    // wire is not cleared, which is why it still begins with S20 and V.
    fake.calls.clear();
    pauses = 0;
    requestTick();
    // Calls carry the byte in hex: 52 is R and D is the carriage return. The pause stands between
    // the two bytes, with none after the last.
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"Write(52)", "Sleep(2)", "Write(D)"}));
    EXPECT_EQ(fake.wire, "S20\rV\rR\r");
}

TEST_F(MainFormTest, ConnectSendsS20ThenStartsReceptionThenV) {
    attach({monitor("FT1")});
    start();
    std::vector<std::string> writes;
    for (const auto& call : fake.calls)
        if (call.rfind("Write", 0) == 0 || call.rfind("Sleep", 0) == 0) writes.push_back(call);
    // 53, 32, 30, D spell S20 and its carriage return; 56, D spell V and its own. Pauses fall only
    // between the bytes of one command, so none separates the first D from 56.
    EXPECT_EQ(writes, (std::vector<std::string>{"Write(53)", "Sleep(2)", "Write(32)", "Sleep(2)",
                                                "Write(30)", "Sleep(2)", "Write(D)", "Write(56)",
                                                "Sleep(2)", "Write(D)"}));
}

TEST_F(Monitoring, OneLinePerTick) {
    // Three whole lines wait at once, yet each tick below takes just one, so the value moves to
    // 123 and then to 45 without skipping.
    fake.waiting = "PRAVOLIX 1.0\rmmHg:123\rmmHg:45\r";
    tick();
    EXPECT_EQ(valueText(), "---") << "the identification line is no reading";
    tick();
    EXPECT_EQ(valueText(), "123");
    tick();
    EXPECT_EQ(valueText(), "45");
    receive("mmHg:7");
    EXPECT_EQ(valueText(), "45") << "half a line waits";
    // Completes the kept half: "mmHg:7" and "7" join to a reading of 77, not a reading of 7.
    receive("7\r");
    EXPECT_EQ(valueText(), "77");
}

struct StateCase {
    const char* name;
    std::string settings;
    // Only the part after "mmHg:", fed in order; the expectations below apply after the last one.
    std::vector<std::string> readings;
    std::string text;
    QColor colour;
    // True for a fault: timer1 is switched off while the session stays in Monitoring.
    bool requestsStopped;
};

// GoogleTest finds this through the type's namespace and prints the case's name on a failure,
// instead of the raw bytes of the struct.
void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

class ReadingStates : public MainFormTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(ReadingStates, ShowTheLastReadingsState) {
    const auto& p = GetParam();
    attach({monitor("FT1")});
    start(p.settings);
    form->BitBtn1Click();
    for (const auto& reading : p.readings) receive("mmHg:" + reading + "\r");
    EXPECT_EQ(warningText(), p.text);
    EXPECT_EQ(warningColour(), p.colour);
    EXPECT_EQ(session().timer1().enabled(), !p.requestsStopped);
    EXPECT_EQ(session().state(), MonitorState::Monitoring) << "a fault does not change the button";
    EXPECT_EQ(shownCaption(c().BitBtn1).toStdString(), "Stop Monitor");
}

// Makes the very first reading count, and leaves the warning level at its default.
const std::string kNoDelay = "[Config]\nDelay=0\n";

// The edges of the judgement. A delay of 1 uses up the first reading, so 30 is passed over and 300
// warns; a fault is not held back by the delay, as the 0 under a delay of 3 shows. From 0 to 9 is
// a fault, 10 is not, and neither is -5. With level 5 a reading of 7 is above the level and also a
// fault, and the fault is what remains shown. -5 warns at the default level but not at 65535,
// which fits its unsigned 16-bit value, 65531.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadingStates,
    ::testing::Values(
        StateCase{"DelayFirst", "", {"742"}, "Initial Delay", kOlive, false},
        StateCase{"DelayZeroJudgesAtOnce", kNoDelay, {"742"}, "Vacuum Warning", kRed, false},
        StateCase{"EqualToLevelIsOk", kNoDelay, {"100"}, "Vacuum OK", kGreen, false},
        StateCase{"WarningClearsAgain", kNoDelay, {"101", "99"}, "Vacuum OK", kGreen, false},
        StateCase{"TenIsJudged", kNoDelay, {"10"}, "Vacuum OK", kGreen, false},
        StateCase{"NineIsAFault", kNoDelay, {"9"}, "Monitor Error", kRed, true},
        StateCase{"GarbageIsAFault", kNoDelay, {"abc"}, "Monitor Error", kRed, true},
        StateCase{"FaultDuringDelay", "[Config]\nDelay=3\n", {"0"}, "Monitor Error", kRed, true},
        StateCase{"LowLevelWarnsThenFaults",
                  "[Config]\nDelay=0\nWLevel=5\n",
                  {"7"},
                  "Monitor Error",
                  kRed,
                  true},
        StateCase{"MinusFiveWarnsNeverFaults", kNoDelay, {"-5"}, "Vacuum Warning", kRed, false},
        StateCase{"TopLevelNeverWarns",
                  "[Config]\nDelay=0\nWLevel=65535\n",
                  {"999", "-5"},
                  "Vacuum OK",
                  kGreen,
                  false},
        StateCase{"SecondAfterDelayOfOne",
                  "[Config]\nDelay=1\n",
                  {"30", "300"},
                  "Vacuum Warning",
                  kRed,
                  false}));

TEST_F(Monitoring, OneEmailPerRunAcrossStopAndMonitor) {
    startMonitoring("[Config]\nDelay=1\nUseEM=1\n");
    // Used up by the delay of 1, so the e-mail names 742, the first reading judged; 743 warns too
    // but sends nothing more.
    receive("mmHg:500\r");
    receive("mmHg:742\r");
    receive("mmHg:743\r");
    EXPECT_EQ(sender->sent, std::vector<std::string>{"Vacuum Warning. Vacuum level = 742 mm Hg"});
    form->BitBtn1Click();
    settle();
    form->BitBtn1Click();
    receive("mmHg:800\r");
    EXPECT_EQ(warningText(), "Initial Delay") << "a new run starts a new delay";
    // This one is judged, being second after the new delay, and still sends nothing: MailSent
    // outlives Stop Monitor while the delay starts over.
    receive("mmHg:800\r");
    EXPECT_EQ(sender->sent.size(), 1u);
    EXPECT_TRUE(session().evaluator().MailSent);
}

TEST_F(Monitoring, FailedEmailIsShownAndRetriedAndTheFaultStillStopsTheRequests) {
    startMonitoring("[Config]\nDelay=0\nWLevel=5\nUseEM=1\n");
    sender->failWith = "535 Authentication failed";
    receive("mmHg:7\r");
    showDeferredBoxes();
    EXPECT_EQ(boxes->errors, std::vector<std::string>{"535 Authentication failed"});
    EXPECT_EQ(warningText(), "Monitor Error") << "the failed e-mail skips no fault check";
    EXPECT_FALSE(session().timer1().enabled());
    EXPECT_FALSE(session().evaluator().MailSent);

    sender->failWith.reset();
    // Requests have stopped but lines are still read. -5 warns without being a fault, so it brings
    // a second attempt at the e-mail.
    receive("mmHg:-5\r");
    // The sender records attempts, including the one that failed, hence 2 for a single delivered
    // e-mail.
    EXPECT_EQ(sender->sent.size(), 2u);
    EXPECT_EQ(sender->sent[1], "Vacuum Warning. Vacuum level = -5 mm Hg");
    EXPECT_TRUE(session().evaluator().MailSent);
}

// What the system says in UTF-8 reaches the box as it was said.
TEST_F(Monitoring, ErrorTextsKeepEveryCharacterOnTheirWayToTheBox) {
    startMonitoring("[Config]\nDelay=0\nWLevel=5\nUseEM=1\n");
    const std::vector<std::string> texts = {
        "Cannot autolaunch D-Bus without X11 $DISPLAY: \u201cdbus-launch\u201d failed",
        "550 5.1.1 \u2018alarm\u2019\tunknown",
        "Connection refused \u2013 \u00e9t\u00e9 \u4e2d\u6587",
    };
    for (const std::string& text : texts) {
        sender->failWith = text;
        // A failed e-mail leaves MailSent false, so each reading above level 5 tries again and one
        // form can serve all the texts.
        receive("mmHg:700\r");
        showDeferredBoxes();
        ASSERT_FALSE(boxes->errors.empty());
        EXPECT_EQ(boxes->errors.back(), text);
        // The box adds the closing full stop itself; the recorded text must not have it yet.
        EXPECT_EQ(makeErrorBox(QString::fromStdString(boxes->errors.back()), nullptr)
                      ->text()
                      .toStdString(),
                  text + ".");
    }
}

TEST_F(Monitoring, IntervalOfZeroNeverFires) {
    startMonitoring("[System]\nInterval=0\n");
    // Enabled says the timer is switched on, firing whether it has a period to run by; an interval
    // of 0 gives the first without the second.
    EXPECT_TRUE(session().timer1().enabled());
    EXPECT_FALSE(session().timer1().firing());

    startMonitoring("[System]\nInterval=-1\n");
    EXPECT_TRUE(session().timer1().enabled());
    EXPECT_FALSE(session().timer1().firing()) << "above the longest period a timer keeps";
}

TEST_F(Monitoring, LostMonitorStaysShownAcrossStopMonitorAndClose) {
    receive("mmHg:742\r");
    // The device leaves the list as well as failing its status call, so the search for it finds
    // nothing and the loss lasts through the test.
    fake.devices.clear();
    fake.statusStatus = 4;
    tick();
    EXPECT_EQ(warningText(), "Monitor Lost");
    EXPECT_EQ(warningColour(), kRed);
    EXPECT_EQ(status(), "Pravolix S/N FT123456 lost, looking for it");
    // The last reading stays after the loss, but in grey; only Stop Monitor turns it into dashes.
    EXPECT_EQ(valueText(), "742");
    EXPECT_EQ(c().lbpHValue->palette().color(QPalette::WindowText), QColor(128, 128, 128));
    form->BitBtn1Click();
    EXPECT_EQ(shownCaption(c().BitBtn1).toStdString(), "Monitor");
    EXPECT_EQ(valueText(), "---");
    EXPECT_EQ(warningText(), "Monitor Lost") << "still lost after Stop Monitor";
    form->BitBtn1Click();
    EXPECT_EQ(shownCaption(c().BitBtn1).toStdString(), "Stop Monitor");
    form->close();
    EXPECT_TRUE(boxes->errors.empty());
}

TEST_F(Monitoring, GarbageFromTheMonitorIsSurvived) {
    std::string garbage(3 * 1024 * 1024, '\0');
    for (std::size_t i = 0; i < garbage.size(); ++i) {
        const auto byte = static_cast<char>((i * 7919) % 256);
        // 7919 is odd, so the bytes run through all 256 values. Carriage returns are replaced to
        // keep the 3 MiB one unbroken line, ended only by the one added below.
        garbage[i] = byte == '\r' ? '\0' : byte;
    }
    fake.waiting = garbage + "\rmmHg:321\r";
    std::size_t largest = 0;
    // The limit of 100 ticks ends the loop even if the reading never arrives.
    for (int i = 0; i < 100 && valueText() != "321"; ++i) {
        tick();
        largest = std::max(largest, session().receiver().receiveText().size());
    }
    EXPECT_EQ(valueText(), "321");
    // The garbage is three times this bound, so the receiver cannot simply keep it all until the
    // line ends.
    EXPECT_LE(largest, 1024u * 1024u);
    showDeferredBoxes();
    EXPECT_TRUE(boxes->errors.empty());
}

}  // namespace
}  // namespace pravolix::test
