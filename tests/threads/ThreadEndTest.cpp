/*
 * Checks that a thread which finishes in time is joined, and that one which hangs is let go
 * without losing what its work still uses. The first test runs one scenario through both helpers
 * by way of EndAfter; a Gate makes the work hang until the test opens it, and a weak pointer shows
 * when the work has been destroyed. The second test ends several workers against a common
 * deadline. Gates are shared pointers because a thread let go may outlive the scope that started
 * it.
 */
#include <gtest/gtest.h>

#include <QThread>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "ProgramEnd.h"
#include "ThreadEnd.h"

namespace pravolix {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What a thread that hangs waits for: the test opens it after the owner has
// let the thread go.
class Gate {
public:
    void open() {
        const std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void pass() {
        std::unique_lock lock(mutex_);
        // The flag is checked under the lock before waiting, so a thread that arrives after open()
        // passes at once and no wakeup is lost.
        changed_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// The two kinds of thread, each ended by the one helper for it: starts
// `work` and ends it within `wait`; true when joined.
using EndAfter = std::function<bool(std::function<void()> work, std::chrono::milliseconds wait)>;

bool endWorker(std::function<void()> work, std::chrono::milliseconds wait) {
    WorkerThread thread(std::move(work));
    const bool joined = thread.endWithin(wait);
    // Holds for both outcomes: joined or let go, the owner has no thread left to join.
    EXPECT_FALSE(thread.joinable());
    EXPECT_EQ(thread.ended(), joined);
    return joined;
}

bool endQThread(std::function<void()> work, std::chrono::milliseconds wait) {
    std::unique_ptr<QThread> thread(QThread::create(std::move(work)));
    thread->start();
    const bool joined = joinOrLetGo(thread, wait);
    // A running QThread must not be destroyed, so after letting go the unique_ptr has to be empty
    // when it leaves scope.
    EXPECT_EQ(thread == nullptr, !joined) << "the pointer is given up only when let go";
    if (thread) {
        EXPECT_TRUE(thread->isFinished());
    }
    return joined;
}

struct Case {
    const char* kind;
    EndAfter end;
    bool hangs;
};

TEST(ThreadEnd, AThreadThatEndsInTimeIsJoinedOneThatHangsIsLetGoAndLaterTouchesNothingFreed) {
    constexpr auto kWait = 1s;
    for (const Case& c :
         {Case{"std::thread", endWorker, false}, Case{"std::thread", endWorker, true},
          Case{"QThread", endQThread, false}, Case{"QThread", endQThread, true}}) {
        SCOPED_TRACE(std::string(c.kind) + (c.hangs ? ", hangs" : ", ends in time"));
        auto gate = std::make_shared<Gate>();
        // Held by the work alone once started: it goes when the thread is done with it.
        auto held = std::make_shared<int>(0);
        const std::weak_ptr<int> watch = held;
        const auto started = Clock::now();
        const bool joined = c.end(
            [gate, held = std::move(held), hangs = c.hangs] {
                std::this_thread::sleep_for(50ms);
                if (hangs) gate->pass();
                // In the hanging case this runs after the owner has gone; it is valid only because
                // the work itself keeps the int alive.
                ++*held;
            },
            kWait);
        const auto waited = Clock::now() - started;
        EXPECT_EQ(joined, !c.hangs);
        if (c.hangs) {
            EXPECT_GE(waited, kWait) << "waited its time before letting go";
            EXPECT_LT(waited, kWait + 1s);
            EXPECT_TRUE(ProgramEnd::anyLetGo());
            EXPECT_FALSE(watch.expired()) << "still held by the thread let go";
            // The owner is gone; the thread ends later, on what it holds.
            gate->open();
            // A thread let go can no longer be joined, so its end is awaited through `watch`, for
            // 5 seconds at most.
            const auto deadline = Clock::now() + 5s;
            while (!watch.expired() && Clock::now() < deadline) std::this_thread::sleep_for(5ms);
        } else {
            EXPECT_LT(waited, kWait) << "joined as soon as it ended";
        }
        EXPECT_TRUE(watch.expired()) << "the thread ran to its end and let go of its work";
    }
}

TEST(ThreadEnd, WorkersEndedTogetherShareOneDeadlineAndAnEndedOneIsJoinedWithoutAWait) {
    auto gate = std::make_shared<Gate>();
    std::vector<WorkerThread> workers;
    for (int n = 0; n < 3; ++n) workers.emplace_back([gate] { gate->pass(); });
    WorkerThread quick([] {});
    const auto quickDeadline = Clock::now() + 5s;
    while (!quick.ended() && Clock::now() < quickDeadline) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(quick.ended());
    // The deadline is already due, so true can only come from noticing that the thread has ended.
    EXPECT_TRUE(quick.endBy(Clock::now())) << "no wait needed for a thread already ended";

    const auto started = Clock::now();
    const auto deadline = started + 200ms;
    // The deadline is a point in time, not a length: the first worker may use up the 200 ms, and
    // the next ones find it passed.
    for (WorkerThread& worker : workers) EXPECT_FALSE(worker.endBy(deadline));
    EXPECT_LT(Clock::now() - started, 700ms) << "three waits, one deadline";
    // Lets the three abandoned threads finish; each holds its own reference to the gate, so it
    // stays valid after the test returns.
    gate->open();
}

}  // namespace
}  // namespace pravolix
