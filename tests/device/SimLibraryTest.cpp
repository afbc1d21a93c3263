/*
 * Runs the port and receiver against the simulator, loaded as a shared library in place of the
 * real driver. An environment object writes a configuration with three bridges and names it in an
 * environment variable before the first test. One test then lists, opens, sends commands and ticks
 * until a reading comes; the other checks that the loaded library is chosen when the kernel driver
 * holds no monitor.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <thread>

#include "D2xxLibrary.h"
#include "DevicePrinters.h"
#include "KernelSerialDriver.h"
#include "MonitorReceiver.h"
#include "TempDir.h"

namespace pravolix {
namespace {

using ::testing::ElementsAre;

// The simulator reads its configuration once, at its first call, so the file
// is in place before any test runs.
class SimConfigEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        folder_ = std::make_unique<test::TempDir>();
        const std::string path = folder_->file("ftd2xx-sim.conf");
        test::writeFile(path,
                        "# three bridges, two of them monitors\n"
                        "[device]\n"
                        "description = PRAVOLIX TEST-1\n"
                        "serial = PT0001\n"
                        "scenario = steady\n"
                        "value = 42\n"
                        "\n"
                        "[device]\n"
                        "description = USB Serial Converter\n"
                        "serial = FT1234\n"
                        "\n"
                        "[device]\n"
                        "description = PRAVOLIX LOCKED\n"
                        "serial = PT0002\n"
                        "openable = 0\n");
        setenv("PRAVOLIX_SIM_CONFIG", path.c_str(), 1);
    }

private:
    // Held as a member so that the folder lasts as long as the environment object, past the end of
    // SetUp.
    std::unique_ptr<test::TempDir> folder_;
};

// Registered while statics are initialised, before the tests run; GoogleTest takes ownership of
// the object and calls its SetUp.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new SimConfigEnvironment);

TEST(SimulatedMonitor, ListsOpensAndAnswersARequestThroughTheLoadedLibrary) {
    const d2xx::Functions functions = d2xx::loadPlatformLibrary();
    // Without this stop, a library that was not found would show up later as failures that are
    // harder to explain.
    ASSERT_NE(functions.ListDevices, nullptr) << "libftd2xx.so (the simulator) not on the path";
    ASSERT_NE(functions.GetStatus, nullptr);
    D2XXUnit unit{functions};
    MonitorPort port{unit};
    MonitorReceiver receiver{port};

    // The bridge described as USB Serial Converter must be missing from the list, while the locked
    // one is listed although it cannot be opened.
    EXPECT_THAT(port.ListMonitors(), ElementsAre(MonitorEntry{"PRAVOLIX TEST-1", "PT0001"},
                                                 MonitorEntry{"PRAVOLIX LOCKED", "PT0002"}));
    EXPECT_FALSE(port.OpenMonitor("PT0002"));
    ASSERT_TRUE(port.OpenMonitor("PT0001"));

    port.SendCommand("S20");
    port.SendCommand("V");
    port.SendCommand("R");
    // Replies become readable a few milliseconds later; wait for them, not for a time.
    // The identification line comes first and gives no reading.
    std::optional<Reading> received;
    // Up to 400 ticks with 5 ms between them allow at least 2 seconds, and the loop ends at the
    // first reading.
    for (int tick = 0; tick < 400 && !received; ++tick) {
        received = receiver.tick();
        if (!received) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(received.has_value());
    // 42 is the value set for PT0001 in the configuration.
    EXPECT_EQ(*received, (Reading{42, "42"}));
    EXPECT_EQ(receiver.receiveText().size(), 0u);
    port.CloseMonitor();
}

TEST(SimulatedMonitor, ServesInsteadOfTheKernelDriverWhenNoBridgeIsBoundToIt) {
    test::TempDir noDevices;
    // Both folders given to the driver are the same empty one, so it has no bridge to find.
    d2xx::KernelSerialDriver kernel(noDevices.path(), noDevices.path());
    const d2xx::Functions vendor = d2xx::loadPlatformLibrary();
    const d2xx::Functions chosen =
        d2xx::chooseFunctions(vendor, kernel.functions(), kernel.holdsMonitor());
    // Comparing one function pointer is enough to tell which table was chosen.
    EXPECT_EQ(chosen.OpenEx, vendor.OpenEx);

    D2XXUnit unit{chosen};
    MonitorPort port{unit};
    EXPECT_TRUE(port.OpenMonitor("PT0001"));
    port.CloseMonitor();
}

}  // namespace
}  // namespace pravolix
