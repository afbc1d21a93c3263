/*
 * Keeps messages in order within a count and a byte bound. Both ways in add to the byte total and
 * then trim, and takeFront() is the one way out, so the total keeps matching what is held.
 */
#include "PendingQueue.h"

#include <utility>

namespace pravolix::mqtt {

PendingQueue::PendingQueue(std::size_t maxCount, std::size_t maxBytes)
    : maxCount_(maxCount), maxBytes_(maxBytes) {}

std::size_t PendingQueue::sizeOf(const OutgoingMessage& message) {
    return sizeof(OutgoingMessage) + message.topic.size() + message.payload.size();
}

void PendingQueue::push(OutgoingMessage message) {
    bytes_ += sizeOf(message);
    messages_.push_back(std::move(message));
    trim();
}

void PendingQueue::pushFront(std::deque<OutgoingMessage> messages) {
    // Walked backwards, as each goes before the last: 3, 2, 1 pushed in front stand as 1, 2, 3.
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        bytes_ += sizeOf(*it);
        messages_.push_front(std::move(*it));
    }
    trim();
}

OutgoingMessage PendingQueue::takeFront() {
    OutgoingMessage message = std::move(messages_.front());
    messages_.pop_front();
    bytes_ -= sizeOf(message);
    return message;
}

std::uint64_t PendingQueue::takeDropped() { return std::exchange(dropped_, 0); }

void PendingQueue::trim() {
    // A message larger than maxBytes_ by itself goes too, leaving the queue empty.
    while (!messages_.empty() && (messages_.size() > maxCount_ || bytes_ > maxBytes_)) {
        takeFront();
        ++dropped_;
    }
}

}  // namespace pravolix::mqtt
