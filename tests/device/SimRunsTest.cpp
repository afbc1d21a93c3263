// The simulated monitor playing a scripted pump-down, read through the
// loaded library as the program reads it, and cut by the station's core.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "D2xxLibrary.h"
#include "MonitorReceiver.h"
#include "RunCutter.h"
#include "TempDir.h"
#include "VacuumRule.h"

namespace pravolix {
namespace {

using Clock = std::chrono::system_clock;

// A pump of time constant 1 s: 2 s vented, 8 s pumped, then vented for good.
constexpr double kTau = 1;
constexpr double kVentSeconds = 2;
constexpr double kRunSeconds = 8;
constexpr std::uint16_t kWarningLevel = 100;

class SimRunsEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        folder_ = std::make_unique<test::TempDir>();
        const std::string path = folder_->file("ftd2xx-sim.conf");
        test::writeFile(path,
                        "[device]\n"
                        "description = PRAVOLIX RUNS\n"
                        "serial = PT0003\n"
                        "scenario = runs\n"
                        "runs = normal\n"
                        "pump_seconds = 1\n"
                        "run_seconds = 8\n"
                        "vent_seconds = 2\n");
        setenv("PRAVOLIX_SIM_CONFIG", path.c_str(), 1);
    }

private:
    std::unique_ptr<test::TempDir> folder_;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new SimRunsEnvironment);

std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
        .count();
}

TEST(SimulatedRuns, APumpDownScriptIsCutAsTheCoreKnowsIt) {
    const d2xx::Functions functions = d2xx::loadPlatformLibrary();
    ASSERT_NE(functions.ListDevices, nullptr) << "libftd2xx.so (the simulator) not on the path";
    D2XXUnit unit{functions};
    MonitorPort port{unit};
    MonitorReceiver receiver{port};
    ASSERT_TRUE(port.OpenMonitor("PT0003"));

    // A request each 100 ms, each reading stamped when it comes, as the
    // monitoring does, until a second past the pump-down.
    ReadingHistory history;
    const std::int64_t first = nowMs();
    const auto until = first + static_cast<std::int64_t>((kVentSeconds + kRunSeconds + 1) * 1000);
    while (nowMs() < until) {
        port.SendCommand("R");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        while (const auto reading = receiver.tick())
            history.append(nowMs(), reading->value,
                           VacuumRule::loggedState(reading->value, kWarningLevel));
    }
    port.CloseMonitor();
    ASSERT_GT(history.size(), 90u);

    const auto runs = cutRuns(history, kWarningLevel);
    ASSERT_EQ(runs.size(), 1u);
    const RunFigures& figures = runs.front().figures;
    // Vented for 2 s, then down at once; the second of vent after it is too
    // short to end the run, which the series' end does.
    EXPECT_EQ(runs.front().end, RunEnd::SeriesEnd);
    EXPECT_NEAR(static_cast<double>(figures.start - first), kVentSeconds * 1000, 300);
    EXPECT_NEAR(static_cast<double>(figures.end - first), (kVentSeconds + kRunSeconds) * 1000, 300);
    EXPECT_EQ(figures.lowest, 15);
    // From 700 to 100 mm Hg: tau ln((700 - 15) / (100 - 15)), about 2.09 s.
    ASSERT_TRUE(figures.timeToWarningLevel);
    EXPECT_NEAR(static_cast<double>(*figures.timeToWarningLevel), 2087, 300);
    ASSERT_TRUE(figures.pumpDownPerMinute);
    EXPECT_NEAR(*figures.pumpDownPerMinute, 60 / kTau, 0.2 * 60 / kTau);
}

}  // namespace
}  // namespace pravolix
