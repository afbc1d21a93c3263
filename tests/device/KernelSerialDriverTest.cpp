/*
 * Runs the kernel tty version of the library's function table through D2XXUnit and MonitorPort
 * without hardware. Bridges are folders, files and links in a temporary tree, and an opened device
 * is the slave side of a pseudo-terminal whose far end PtyMonitor plays. The fixture's helpers add
 * and remove bridges, and the driver is expected to notice at the next listing. Tests that only
 * list bridges create no device node.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "DevicePrinters.h"
#include "KernelSerialDriver.h"
#include "MonitorReceiver.h"
#include "PtyMonitor.h"
#include "TempDir.h"

namespace pravolix {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A temporary /dev and /sys holding USB serial bridges the way the kernel
// shows them: class/tty/ttyUSB<n>/device leads into the bridge's USB device,
// whose folder holds idVendor, product and serial.
class KernelSerialDriverTest : public ::testing::Test {
protected:
    // A product or serial that is not set gives no file at all, which is different from an empty
    // one.
    struct Bridge {
        int number;
        std::string vendor = "0403";
        std::optional<std::string> product;
        std::optional<std::string> serial;
    };

    // The members are built before SetUp runs, so the driver is constructed with paths that do not
    // exist yet.
    void SetUp() override {
        fs::create_directories(devRoot());
        fs::create_directories(sysRoot() + "/class/tty");
    }

    std::string devRoot() const { return folder.path() + "/dev"; }
    std::string sysRoot() const { return folder.path() + "/sys"; }

    void plugIn(const Bridge& bridge) {
        const std::string tty = "ttyUSB" + std::to_string(bridge.number);
        // Bridge 3 gives devices/usb1/1-3/1-3:1.0/ttyUSB3. The texts lie in 1-3, two folders above
        // the port the link leads to, so the driver has to climb to find them.
        const fs::path usbDevice = sysRoot() + "/devices/usb1/1-" + std::to_string(bridge.number);
        const fs::path port = usbDevice / (usbDevice.filename().string() + ":1.0") / tty;
        fs::create_directories(port);
        // The files end in a line feed, as sysfs attributes do. A driver that kept it in the
        // serial would have the device dropped from the list, since MonitorPort leaves out serials
        // with control characters.
        test::writeFile((usbDevice / "idVendor").string(), bridge.vendor + "\n");
        if (bridge.product)
            test::writeFile((usbDevice / "product").string(), *bridge.product + "\n");
        if (bridge.serial) test::writeFile((usbDevice / "serial").string(), *bridge.serial + "\n");
        const fs::path classEntry = sysRoot() + "/class/tty/" + tty;
        fs::create_directories(classEntry);
        // Creating a link that exists throws, so a number can be plugged in again only after
        // unplug.
        fs::create_symlink(port, classEntry / "device");
    }

    // The bridge's device node is the pty's slave.
    void plugIn(const Bridge& bridge, const test::PtyMonitor& monitor) {
        plugIn(bridge);
        fs::create_symlink(monitor.slavePath(),
                           devRoot() + "/ttyUSB" + std::to_string(bridge.number));
    }

    void unplug(int number) {
        // The folder under devices stays, so a listing has to start from class/tty to see the
        // bridge go. Removing a device node that is not there is no error, so this also serves
        // bridges plugged in without a pty.
        fs::remove_all(sysRoot() + "/class/tty/ttyUSB" + std::to_string(number));
        fs::remove(devRoot() + "/ttyUSB" + std::to_string(number));
    }

    // Ticks the receiver as the 100 ms timer would until a reading comes or 2 s pass.
    static std::optional<Reading> waitForReading(MonitorReceiver& receiver) {
        for (int tick = 0; tick < 100; ++tick) {
            if (auto reading = receiver.tick()) return reading;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }

    // The order of these members matters: the driver needs the folder's path, the unit the
    // driver's table and the port the unit. Destruction runs backwards, so the folder goes last.
    test::TempDir folder;
    d2xx::KernelSerialDriver driver{devRoot(), sysRoot()};
    D2XXUnit unit{driver.functions()};
    // The pause returns at once, so commands go out without the waits between characters.
    MonitorPort port{unit, [](std::chrono::milliseconds) {}};
};

TEST_F(KernelSerialDriverTest, ListsPravolixBridgesInTtyOrderWithPairedRows) {
    // Number 10 is created first but expected last, so the order must come from the tty and not
    // from creation.
    plugIn({10, "0403", "PRAVOLIX VM-3", "PV000003"});
    plugIn({0, "0403", "PRAVOLIX VM-1", "PV000001"});
    plugIn({1, "0403", "USB <-> Serial Converter", "FT9X2K1A"});  // not a monitor
    plugIn({2, "0403", "PRAVOLIX VM-2", std::nullopt});           // cannot be opened by serial
    plugIn({3, "067b", "PRAVOLIX clone", "PL000001"});            // not an FTDI bridge
    plugIn({4, "0403", std::nullopt, "FT000004"});                // no product string
    plugIn({5, "0403", "pravolix lower case", "PV000005"});

    EXPECT_THAT(port.ListMonitors(), ElementsAre(MonitorEntry{"PRAVOLIX VM-1", "PV000001"},
                                                 MonitorEntry{"PRAVOLIX VM-3", "PV000003"}));
    // These are 0, 1, 2, 4, 5 and 10. A missing text or tag keeps a bridge off the list but does
    // not lower the count.
    EXPECT_EQ(unit.DeviceCount, 6u) << "every FTDI bridge counts, as with the vendor library";
}

TEST_F(KernelSerialDriverTest, ListingFollowsWhatIsPluggedInNow) {
    EXPECT_THAT(port.ListMonitors(), IsEmpty());
    plugIn({0, "0403", "PRAVOLIX VM-1", "PV000001"});
    plugIn({1, "0403", "PRAVOLIX VM-2", "PV000002"});
    EXPECT_EQ(port.ListMonitors().size(), 2u);
    unplug(0);
    // The remaining bridge moves from the second row to the first, so a text kept from the earlier
    // listing would show here.
    EXPECT_THAT(port.ListMonitors(), ElementsAre(MonitorEntry{"PRAVOLIX VM-2", "PV000002"}));
}

TEST_F(KernelSerialDriverTest, HoldsAMonitorOnlyWhenABoundBridgeDescribesItselfAsOne) {
    EXPECT_FALSE(driver.holdsMonitor()) << "nothing bound";
    plugIn({1, "0403", "USB <-> Serial Converter", "FT9X2K1A"});
    plugIn({3, "067b", "PRAVOLIX clone", "PL000001"});
    plugIn({5, "0403", "pravolix lower case", "PV000005"});
    EXPECT_FALSE(driver.holdsMonitor()) << "only other bridges";
    // This asks for less than ListMonitors, which leaves out a bridge without a serial.
    plugIn({2, "0403", "PRAVOLIX VM-2", std::nullopt});
    EXPECT_TRUE(driver.holdsMonitor()) << "a monitor, even one without a serial";
}

TEST_F(KernelSerialDriverTest, LongTextsAreCutToTheBuffersAndStillOpen) {
    test::PtyMonitor monitor;
    const std::string description = "PRAVOLIX " + std::string(70, 'd');
    const std::string serial = "PV" + std::string(20, '9');
    plugIn({0, "0403", description, serial}, monitor);

    const auto listed = port.ListMonitors();
    ASSERT_EQ(listed.size(), 1u);
    // The description has 9 + 70 = 79 characters and the serial 2 + 20 = 22. With one byte of the
    // 64 and 16 kept for the closing zero, 63 and 15 are left.
    EXPECT_EQ(listed[0].description, description.substr(0, 63));
    EXPECT_EQ(listed[0].serial, serial.substr(0, 15));
    // The serial passed here has 15 characters while the file holds 22, so the driver has to
    // accept the cut form as a match.
    EXPECT_TRUE(port.OpenMonitor(listed[0].serial));
}

TEST_F(KernelSerialDriverTest, OpenSetsTheLineAsThePtyReportsIt) {
    test::PtyMonitor monitor;
    plugIn({0, "0403", "PRAVOLIX VM-1", "PV000001"}, monitor);
    ASSERT_TRUE(port.OpenMonitor("PV000001"));

    termios line{};
    // Line settings belong to the terminal and not to one descriptor, so the test's own descriptor
    // shows what the driver set through another.
    ASSERT_EQ(tcgetattr(monitor.slaveDescriptor(), &line), 0);
    EXPECT_EQ(cfgetospeed(&line), B9600);
    EXPECT_EQ(cfgetispeed(&line), B9600);
    EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(line.c_cflag & (CSTOPB | PARENB | CRTSCTS), 0u)
        << "1 stop bit, no parity, no RTS/CTS";
    // Any of these flags could change or swallow bytes. ICRNL, for one, would turn the CR that
    // ends a reading into a line feed.
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR), 0u) << "no XON/XOFF, CR kept";
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG), 0u) << "raw bytes, nothing echoed";
    EXPECT_EQ(line.c_oflag & OPOST, 0u);
    // With both values at zero, a read with nothing waiting returns 0 bytes instead of blocking
    // the caller.
    EXPECT_EQ(line.c_cc[VMIN], 0) << "reads return at once";
    EXPECT_EQ(line.c_cc[VTIME], 0);
}

TEST_F(KernelSerialDriverTest, OpenCloseAndOneProgramAtATime) {
    test::PtyMonitor monitor;
    plugIn({0, "0403", "PRAVOLIX VM-1", "PV000001"}, monitor);

    EXPECT_FALSE(port.OpenMonitor("PV999999")) << "not attached";
    EXPECT_FALSE(port.OpenMonitor("")) << "an empty serial names no bridge";
    ASSERT_TRUE(port.OpenMonitor("PV000001"));

    // The second unit shares the driver but has its own handle, so the refusal cannot come from
    // state kept in the first unit.
    D2XXUnit otherUnit{driver.functions()};
    MonitorPort otherProgram{otherUnit};
    EXPECT_FALSE(otherProgram.OpenMonitor("PV000001")) << "the bridge is in use";

    EXPECT_EQ(unit.CloseFTDevice(), d2xx::kOk);
    EXPECT_EQ(unit.CloseFTDevice(), d2xx::kInvalidHandle) << "a handle is closed once";
    EXPECT_TRUE(otherProgram.OpenMonitor("PV000001")) << "free again after the close";
}

TEST_F(KernelSerialDriverTest, CommandsReachTheMonitorAndAReadingArrivesInChunks) {
    // The cuts fall inside "mmHg" and inside the number, so the receiver has to join the pieces,
    // however many of them one tick finds, before it can report 742.
    test::PtyMonitor monitor({"mm", "Hg:7", "42", "\r"});
    plugIn({0, "0403", "PRAVOLIX VM-1", "PV000001"}, monitor);
    MonitorReceiver receiver{port};
    ASSERT_TRUE(port.OpenMonitor("PV000001"));

    port.SendCommand("V");
    port.SendCommand("R");
    const auto reading = waitForReading(receiver);
    ASSERT_TRUE(reading.has_value());
    EXPECT_EQ(*reading, (Reading{742, "742"}));
    EXPECT_EQ(monitor.received(), "V\rR\r");
}

TEST_F(KernelSerialDriverTest, StatusCountsTheBytesWaitingAndReadsNoMoreThanAsked) {
    test::PtyMonitor monitor({"mmHg:123\r"});
    plugIn({0, "0403", "PRAVOLIX VM-1", "PV000001"}, monitor);
    ASSERT_TRUE(port.OpenMonitor("PV000001"));
    port.SendCommand("R");
    // The answer takes its own time through the pty, so the status is polled for up to 100 x 10 ms
    // = 1 s. Reading before all 9 bytes are there, "mmHg:123" and the CR, could find only a part.
    for (int wait = 0; wait < 100 && unit.RxQueueBytes < 9; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(unit.GetFTDeviceStatus(), d2xx::kOk);
    }
    ASSERT_EQ(unit.RxQueueBytes, 9u);

    ASSERT_EQ(unit.ReadFTDevice(4), 4u);
    EXPECT_EQ(std::string(unit.ReadBuffer.begin(), unit.ReadBuffer.begin() + 4), "mmHg");
    ASSERT_EQ(unit.GetFTDeviceStatus(), d2xx::kOk);
    // 9 - 4 = 5 bytes are still queued: ":123" and the CR.
    EXPECT_EQ(unit.RxQueueBytes, 5u);
    EXPECT_EQ(unit.ReadFTDevice(100), 5u) << "the rest, without waiting for more";
    EXPECT_EQ(unit.ReadFTDevice(100), 0u) << "nothing waiting: an empty read, no error";
}

TEST_F(KernelSerialDriverTest, AMonitorThatVanishesFailsEveryCallButTheClose) {
    test::PtyMonitor monitor;
    plugIn({0, "0403", "PRAVOLIX VM-1", "PV000001"}, monitor);
    ASSERT_TRUE(port.OpenMonitor("PV000001"));

    // Pulling the plug has two halves: the far end of the pty goes away under the open descriptor,
    // then the tree loses the bridge, so that listing no longer finds it.
    monitor.unplug();
    unplug(0);
    EXPECT_NE(unit.GetFTDeviceStatus(), d2xx::kOk);
    EXPECT_EQ(unit.RxQueueBytes, 0u);
    EXPECT_EQ(unit.ReadFTDevice(16), 0u);
    EXPECT_FALSE(port.WriteUSB("R"));
    // Closing has to work without the device, because the program must still give back its handle.
    EXPECT_EQ(unit.CloseFTDevice(), d2xx::kOk);
    EXPECT_THAT(port.ListMonitors(), IsEmpty());
}

// Root opens anything, so the refused open runs in a child that gives up root.
TEST_F(KernelSerialDriverTest, ARefusedPermissionIsAnErrorNamingTheUdevRule) {
    plugIn({0, "0403", "PRAVOLIX VM-1", "PV000001"});
    // A plain file is enough as the node, because the open is refused before it could matter that
    // this is no terminal.
    test::writeFile(devRoot() + "/ttyUSB0", "");
    ASSERT_EQ(chmod((devRoot() + "/ttyUSB0").c_str(), 0), 0);
    // The child may run as another user and must be able to pass through the folder; otherwise the
    // refusal could come from the folder and not from the node.
    ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);

    // The exit code tells the outcomes apart: 0 is the expected exception with the port closed, 1
    // no exception, 2 root not given up, 3 a port left open. The group is changed before the user,
    // because without root the process could no longer change it.
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::_Exit(2);
            try {
                port.OpenMonitor("PV000001");
            } catch (const std::runtime_error& error) {
                // The death test matches its text against the child's stderr, so the message has
                // to be printed there.
                std::fprintf(stderr, "%s\n", error.what());
                std::_Exit(port.PortOpen() ? 3 : 0);
            }
            std::_Exit(1);
        },
        ::testing::ExitedWithCode(0),
        HasSubstr("Permission denied for the Pravolix monitor PV000001. Install the pravolix "
                  "package, whose udev rule /usr/lib/udev/rules.d/70-pravolix.rules"));
}

}  // namespace
}  // namespace pravolix
