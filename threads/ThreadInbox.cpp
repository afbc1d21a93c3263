#include "ThreadInbox.h"

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>
#include <utility>

namespace pravolix {
namespace {

QEvent::Type workWaits() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

}  // namespace

ThreadInbox::ThreadInbox(QObject* parent) : QObject(parent) {}

ThreadInbox::~ThreadInbox() {
    // The wake-up events still queued are freed by QObject after this, on
    // this thread: the lock makes their making (on the posters') seen first.
    const std::lock_guard lock(mutex_);
    jobs_.clear();
}

void ThreadInbox::post(std::function<void()> work) {
    // One event per job, made before the lock is let go: the loop meets the
    // jobs in their order among the other events posted to it, as a queued
    // call would, and the event's memory is handed over by the lock too.
    auto* wake = new QEvent(workWaits());
    {
        const std::lock_guard lock(mutex_);
        jobs_.push_back({wake, std::move(work)});
    }
    QCoreApplication::postEvent(this, wake);
}

void ThreadInbox::handOver() { const std::lock_guard lock(mutex_); }

bool ThreadInbox::event(QEvent* event) {
    // Known by its address, under the lock: its type, written on the
    // poster's thread, is read only after the lock.
    std::function<void()> work;
    {
        std::unique_lock lock(mutex_);
        const auto job = std::find_if(jobs_.begin(), jobs_.end(), [event](const Job& waiting) {
            return waiting.wake == event;
        });
        if (job == jobs_.end()) {
            lock.unlock();
            return QObject::event(event);
        }
        work = std::move(job->work);
        jobs_.erase(job);
    }
    // Unlocked: the job may post here again or turn a loop of its own.
    work();
    return true;
}

}  // namespace pravolix
