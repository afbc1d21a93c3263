#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

#include "Publisher.h"
#include "WakeSignal.h"

namespace pravolix::mqtt {

// What the callers and the publisher's thread share, under `mutex`. The
// thread holds it too, so it outlives a publisher whose thread missed the
// finish budget.
struct Publisher::Shared {
    using Clock = std::chrono::steady_clock;

    Shared(BrokerOptions brokerOptions, StationTopics stationTopics, std::string discoveryConfig,
           Listener heard, Limits publisherLimits)
        : options(std::move(brokerOptions)),
          topics(std::move(stationTopics)),
          discovery(std::move(discoveryConfig)),
          listener(std::move(heard)),
          limits(publisherLimits),
          queue(limits.maxWaiting, limits.maxWaitingBytes) {}

    void tell(BrokerLink newLink, const std::string& reason);

    const BrokerOptions options;
    const StationTopics topics;
    const std::string discovery;

    mutable std::mutex mutex;
    // Wakes the thread while it waits for the backoff to pass.
    std::condition_variable wake;
    // Wakes the thread while it waits on the broker's socket.
    WakeSignal wakeSignal;
    // Set by whoever notified wakeSignal, cleared when the thread takes what
    // waits: one wake per batch, not one per message.
    bool wakeSent = false;
    Listener listener;
    Limits limits;
    PendingQueue queue;
    std::optional<std::string> state;
    bool stateSent = true;
    std::optional<std::string> run;
    bool runSent = true;
    BrokerLink link = BrokerLink::Connecting;
    std::size_t inFlightReadings = 0;
    std::optional<Clock::time_point> finishBy;
    bool done = false;
};

// The body of the publisher's thread.
void runPublisher(const std::shared_ptr<Publisher::Shared>& shared);

}  // namespace pravolix::mqtt
