#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "MonitoringThread.h"

namespace pravolix {
namespace {

using namespace std::chrono_literals;

TEST(MonitoringThreadTest, PostedWorkRunsOnTheThreadInOrderAndStopRunsWhatWaits) {
    MonitoringThread monitoring(QStringLiteral("test"));
    std::vector<int> order;
    std::atomic<QThread*> ranOn{nullptr};
    monitoring.post([&] {
        ranOn = QThread::currentThread();
        std::this_thread::sleep_for(50ms);
        order.push_back(1);
    });
    monitoring.post([&] { order.push_back(2); });
    ASSERT_TRUE(monitoring.stop(2s));
    EXPECT_EQ(ranOn.load(), monitoring.thread());
    EXPECT_NE(ranOn.load(), QThread::currentThread());
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(MonitoringThreadTest, AHungLoopIsSeenAndCannotBeJoined) {
    MonitoringThread monitoring(QStringLiteral("test"));
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(monitoring.loopTurning(250ms));

    std::promise<void> release;
    auto released = release.get_future().share();
    monitoring.post([released] { released.wait(); });
    std::this_thread::sleep_for(600ms);
    EXPECT_FALSE(monitoring.loopTurning(400ms));
    EXPECT_FALSE(monitoring.stop(200ms));

    release.set_value();
    EXPECT_TRUE(monitoring.stop(2s));
}

}  // namespace
}  // namespace pravolix
