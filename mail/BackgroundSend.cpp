/*
 * Runs one mail send on a worker thread and hands its outcome back through an inbox on the asking
 * thread. Both sides hold a shared block with a stop flag and a mutex-guarded owner pointer, which
 * tells the worker whether its owner still wants the outcome.
 */
#include "BackgroundSend.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>

#include "SendEmail.h"
#include "SmtpSession.h"

namespace pravolix::mail {

// What the thread and its owner share; the thread keeps it alive when the
// owner has let it go.
struct BackgroundSend::Shared {
    std::atomic<bool> abandoned{false};
    std::mutex mutex;
    BackgroundSend* owner = nullptr;  // null once abandoned
};

BackgroundSend::BackgroundSend(SmtpServer server, WarningMessage message, Finished finished)
    : shared_(std::make_shared<Shared>()), finished_(std::move(finished)) {
    shared_->owner = this;
    thread_ =
        WorkerThread([shared = shared_, server = std::move(server), message = std::move(message)] {
            Outcome outcome;
            try {
                SendEmail(server, message, &shared->abandoned);
            } catch (const SendAbandoned&) {
            } catch (const std::exception& error) {
                outcome = error.what();
            }
            // Held across the post: abandon() needs the same mutex, so the owner cannot go away
            // between the null check and the use of receiver_.
            const std::lock_guard lock(shared->mutex);
            if (BackgroundSend* owner = shared->owner)
                owner->receiver_.post([owner, outcome] { owner->deliver(outcome); });
        });
}

BackgroundSend::~BackgroundSend() {
    abandon();
    (void)thread_.endWithin(std::chrono::milliseconds(kEndWaitMs));
}

void BackgroundSend::abandon() {
    running_ = false;
    shared_->abandoned = true;
    const std::lock_guard lock(shared_->mutex);
    shared_->owner = nullptr;
}

void BackgroundSend::deliver(const Outcome& outcome) {
    // An outcome posted before abandon() may still arrive afterwards; it is dropped here.
    if (!running_) return;
    running_ = false;
    finished_(outcome);
}

}  // namespace pravolix::mail
