#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "ViewerMessages.h"
#include "ViewerSocket.h"

namespace pravolix::ctl {

// A viewer's talk with the service: its greeting first, then requests and
// what comes back, decoded.
class ViewerSession {
public:
    // Longest wait for the greeting and for an answer: a service that takes
    // the connection and says nothing must not hold a script for good.
    static constexpr std::chrono::seconds kAnswerWait{5};
    // Between two lines of an answer read from the service's logs: a year of
    // runs is read before its first line.
    static constexpr std::chrono::seconds kLogAnswerWait{120};

    // Connects and takes the greeting. Raises ServiceNotRunning,
    // ServiceRefused or ServiceBusy with the service's words, ServiceFailed.
    explicit ViewerSession(const std::string& socketPath);

    void ask(const ViewerRequest& request);

    // The next line from the service, or nothing when the wait ended first.
    // An error line raises ServiceFailed with its message, a refusal
    // ServiceRefused, a busy line ServiceBusy.
    std::optional<ServiceMessage> next(const ViewerSocket::Wait& wait);
    // The next line within `wait`; raises ServiceFailed when none came.
    ServiceMessage answer(std::chrono::seconds wait = kAnswerWait);

private:
    ViewerSocket socket_;
};

}  // namespace pravolix::ctl
