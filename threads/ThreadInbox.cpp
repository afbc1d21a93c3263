#include "ThreadInbox.h"

#include <QCoreApplication>
#include <QEvent>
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
    work_.clear();
}

void ThreadInbox::post(std::function<void()> work) {
    // One event per job, made before the lock is let go: the loop meets the
    // jobs in their order among the other events posted to it, as a queued
    // call would, and the event's memory is handed over by the lock too.
    auto* wake = new QEvent(workWaits());
    {
        const std::lock_guard lock(mutex_);
        work_.push_back(std::move(work));
    }
    QCoreApplication::postEvent(this, wake);
}

void ThreadInbox::handOver() { const std::lock_guard lock(mutex_); }

bool ThreadInbox::event(QEvent* event) {
    if (event->type() != workWaits()) return QObject::event(event);
    std::function<void()> work;
    {
        const std::lock_guard lock(mutex_);
        if (work_.empty()) return true;
        work = std::move(work_.front());
        work_.pop_front();
    }
    // Unlocked: the job may post here again or turn a loop of its own.
    work();
    return true;
}

}  // namespace pravolix
