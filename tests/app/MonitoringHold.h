#pragma once

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "MonitoringThread.h"

namespace pravolix::test {

// Holds a monitoring thread inside one job, so that its timers never fire on
// their own: the test runs work there, and what the window posted to it,
// when it says so, and reads the session in between without a race (each
// run() hands the thread over and back under one mutex). A thread asked to
// stop (the window going) is let go at once.
class MonitoringHold {
public:
    explicit MonitoringHold(MonitoringThread& thread) : state_(std::make_shared<State>()) {
        thread.post([state = state_] { serve(*state); });
    }
    ~MonitoringHold() { release(); }
    MonitoringHold(const MonitoringHold&) = delete;
    MonitoringHold& operator=(const MonitoringHold&) = delete;

    // Runs `work` on the held thread, then everything posted to that thread;
    // returns when both are done, or at once when the hold has ended.
    void run(std::function<void()> work) {
        std::unique_lock lock(state_->mutex);
        if (state_->ended) return;
        state_->jobs.push_back(std::move(work));
        const std::uint64_t mine = ++state_->queued;
        state_->changed.notify_all();
        state_->changed.wait(lock, [&] { return state_->done >= mine || state_->ended; });
    }

    // The thread has let go (released, or asked to stop).
    bool ended() const {
        const std::lock_guard lock(state_->mutex);
        return state_->ended;
    }

    void release() {
        const std::lock_guard lock(state_->mutex);
        state_->released = true;
        state_->changed.notify_all();
    }

private:
    struct State {
        mutable std::mutex mutex;
        std::condition_variable changed;
        std::deque<std::function<void()>> jobs;
        std::uint64_t queued = 0;
        std::uint64_t done = 0;
        bool released = false;
        bool ended = false;
    };

    static void serve(State& state) {
        std::unique_lock lock(state.mutex);
        for (;;) {
            state.changed.wait_for(lock, std::chrono::milliseconds(10),
                                   [&] { return !state.jobs.empty() || state.released; });
            if (state.released || QThread::currentThread()->isInterruptionRequested()) break;
            if (state.jobs.empty()) continue;
            std::function<void()> job = std::move(state.jobs.front());
            state.jobs.pop_front();
            lock.unlock();
            job();
            // Commands and queued events, never timers.
            QCoreApplication::sendPostedEvents();
            lock.lock();
            ++state.done;
            state.changed.notify_all();
        }
        state.ended = true;
        state.changed.notify_all();
    }

    std::shared_ptr<State> state_;
};

// Lets the held thread run what the window posted and the window take the
// events that come back, for a few rounds: an event may post a command (the
// listing at start connects).
inline void settleHeld(MonitoringHold& hold) {
    for (int round = 0; round < 4; ++round) {
        hold.run([] {});
        QCoreApplication::sendPostedEvents();
    }
}

}  // namespace pravolix::test
