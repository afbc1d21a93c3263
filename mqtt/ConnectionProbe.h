#pragma once

#include <chrono>
#include <future>
#include <string>

#include "BrokerHandle.h"

namespace pravolix::mqtt {

struct ProbeOutcome {
    bool connected = false;
    std::string reason;  // why not, in words
};

// Connects once to the broker on a thread of its own, then hangs up. The
// answer is ready within `limit` unless a host name lookup hangs, so callers
// keep a clock of their own too.
std::future<ProbeOutcome> probeBroker(BrokerOptions options, std::chrono::milliseconds limit);

}  // namespace pravolix::mqtt
