/*
 * Hands lines from a reader's thread to the connection's thread through a queue bounded in bytes,
 * under one mutex. put() blocks while there is no room, take() makes room, and stop() or a stall
 * ends the waiting. wake_ is called with the mutex released, so it may call back into the flow.
 */
#include "SpanFlow.h"

namespace pravolix::service {

bool SpanFlow::put(QByteArray line) {
    bool wasEmpty = false;
    {
        std::unique_lock lock(mutex_);
        // A line alone always fits: one is never too long for an empty flow.
        const auto roomOrStop = [&] {
            // With 200 KiB held, a line of 56 KiB still goes in and one of 57 KiB waits.
            return stopped_ || lines_.empty() || bytes_ + static_cast<std::size_t>(line.size()) <=
                                                     kHeldBytes;
        };
        while (!roomOrStop()) {
            // The limit counts from the last take, not from the start of this wait.
            if (room_.wait_until(lock, lastTaken_ + kStallLimit) == std::cv_status::timeout &&
                !roomOrStop() && Clock::now() >= lastTaken_ + kStallLimit) {
                stalled_ = true;
                stopped_ = true;
            }
        }
        if (stopped_) {
            lock.unlock();
            if (stalled_) wake_();
            return false;
        }
        wasEmpty = lines_.empty();
        bytes_ += static_cast<std::size_t>(line.size());
        lines_.push_back(std::move(line));
    }
    // Only the step from empty to filled wakes the connection, so it has to take until nothing is
    // left.
    if (wasEmpty) wake_();
    return true;
}

void SpanFlow::finish() {
    {
        const std::lock_guard lock(mutex_);
        finished_ = true;
    }
    wake_();
}

bool SpanFlow::stopped() const {
    const std::lock_guard lock(mutex_);
    return stopped_;
}

std::optional<QByteArray> SpanFlow::take() {
    std::optional<QByteArray> line;
    {
        const std::lock_guard lock(mutex_);
        // After a stall the held lines are withheld; after stop() alone they can still be taken.
        if (lines_.empty() || stalled_) return std::nullopt;
        line = std::move(lines_.front());
        lines_.pop_front();
        bytes_ -= static_cast<std::size_t>(line->size());
        lastTaken_ = Clock::now();
    }
    room_.notify_all();
    return line;
}

bool SpanFlow::done() const {
    const std::lock_guard lock(mutex_);
    return finished_ && lines_.empty();
}

bool SpanFlow::stalled() const {
    const std::lock_guard lock(mutex_);
    return stalled_;
}

void SpanFlow::stop() {
    {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    room_.notify_all();
}

}  // namespace pravolix::service
