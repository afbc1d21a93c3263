// A disk whose every sync takes 2 s, as a slow USB stick may: the requests to
// the simulated monitor keep their Interval while the window collects.
#include <gtest/gtest.h>

#include <QTest>
#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

#include "D2xxLibrary.h"
#include "LogSync.h"
#include "MainForm.h"
#include "RequestGaps.h"
#include "SessionWaits.h"
#include "TempDir.h"

namespace pravolix::test {
namespace {

using namespace std::chrono_literals;

TEST(SlowDisk, TwoSecondSyncsLeaveTheRequestsOnTheirInterval) {
    setenv("PRAVOLIX_SIM_CONFIG", PRAVOLIX_FIXTURES "/one-monitor.conf", 1);
    TempDir dir;
    // The pump-down crosses the warning level while the log runs: changes of
    // state ask for syncs at once, the rest within the second.
    writeFile(dir.file("Pravolix.INI"), "[System]\nInterval=100\n[Config]\nDelay=0\nWLevel=700\n");
    std::atomic<int> syncs{0};
    MainFormEnvironment env;
    env.d2xx = RequestGaps::recording(d2xx::loadPlatformLibrary());
    env.iniPath = dir.file("Pravolix.INI");
    env.logDirectory = dir.path();
    env.logSync = std::make_shared<LogSync>([&syncs](int) {
        std::this_thread::sleep_for(2s);
        ++syncs;
    });
    auto form = std::make_unique<TMainForm>(std::move(env));
    form->show();
    ASSERT_TRUE(monitorAndCollect(*form));

    QTest::qWait(500);
    RequestGaps::clear();
    const auto from = RequestGaps::Clock::now();
    QTest::qWait(6000);
    const auto until = RequestGaps::Clock::now();
    const auto gap = RequestGaps::largestGap(from, until);
    std::cout << "[ figures  ] " << RequestGaps::count() << " requests in 6 s, largest gap "
              << gap.count() << " ms, " << syncs << " syncs of 2 s done\n";
    EXPECT_LE(gap, 150ms) << "Interval 100 + 50 ms";
    EXPECT_GE(RequestGaps::count(), 50u);
    EXPECT_GE(syncs.load(), 2) << "the slow syncs did run meanwhile";
    form->sb6Click();
    EXPECT_TRUE(closeAndWait(*form));
}

}  // namespace
}  // namespace pravolix::test
