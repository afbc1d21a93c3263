/*
 * Hands messages from the callers to the publisher's thread through one shared block under its
 * mutex. A publish call stores its payload there and then wakes the thread, unless a wake is
 * already on its way; the thread clears that flag when it takes what waits. hangUp() and finish()
 * set the deadline finishBy, after which new readings, slow runs and runs are turned away.
 * finish() also waits for the thread, for a bounded time.
 */
#include "Publisher.h"

#include <utility>

#include "PublisherShared.h"

namespace pravolix::mqtt {

void Publisher::Shared::tell(BrokerLink newLink, const std::string& reason) {
    // Under the lock, so that finish() cannot return while a call is under way.
    std::lock_guard lock(mutex);
    link = newLink;
    if (listener) listener(newLink, reason);
}

Publisher::Publisher(BrokerOptions options, StationTopics topics, std::string discovery,
                     Listener listener, Limits limits)
    : shared_(std::make_shared<Shared>(std::move(options), std::move(topics), std::move(discovery),
                                       std::move(listener), limits)) {
    // The thread holds its own reference to the shared block and not `this`, so it may outlive the
    // publisher.
    thread_ = WorkerThread([shared = shared_] { runPublisher(shared); });
}

Publisher::~Publisher() { finish(); }

void Publisher::publishReading(std::string payload) {
    bool wake = false;
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->finishBy) return;
        shared_->queue.push({shared_->topics.reading, std::move(payload), false});
        // exchange() returns the old flag: of ten readings queued before the thread takes them,
        // the first finds false and notifies, the other nine find true.
        wake = !std::exchange(shared_->wakeSent, true);
    }
    // Notified after the lock is released, so the woken thread need not wait for this caller.
    if (wake) shared_->wakeSignal.notify();
}

void Publisher::publishSlowRun(std::string payload) {
    bool wake = false;
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->finishBy) return;
        shared_->queue.push({shared_->topics.slow, std::move(payload), false});
        wake = !std::exchange(shared_->wakeSent, true);
    }
    if (wake) shared_->wakeSignal.notify();
}

void Publisher::publishState(std::string state) {
    bool wake = false;
    {
        std::lock_guard lock(shared_->mutex);
        // A repeated state is not sent again. There is no check of finishBy here, so a state that
        // changes during the close still replaces the waiting one.
        if (shared_->state == state) return;
        shared_->state = std::move(state);
        shared_->stateSent = false;
        wake = !std::exchange(shared_->wakeSent, true);
    }
    if (wake) shared_->wakeSignal.notify();
}

void Publisher::publishRun(std::string payload) {
    bool wake = false;
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->finishBy) return;
        // Replaces a run not yet taken by the thread; unlike a state, an equal one is sent again.
        shared_->run = std::move(payload);
        shared_->runSent = false;
        wake = !std::exchange(shared_->wakeSent, true);
    }
    if (wake) shared_->wakeSignal.notify();
}

std::size_t Publisher::waiting() const {
    std::lock_guard lock(shared_->mutex);
    // Readings sent but not acknowledged count as waiting, since a lost link puts them back in the
    // queue.
    return shared_->queue.size() + shared_->inFlightReadings;
}

BrokerLink Publisher::link() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->link;
}

namespace {

// The earlier of an end already asked for and `budget` from now.
Publisher::Shared::Clock::time_point askEnd(Publisher::Shared& shared,
                                            std::chrono::milliseconds budget) {
    const auto deadline = Publisher::Shared::Clock::now() + budget;
    // Only ever moves the end closer: with 2 s left, a budget of 5 s changes nothing. The caller
    // holds the mutex.
    if (!shared.finishBy || deadline < *shared.finishBy) shared.finishBy = deadline;
    shared.wake.notify_all();
    shared.wakeSignal.notify();
    return *shared.finishBy;
}

}  // namespace

void Publisher::hangUp(std::chrono::milliseconds budget) {
    std::lock_guard lock(shared_->mutex);
    askEnd(*shared_, budget);
    // tell() calls the listener under this same mutex, so no call is under way here and none can
    // follow.
    shared_->listener = nullptr;
}

bool Publisher::ended() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->done;
}

void Publisher::finish(std::chrono::milliseconds budget) {
    if (!thread_.joinable()) return;
    Shared::Clock::time_point deadline;
    {
        // Released before the wait below, because the thread needs this mutex to send the rest and
        // to set done.
        std::lock_guard lock(shared_->mutex);
        deadline = askEnd(*shared_, ProgramEnd::left(budget));
    }
    // A little beyond the thread's own deadline, for it to hang up. A host
    // name lookup that hangs cannot be cut short; the thread then ends on its
    // own, holding only what it shares.
    (void)thread_.endBy(deadline + std::chrono::milliseconds(200));
    std::lock_guard lock(shared_->mutex);
    shared_->listener = nullptr;
}

}  // namespace pravolix::mqtt
