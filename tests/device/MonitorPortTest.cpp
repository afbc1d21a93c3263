/*
 * Checks MonitorPort on top of a real D2XXUnit and the in-memory library. A test scripts devices,
 * statuses or write counts, calls the port, and compares its result and often the exact log of
 * calls, which is cleared first where earlier calls would be in the way. That log is what shows
 * the order of the line setup, the single-byte writes and the pauses between them. The last test
 * has no library behind the unit and counts the pauses instead.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DevicePrinters.h"
#include "FakeD2xx.h"
#include "MonitorPort.h"

namespace pravolix {
namespace {

using test::FakeD2xx;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class MonitorPortTest : public ::testing::Test {
protected:
    // Pauses go into the same log as the library calls, so their place shows.
    FakeD2xx fake;
    D2XXUnit unit{fake.functions()};
    // The lambda reaches the fake through this, so the fake is declared first and outlives the
    // port.
    MonitorPort port{unit, [this](std::chrono::milliseconds pause) {
                         fake.log("Sleep(" + std::to_string(pause.count()) + ")");
                     }};
};

MonitorEntry entry(std::string description, std::string serial) {
    return {std::move(description), std::move(serial)};
}

TEST_F(MonitorPortTest, ListsDevicesWhoseDescriptionHoldsTheTagInCapitals) {
    // S2 and S6 have the tag in the middle of the text and inside a word, so its position does not
    // matter. S3 to S5 show that capitals and an unbroken spelling do.
    fake.devices = {{"PRAVOLIX VM-1", "S0"}, {"FT232R USB UART", "S1"}, {"Vacuum PRAVOLIX 2", "S2"},
                    {"pravolix vm", "S3"},   {"Pravolix", "S4"},        {"PRAVOLI X", "S5"},
                    {"XPRAVOLIX", "S6"}};
    EXPECT_THAT(port.ListMonitors(),
                ElementsAre(entry("PRAVOLIX VM-1", "S0"), entry("Vacuum PRAVOLIX 2", "S2"),
                            entry("XPRAVOLIX", "S6")));
    // Serial numbers are asked for the listed devices only.
    EXPECT_EQ(std::count_if(fake.calls.begin(), fake.calls.end(),
                            [](const std::string& call) { return call.ends_with("0x40000001)"); }),
              3);
    EXPECT_FALSE(port.PortOpen());
}

TEST_F(MonitorPortTest, DeviceWithAFailedQueryIsLeftOutSoRowsStayPaired) {
    // A's serial holds the tag, so listing B on A's leftover text would show.
    fake.devices = {{"PRAVOLIX A", "PRAVOLIX-SA"},
                    {"PRAVOLIX B", "SB", 4, 0},
                    {"PRAVOLIX C", "SC", 0, 4},
                    {"PRAVOLIX D", "SD"}};
    // The numbers in the rows are the description status and the serial status. B fails at the
    // first query and C at the second, so a failure at either step drops the device, and D after
    // them is still listed.
    EXPECT_THAT(port.ListMonitors(),
                ElementsAre(entry("PRAVOLIX A", "PRAVOLIX-SA"), entry("PRAVOLIX D", "SD")));
}

TEST_F(MonitorPortTest, DeviceWhoseSerialHoldsAControlCharacterIsLeftOut) {
    // Control characters count at the start, in the middle and at the end. Byte 0xC5 is none, but
    // it is negative where char is signed, so a bare comparison with 0x20 would drop it too. Its
    // literal is split because the hex escape would otherwise swallow the "B12" after it.
    fake.devices = {{"PRAVOLIX CR", "AB\r12"},
                    {"PRAVOLIX LF", "AB\n12"},
                    {"PRAVOLIX TAB", "\tAB12"},
                    {"PRAVOLIX DEL", "AB12\x7F"},
                    {"PRAVOLIX OK", "AB12"},
                    {"PRAVOLIX LATIN",
                     "\xC5"
                     "B12"},
                    {"PRAVOLIX ESC", "AB\x1B[2J"}};
    EXPECT_THAT(port.ListMonitors(),
                ElementsAre(entry("PRAVOLIX OK", "AB12"), entry("PRAVOLIX LATIN",
                                                                "\xC5"
                                                                "B12")));
}

TEST_F(MonitorPortTest, RefreshListsWhatIsAttachedNow) {
    fake.devices = {{"PRAVOLIX A", "SA"}, {"PRAVOLIX B", "SB"}};
    EXPECT_EQ(port.ListMonitors().size(), 2u);
    fake.devices.pop_back();
    EXPECT_THAT(port.ListMonitors(), ElementsAre(entry("PRAVOLIX A", "SA")));
    fake.devices.clear();
    EXPECT_THAT(port.ListMonitors(), IsEmpty());
}

TEST_F(MonitorPortTest, OpenSetsUpTheLineInOrder) {
    ASSERT_TRUE(port.OpenMonitor("PV000001"));
    EXPECT_TRUE(port.PortOpen());
    // The whole log is compared, so a missing, extra or moved call fails the test. The timeouts
    // come last, 1 ms for reading and 100 ms for writing.
    EXPECT_THAT(fake.calls, ElementsAre("OpenEx(PV000001,1)", "SetBaudRate(9600)",
                                        "SetDataCharacteristics(8,1,0)", "SetFlowControl(0,17,19)",
                                        "SetDtr", "SetRts", "SetTimeouts(1,100)"));
    EXPECT_THAT(fake.handlesPassed, Each(fake.handle()));
}

TEST_F(MonitorPortTest, FailedOpenMakesNoSettingCallsAndLeavesThePortClosed) {
    // A successful open comes first so that there is a handle to lose: the fake does not clear it
    // when the next open fails, yet the port must report itself closed.
    ASSERT_TRUE(port.OpenMonitor("PV000001"));
    fake.calls.clear();
    fake.openStatus = 3;
    EXPECT_FALSE(port.OpenMonitor("PV000002"));
    EXPECT_FALSE(port.PortOpen());
    EXPECT_THAT(fake.calls, ElementsAre("OpenEx(PV000002,1)"));
}

TEST_F(MonitorPortTest, OpenHandsOverAtMost49Characters) {
    port.OpenMonitor(std::string(49, 'a') + "bcdef");
    EXPECT_EQ(fake.openedSerial, std::string(49, 'a'));
}

TEST_F(MonitorPortTest, CloseCallsTheLibraryOnlyWhenOpen) {
    port.CloseMonitor();
    // A failed open is the second way to have nothing to close, after a port that was never
    // opened. Neither may lead to a Close call.
    fake.openStatus = 2;
    port.OpenMonitor("PV000001");
    port.CloseMonitor();
    EXPECT_THAT(fake.calls, ElementsAre("OpenEx(PV000001,1)"));

    fake.openStatus = 0;
    port.OpenMonitor("PV000001");
    fake.calls.clear();
    port.CloseMonitor();
    EXPECT_THAT(fake.calls, ElementsAre("Close"));
    EXPECT_EQ(fake.handlesPassed.back(), fake.handle());
}

TEST_F(MonitorPortTest, WriteUsbWritesOneBytePerCall) {
    EXPECT_TRUE(port.WriteUSB("abc"));
    // An empty text makes no library call and still succeeds, as no byte failed.
    EXPECT_TRUE(port.WriteUSB(""));
    EXPECT_THAT(fake.calls, ElementsAre("Write(61)", "Write(62)", "Write(63)"));
}

TEST_F(MonitorPortTest, WriteUsbGoesOnAfterAByteIsNotWritten) {
    // Only a report of exactly 1 counts as written, so both 0 and 2 give false. The good bytes
    // that follow must not turn the result back to true, and all three characters are still tried.
    for (const std::deque<std::uint32_t>& reports :
         {std::deque<std::uint32_t>{1, 0, 1}, std::deque<std::uint32_t>{2, 1, 1}}) {
        fake.calls.clear();
        fake.writeReports = reports;
        EXPECT_FALSE(port.WriteUSB("S20"));
        EXPECT_EQ(fake.calls.size(), 3u);
    }
    fake.everyCallStatus = 4;
    EXPECT_FALSE(port.WriteUSB("R"));
}

TEST_F(MonitorPortTest, SendCommandPausesAfterEachCharacterButNotAfterTheCr) {
    struct Case {
        std::string command;
        std::vector<std::string> calls;
    };
    // The bytes are logged in hex, so 'S' shows as 53 and the CR as D. A command of n characters
    // gives n pauses and 2n + 1 entries, which makes 7 for "S20".
    const Case cases[] = {
        {"S20",
         {"Write(53)", "Sleep(2)", "Write(32)", "Sleep(2)", "Write(30)", "Sleep(2)", "Write(D)"}},
        {"V", {"Write(56)", "Sleep(2)", "Write(D)"}},
        {"R", {"Write(52)", "Sleep(2)", "Write(D)"}},
    };
    for (const Case& c : cases) {
        fake.calls.clear();
        port.SendCommand(c.command);
        EXPECT_EQ(fake.calls, c.calls) << c.command;
    }
}

TEST_F(MonitorPortTest, EveryCallFailingListsNothingAndOpensNothing) {
    fake.devices = {{"PRAVOLIX A", "SA"}};
    fake.everyCallStatus = 4;
    EXPECT_THAT(port.ListMonitors(), IsEmpty());
    EXPECT_FALSE(port.OpenMonitor("SA"));
    EXPECT_FALSE(port.PortOpen());
    port.CloseMonitor();
    // The failed open is still the last entry, so CloseMonitor made no call.
    EXPECT_EQ(fake.calls.back(), "OpenEx(SA,1)");
}

TEST(MonitorPortWithoutLibrary, ListsNothingOpensNothingWritesNothing) {
    D2XXUnit unit{d2xx::Functions{}};
    int pauses = 0;
    MonitorPort port{unit, [&](std::chrono::milliseconds) { ++pauses; }};
    EXPECT_THAT(port.ListMonitors(), IsEmpty());
    EXPECT_FALSE(port.OpenMonitor("PV000001"));
    EXPECT_FALSE(port.PortOpen());
    EXPECT_FALSE(port.WriteUSB("R"));
    port.SendCommand("R");
    port.CloseMonitor();
    // The one pause belongs to the 'R': SendCommand goes on pausing although the byte could not be
    // written, and the CR adds none.
    EXPECT_EQ(pauses, 1);
}

}  // namespace
}  // namespace pravolix
