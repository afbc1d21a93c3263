/*
 * Checks D2XXUnit against a library held in memory: a test scripts the fake, calls the unit, then
 * compares the returned status or count, the unit's public fields and the log of library calls.
 * The fixture declares the fake before the unit, because the unit takes its function table from
 * it. The last test uses an empty table instead and expects a not-loaded status or a zero count.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "D2XXUnit.h"
#include "FakeD2xx.h"

namespace pravolix {
namespace {

using test::FakeD2xx;
using ::testing::ElementsAre;

class D2XXUnitTest : public ::testing::Test {
protected:
    D2XXUnitTest() {
        fake.devices = {{"FT232R USB UART", "A1"},
                        {"PRAVOLIX VM-1", "PV000001"},
                        {"PRAVOLIX VM-2", "PV000002"}};
    }
    FakeD2xx fake;
    D2XXUnit unit{fake.functions()};
};

TEST_F(D2XXUnitTest, QueriesPassFlagsIndexAndBuffers) {
    EXPECT_EQ(unit.GetFTDeviceCount(), d2xx::kOk);
    EXPECT_EQ(unit.DeviceCount, 3u);
    EXPECT_EQ(unit.GetFTDeviceDescription(2), d2xx::kOk);
    EXPECT_EQ(unit.DeviceText, "PRAVOLIX VM-2");
    EXPECT_EQ(unit.GetFTDeviceSerialNo(1), d2xx::kOk);
    EXPECT_EQ(unit.DeviceText, "PV000001");
    // Both indexed queries share the high bits of the flags; only the lowest digit tells a
    // description (2) from a serial number (1).
    EXPECT_THAT(fake.calls, ElementsAre("ListDevices(count,null,0x80000000)",
                                        "ListDevices(2,buffer,0x40000002)",
                                        "ListDevices(1,buffer,0x40000001)"));
}

TEST_F(D2XXUnitTest, FailedQueryLeavesDeviceTextAsItWas) {
    fake.devices[0].descriptionStatus = 2;
    fake.devices[0].serialStatus = 2;
    // The fake writes a stale text into the buffer even when it fails, so a unit that copied the
    // buffer before looking at the status would lose "earlier".
    unit.DeviceText = "earlier";
    EXPECT_EQ(unit.GetFTDeviceDescription(0), 2u);
    EXPECT_EQ(unit.GetFTDeviceSerialNo(0), 2u);
    EXPECT_EQ(unit.DeviceText, "earlier");
}

TEST_F(D2XXUnitTest, BrimFullBuffersAreReadNoFurtherThanTheirSize) {
    // 70 and 20 characters overfill the 64 and 16 byte buffers, so the fake writes no closing zero
    // and the unit has to stop at the buffer size by itself.
    fake.devices = {{std::string(70, 'D'), std::string(20, 'S')}};
    unit.GetFTDeviceDescription(0);
    EXPECT_EQ(unit.DeviceText, std::string(64, 'D'));
    unit.GetFTDeviceSerialNo(0);
    EXPECT_EQ(unit.DeviceText, std::string(16, 'S'));
}

TEST_F(D2XXUnitTest, OpenBySerialNumberCutsTheSerialTo49Characters) {
    struct Case {
        std::string serial;
        std::string handedOver;
    };
    const std::string fortyNine(49, '7');
    for (const Case& c :
         {Case{"", ""}, Case{"PV000001", "PV000001"}, Case{fortyNine, fortyNine},
          Case{fortyNine + "8", fortyNine}, Case{std::string(80, '7'), fortyNine}}) {
        SCOPED_TRACE(c.serial);
        // The '#' filling proves that the zero checked below was written by this call and is not
        // left from an earlier case.
        unit.OpenSerialBuffer.fill('#');
        unit.DeviceHandle = nullptr;
        EXPECT_EQ(unit.Open_USB_Device_By_Serial_Number(c.serial), d2xx::kOk);
        EXPECT_EQ(fake.calls.back(), "OpenEx(" + c.handedOver + ",1)");
        EXPECT_EQ(unit.OpenSerialBuffer[c.handedOver.size()], 0);
        EXPECT_EQ(unit.DeviceHandle, fake.handle());
    }
}

TEST_F(D2XXUnitTest, ReadAsksForAtMostTheBufferAndReturnsWhatWasReported) {
    fake.waiting = std::string(70000, 'a');
    // 65536 of the 70000 bytes are taken, so 4464 stay waiting, enough for the short read that
    // follows.
    EXPECT_EQ(unit.ReadFTDevice(100000), 65536u);
    fake.readAtMost = 5;
    EXPECT_EQ(unit.ReadFTDevice(10), 5u);
    EXPECT_THAT(fake.calls, ElementsAre("Read(65536)", "Read(10)"));
    fake.everyCallStatus = 4;
    EXPECT_EQ(unit.ReadFTDevice(10), 0u);
}

TEST_F(D2XXUnitTest, WriteReturnsTheReportedCountOrZeroOnError) {
    unit.WriteBuffer[0] = 'R';
    fake.writeReports = {0};
    EXPECT_EQ(unit.WriteFTDevice(1), 0u);
    EXPECT_EQ(unit.WriteFTDevice(1), 1u);
    fake.everyCallStatus = 4;
    EXPECT_EQ(unit.WriteFTDevice(1), 0u);
    // Three writes but two bytes: the fake takes the byte even when it reports 0, while a failed
    // call adds nothing.
    EXPECT_EQ(fake.wire, "RR");
}

TEST(D2XXUnitWithoutLibrary, EveryOperationReportsNotLoaded) {
    D2XXUnit unit{d2xx::Functions{}};
    const std::vector<std::function<d2xx::Status()>> operations = {
        [&] { return unit.GetFTDeviceCount(); },
        [&] { return unit.GetFTDeviceDescription(0); },
        [&] { return unit.GetFTDeviceSerialNo(0); },
        [&] { return unit.Open_USB_Device_By_Serial_Number("PV000001"); },
        [&] { return unit.CloseFTDevice(); },
        [&] { return unit.SetFTDeviceBaudRate(); },
        [&] { return unit.SetFTDeviceDataCharacteristics(); },
        [&] { return unit.SetFTDeviceFlowControl(); },
        [&] { return unit.SetFTDeviceDTR(); },
        [&] { return unit.SetFTDeviceRTS(); },
        [&] { return unit.SetFTDeviceTimeouts(1, 100); },
        [&] { return unit.GetFTDeviceStatus(); },
    };
    for (std::size_t i = 0; i < operations.size(); ++i)
        EXPECT_EQ(operations[i](), d2xx::kNotLoaded) << "operation " << i;
    // Reading and writing return counts, so for them the missing library shows as 0.
    EXPECT_EQ(unit.ReadFTDevice(10), 0u);
    EXPECT_EQ(unit.WriteFTDevice(1), 0u);
    EXPECT_EQ(unit.DeviceText, "");
    EXPECT_EQ(unit.DeviceHandle, nullptr);
}

}  // namespace
}  // namespace pravolix
