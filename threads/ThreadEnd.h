#pragma once

#include <QThread>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace pravolix {

// The end of a thread that may never end (a device call, a host name lookup,
// a mail server or a credential store that does not answer): it is waited
// for a bounded time, never beyond what is left of the program's stop limit
// (ProgramEnd), then joined, or let go to the process's end. A thread let go
// goes on holding only what it holds itself, never its owner.

// A std::thread whose end can be waited for a bounded time, which
// std::thread's join cannot. Its work's captures are dropped on the thread
// before the end is told.
class WorkerThread {
public:
    using Clock = std::chrono::steady_clock;

    WorkerThread() = default;
    // Starts `work` at once.
    explicit WorkerThread(std::function<void()> work);
    // A thread not yet ended is let go without a wait.
    ~WorkerThread();
    WorkerThread(WorkerThread&&) noexcept = default;
    // Only onto one that holds no thread.
    WorkerThread& operator=(WorkerThread&&) noexcept = default;

    // The work has returned (or there is none).
    bool ended() const;
    // A thread that was neither joined nor let go.
    bool joinable() const { return thread_.joinable(); }

    // Waits for the work until `deadline`, then joins and returns true; or
    // lets the thread go and returns false.
    bool endBy(Clock::time_point deadline);
    // The same, waiting at most `wait` and what is left of the stop limit.
    bool endWithin(std::chrono::milliseconds wait);

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;  // the thread holds it too
    std::thread thread_;
};

// A QThread already told to end (its loop quit): waits at most `wait` and
// what is left of the stop limit; true when it ended. Otherwise the QThread
// object is given up (destroying a running QThread aborts the program), the
// pointer is empty and the thread is let go.
bool joinOrLetGo(std::unique_ptr<QThread>& thread, std::chrono::milliseconds wait);

}  // namespace pravolix
