#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "HostedObject.h"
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

// What a hosted object tells of itself, kept by the test beyond its end.
struct Traces {
    std::atomic<int> jobsRun{0};
    std::atomic<QThread*> deletedOn{nullptr};
    std::atomic<bool> deleted{false};
};

struct Tracked {
    explicit Tracked(std::shared_ptr<Traces> traces) : traces(std::move(traces)) {}
    ~Tracked() {
        traces->deletedOn = QThread::currentThread();
        traces->deleted = true;
    }
    std::shared_ptr<Traces> traces;
    int value = 7;
};

TEST(HostedObjectTest, MadeUsedAndDeletedOnItsThread) {
    auto traces = std::make_shared<Traces>();
    std::atomic<QThread*> madeOn{nullptr};
    QThread* thread = nullptr;
    {
        HostedObject<Tracked> hosted(QStringLiteral("test"));
        thread = hosted.thread().thread();
        hosted.make([&] {
            madeOn = QThread::currentThread();
            return std::make_unique<Tracked>(traces);
        });
        hosted.post([](Tracked& object) { object.traces->jobsRun += object.value; });
    }
    EXPECT_EQ(madeOn.load(), thread);
    EXPECT_EQ(traces->jobsRun.load(), 7);
    EXPECT_TRUE(traces->deleted.load());
    EXPECT_EQ(traces->deletedOn.load(), thread);
}

// A host dropped while its thread is stuck (a device call that never
// returns) lets the thread go. When the call comes back, the jobs queued
// behind it still run, with the object, and then delete it there; nothing
// they do touches the freed host.
TEST(HostedObjectTest, AHostDroppedWhileItsThreadIsStuckLeavesNoJobOnAFreedObject) {
    auto traces = std::make_shared<Traces>();
    std::promise<void> release;
    auto released = release.get_future().share();
    QThread* thread = nullptr;
    {
        auto hosted = std::make_unique<HostedObject<Tracked>>(QStringLiteral("test"));
        thread = hosted->thread().thread();
        hosted->make([traces] { return std::make_unique<Tracked>(traces); });
        hosted->post([released](Tracked&) { released.wait(); });
        hosted->post([](Tracked& object) { ++object.traces->jobsRun; });
        hosted.reset();
    }
    EXPECT_FALSE(traces->deleted.load());
    EXPECT_TRUE(ProgramEnd::anyLetGo());

    release.set_value();
    for (int wait = 0; wait < 500 && !traces->deleted; ++wait) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(traces->deleted.load());
    EXPECT_EQ(traces->jobsRun.load(), 1);
    EXPECT_EQ(traces->deletedOn.load(), thread);
    // The thread ends on its own after the queued close.
    for (int wait = 0; wait < 500 && !thread->isFinished(); ++wait)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(thread->isFinished());
}

}  // namespace
}  // namespace pravolix
