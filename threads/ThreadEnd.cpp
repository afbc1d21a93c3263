/*
 * Bounds the wait for a thread's end: the worker raises a flag under a mutex, and its owner waits
 * on that flag up to a deadline, then joins or detaches. Every detach or release is reported to
 * ProgramEnd.
 */
#include "ThreadEnd.h"

#include <QDeadlineTimer>
#include <condition_variable>
#include <mutex>

#include "ProgramEnd.h"

namespace pravolix {

struct WorkerThread::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    bool ended = false;
};

WorkerThread::WorkerThread(std::function<void()> work) : shared_(std::make_shared<Shared>()) {
    thread_ = std::thread([shared = shared_, work = std::move(work)]() mutable {
        work();
        work = nullptr;
        const std::lock_guard lock(shared->mutex);
        shared->ended = true;
        shared->changed.notify_all();
    });
}

WorkerThread::~WorkerThread() { (void)endBy(Clock::now()); }

bool WorkerThread::ended() const {
    // Null after default construction or a move.
    if (!shared_) return true;
    const std::lock_guard lock(shared_->mutex);
    return shared_->ended;
}

bool WorkerThread::endBy(Clock::time_point deadline) {
    if (!thread_.joinable()) return true;
    std::unique_lock lock(shared_->mutex);
    // The flag is tested before any waiting, so a deadline already past still joins an ended
    // thread.
    const bool ended =
        shared_->changed.wait_until(lock, deadline, [this] { return shared_->ended; });
    lock.unlock();
    if (ended) {
        thread_.join();
        return true;
    }
    thread_.detach();
    ProgramEnd::letGo();
    return false;
}

bool WorkerThread::endWithin(std::chrono::milliseconds wait) {
    // If 1500 ms of the 2000 ms stop limit are spent, a `wait` of 800 becomes 500.
    return endBy(Clock::now() + ProgramEnd::left(wait));
}

bool joinOrLetGo(std::unique_ptr<QThread>& thread, std::chrono::milliseconds wait) {
    if (thread->wait(QDeadlineTimer(ProgramEnd::left(wait).count()))) return true;
    (void)thread.release();
    ProgramEnd::letGo();
    return false;
}

}  // namespace pravolix
