#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "BrokerHandle.h"
#include "PendingQueue.h"
#include "ProgramEnd.h"
#include "StationTopics.h"
#include "ThreadEnd.h"

namespace pravolix::mqtt {

enum class BrokerLink { Connecting, Connected, Unreachable };

// Publishes one station's readings to the broker from a thread of its own, so
// no caller ever waits on the network. Readings wait in a bounded queue while
// the broker is away and go out in order, with their own times, when it is
// back; the count of readings the queue had to drop goes out then too. The
// link is tried again after 1 s, doubling up to 60 s. While connected the
// status topic holds "online" (retained); "offline" is the Will.
class Publisher {
public:
    // Told of each change of the link, with the reason of a failure, on the
    // publisher's thread. Never called once finish() has returned; it must
    // not call the publisher back (hand the news on instead).
    using Listener = std::function<void(BrokerLink link, const std::string& reason)>;

    struct Limits {
        std::size_t maxWaiting = PendingQueue::kDefaultMaxCount;
        std::size_t maxWaitingBytes = PendingQueue::kDefaultMaxBytes;
        std::chrono::milliseconds firstRetry{1000};
        std::chrono::milliseconds lastRetry{60'000};
        // A broker that accepts and never answers the CONNECT.
        std::chrono::milliseconds connectAnswer{10'000};
    };

    Publisher(BrokerOptions options, StationTopics topics, std::string discovery, Listener listener,
              Limits limits);
    Publisher(BrokerOptions options, StationTopics topics, std::string discovery, Listener listener)
        : Publisher(std::move(options), std::move(topics), std::move(discovery),
                    std::move(listener), Limits{}) {}
    // finish() with the default budget.
    ~Publisher();
    Publisher(const Publisher&) = delete;
    Publisher& operator=(const Publisher&) = delete;

    // Queues one reading's payload; never waits.
    void publishReading(std::string payload);
    // The retained state; only the latest one waits for the broker.
    void publishState(std::string state);
    // The retained last run, the same way: only the latest one waits.
    void publishRun(std::string payload);
    // Queues one event on the slow topic beside the readings, in their order.
    void publishSlowRun(std::string payload);

    std::size_t waiting() const;
    BrokerLink link() const;

    // Sends what waits and "offline", for at most `budget` (and what is left
    // of the program's stop limit), then ends the link. A link that is down
    // then stays down: the broker has announced "offline" through the Will.
    // A thread that does not end in time is let go.
    void finish(std::chrono::milliseconds budget = kLastSendBudget);
    // The same without waiting: the link ends within `budget` on its own, the
    // listener is never called again, and the destructor joins what is left.
    void hangUp(std::chrono::milliseconds budget);
    // The thread has ended its link.
    bool ended() const;

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
    WorkerThread thread_;
};

}  // namespace pravolix::mqtt
