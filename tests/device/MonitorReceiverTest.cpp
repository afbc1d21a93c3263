/*
 * Drives a receiver over a fake D2XX function table, without hardware. A test puts bytes into the
 * fake's waiting text, calls tick, and checks the reading that comes back and, in some tests, the
 * calls the fake recorded. A tick first reads what is waiting and then takes at most one line from
 * the text, so lines left over from one read serve the ticks after it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DevicePrinters.h"
#include "FakeD2xx.h"
#include "MonitorReceiver.h"

namespace pravolix {
namespace {

using test::FakeD2xx;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class MonitorReceiverTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(port.OpenMonitor("PV000001"));
        // Whatever opening the port recorded is dropped, so the call lists expected below hold
        // only what the ticks do.
        fake.calls.clear();
    }

    // Each member is built from the one above it, so the order of declaration matters. The port's
    // pause function does nothing, so no test waits.
    FakeD2xx fake;
    D2XXUnit unit{fake.functions()};
    MonitorPort port{unit, [](std::chrono::milliseconds) {}};
    MonitorReceiver receiver{port};
};

Reading reading(int value) { return {value, std::to_string(value)}; }

TEST_F(MonitorReceiverTest, TwoLinesInOneReadAreHandledOnePerTick) {
    fake.waiting = "mmHg:123\rmmHg:045\r";
    EXPECT_EQ(receiver.tick(), reading(123));
    EXPECT_EQ(receiver.tick(), reading(45));
    EXPECT_EQ(receiver.tick(), std::nullopt);
    // Both lines are 9 bytes long, so the first tick reads 18; the second finds nothing new and
    // cuts its line from the text already held.
    EXPECT_THAT(fake.calls, ElementsAre("GetStatus", "Read(18)", "GetStatus", "GetStatus"));
}

TEST_F(MonitorReceiverTest, LineSplitOverTwoReadsIsHandledWhenItsCrArrives) {
    fake.waiting = "mmH";
    EXPECT_EQ(receiver.tick(), std::nullopt);
    fake.waiting = "g:12";
    EXPECT_EQ(receiver.tick(), std::nullopt);
    fake.waiting = "3\r";
    EXPECT_EQ(receiver.tick(), reading(123));
}

TEST_F(MonitorReceiverTest, CrLfLinesGiveEveryReading) {
    fake.waiting = "mmHg:100\r\nmmHg:200\r\nmmHg:300\r\n";
    EXPECT_EQ(receiver.tick(), reading(100));
    EXPECT_EQ(receiver.tick(), reading(200));
    EXPECT_EQ(receiver.tick(), reading(300));
    EXPECT_EQ(receiver.tick(), std::nullopt);
    EXPECT_EQ(receiver.receiveText().size(), 0u);
}

TEST_F(MonitorReceiverTest, OtherLinesAreTakenOutWithoutAReading) {
    // Four lines lack the exact prefix, the last of them empty, and each uses up a tick. The fifth
    // has the prefix but no digits, which reads as 0.
    fake.waiting = "MMHG:123\r mmHg:123\rPRAVOLIX SIM 1.0\r\rmmHg:\r";
    for (int i = 0; i < 4; ++i) EXPECT_EQ(receiver.tick(), std::nullopt) << "line " << i;
    EXPECT_EQ(receiver.tick(), reading(0));
    EXPECT_EQ(receiver.receiveText().size(), 0u);
}

TEST_F(MonitorReceiverTest, MoreThanABufferWaitingIsReadOverTwoTicks) {
    const std::string longLine(70000, 'a');
    fake.waiting = longLine + "\rmmHg:321\r";
    EXPECT_EQ(receiver.tick(), std::nullopt);
    EXPECT_EQ(receiver.tick(), std::nullopt);  // the long line, now complete
    EXPECT_EQ(receiver.tick(), reading(321));
    // 70000 bytes, a CR and a 9-byte line make 70010; the first read stops at 65536 and leaves
    // 4474.
    EXPECT_THAT(fake.calls,
                ElementsAre("GetStatus", "Read(65536)", "GetStatus", "Read(4474)", "GetStatus"));
}

TEST_F(MonitorReceiverTest, OnlyTheBytesTheReadReportsAreTakenIn) {
    fake.waiting = "mmHg:1\r";
    fake.readAtMost = 3;
    EXPECT_EQ(receiver.tick(), std::nullopt);
    EXPECT_EQ(receiver.receiveText().pending(), "mmH");
}

TEST_F(MonitorReceiverTest, FailedStatusQueryReadsNothing) {
    fake.waiting = "mmHg:1";
    receiver.tick();
    fake.calls.clear();
    fake.waiting = "\r";
    fake.everyCallStatus = 4;
    EXPECT_EQ(receiver.tick(), std::nullopt);
    EXPECT_THAT(fake.calls, ElementsAre("GetStatus"));
}

TEST(MonitorReceiverClosed, TicksNeitherReadNorCut) {
    FakeD2xx fake;
    D2XXUnit unit{fake.functions()};
    MonitorPort port{unit, [](std::chrono::milliseconds) {}};
    MonitorReceiver receiver{port};
    // One whole line is already held and another waits in the device; with no monitor opened, tick
    // must leave both alone.
    receiver.receiveText().append("mmHg:5\r", 7);
    fake.waiting = "mmHg:6\r";
    EXPECT_EQ(receiver.tick(), std::nullopt);
    EXPECT_THAT(fake.calls, IsEmpty());
    EXPECT_EQ(receiver.receiveText().pending(), "mmHg:5\r");
}

}  // namespace
}  // namespace pravolix
