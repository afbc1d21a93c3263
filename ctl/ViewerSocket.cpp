/*
 * Owns the connected socket and cuts what arrives into lines. readLine hands out a buffered line
 * before it waits for more, so several lines that came in one read are served without touching the
 * socket again; fill does one wait and at most one read. A failed connect or a service that goes
 * away is raised as an error with its own exit status.
 */
#include "ViewerSocket.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "CtlErrors.h"
#include "ServiceConnect.h"

namespace pravolix::ctl {

namespace {

int connected(const std::string& path) {
    try {
        return connectToService(path, Blocking::Yes);
    } catch (const ServiceUnreachable& unreached) {
        switch (unreached.why()) {
            case Unreached::NotRunning:
                throw ServiceNotRunning(unreached.what());
            case Unreached::Busy:
                throw ServiceBusy(unreached.what());
            case Unreached::Failed:
                break;
        }
        throw ServiceFailed(unreached.what());
    }
}

}  // namespace

ViewerSocket::ViewerSocket(const std::string& path)
    : path_(path), fd_(connected(path)), received_(kMaxServiceLineBytes) {}

ViewerSocket::~ViewerSocket() {
    if (fd_ >= 0) ::close(fd_);
}

void ViewerSocket::send(const std::string& line) {
    const std::string bytes = line + "\n";
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // The kernel may take only part of the bytes, so the loop goes on from `sent`.
        // MSG_NOSIGNAL makes a closed connection an error here instead of a SIGPIPE that would end
        // the program.
        const ssize_t written = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) throw ServiceNotRunning("pravolixd went away");
        sent += static_cast<std::size_t>(written);
    }
}

std::optional<std::string> ViewerSocket::readLine(const Wait& wait) {
    for (;;) {
        if (auto line = received_.next()) return line->toStdString();
        if (received_.overflowed())
            throw ServiceFailed("pravolixd sent a line longer than " +
                                std::to_string(kMaxServiceLineBytes) + " bytes");
        if (!fill(wait)) return std::nullopt;
    }
}

// Reads what is there once it comes; false when the wait ended first.
bool ViewerSocket::fill(const Wait& wait) {
    pollfd ready = {fd_, POLLIN, 0};
    timespec timeout = {};
    timespec* limit = nullptr;
    if (wait.deadline) {
        // A deadline already past gives zero, so ppoll still looks once for bytes that are there.
        // 2.5 s left become 2 and 500000000 below.
        const auto left = std::max(Clock::duration::zero(), *wait.deadline - Clock::now());
        const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left);
        timeout.tv_sec = static_cast<time_t>(nanoseconds.count() / 1000000000);
        timeout.tv_nsec = static_cast<long>(nanoseconds.count() % 1000000000);
        limit = &timeout;
    }
    const int result = ::ppoll(&ready, 1, limit, wait.signalMask);
    // With a signal mask the interruption is what the caller wants to hear of, so the wait ends;
    // without one readLine tries again with the time that is left.
    if (result < 0 && errno == EINTR) return wait.signalMask == nullptr;
    if (result == 0) return false;
    char chunk[65536];
    const ssize_t count = ::recv(fd_, chunk, sizeof chunk, 0);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    // A count of 0 means the service closed its end.
    if (count <= 0) throw ServiceNotRunning("pravolixd went away");
    received_.append(chunk, static_cast<std::size_t>(count));
    return true;
}

}  // namespace pravolix::ctl
