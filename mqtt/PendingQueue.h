#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace pravolix::mqtt {

// One message for the broker, kept until the broker has acknowledged it.
struct OutgoingMessage {
    std::string topic;
    std::string payload;
    bool retain = false;
};

// The readings that wait for the broker, oldest first. Bounded by count and by
// bytes, whichever is reached first; beyond the bound the oldest go and are
// counted, so the broker can be told how many it never saw.
class PendingQueue {
public:
    // A day of readings at one a second, or 32 MiB.
    static constexpr std::size_t kDefaultMaxCount = 86'400;
    static constexpr std::size_t kDefaultMaxBytes = 32u * 1024u * 1024u;

    explicit PendingQueue(std::size_t maxCount = kDefaultMaxCount,
                          std::size_t maxBytes = kDefaultMaxBytes);

    void push(OutgoingMessage message);
    // Puts messages that were sent but not acknowledged back in front, in
    // their order, so they go again first.
    void pushFront(std::deque<OutgoingMessage> messages);
    bool empty() const { return messages_.empty(); }
    std::size_t size() const { return messages_.size(); }
    std::size_t bytes() const { return bytes_; }
    OutgoingMessage takeFront();

    // The readings dropped since the last call.
    std::uint64_t takeDropped();

private:
    static std::size_t sizeOf(const OutgoingMessage& message);
    void trim();

    std::size_t maxCount_;
    std::size_t maxBytes_;
    std::deque<OutgoingMessage> messages_;
    std::size_t bytes_ = 0;
    std::uint64_t dropped_ = 0;
};

}  // namespace pravolix::mqtt
