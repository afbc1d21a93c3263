#pragma once

#include <signal.h>

#include <chrono>
#include <optional>
#include <string>

#include "LineFramer.h"

namespace pravolix::ctl {

// One connection to the service's viewer socket: lines out, lines in.
// Plain POSIX: a client that waits on nothing else needs no event loop.
class ViewerSocket {
public:
    using Clock = std::chrono::steady_clock;

    // Raises ServiceNotRunning when there is no socket or nobody listens on
    // it, ServiceBusy when its queue of new connections is full,
    // ServiceFailed for any other reason it cannot be reached
    // (connectToService's classes).
    explicit ViewerSocket(const std::string& path);
    ~ViewerSocket();
    ViewerSocket(const ViewerSocket&) = delete;
    ViewerSocket& operator=(const ViewerSocket&) = delete;

    // Sends `line` with its line end. Raises ServiceNotRunning when the
    // service has gone.
    void send(const std::string& line);

    struct Wait {
        // None: for as long as it takes.
        std::optional<Clock::time_point> deadline;
        // Signals let in while waiting (ppoll's mask); none: the current mask.
        const sigset_t* signalMask = nullptr;
    };
    // The next line without its end, or nothing when the deadline passed or
    // a let-in signal came. Raises ServiceNotRunning when the service closes
    // the connection, ServiceFailed for a line beyond any the service sends.
    std::optional<std::string> readLine(const Wait& wait);

    const std::string& path() const { return path_; }

private:
    bool fill(const Wait& wait);

    std::string path_;
    int fd_ = -1;
    LineFramer received_;
};

}  // namespace pravolix::ctl
