/*
 * Connects to a Unix stream socket and cuts what arrives into lines and decoded messages, with a
 * time limit on each wait. line() alone reads the socket: it keeps the bytes after a newline in
 * pending_ for the next call and sets ended_ at the end of the stream. The other waiting methods
 * are built on it, so a message one of them skips is gone for the next call.
 */
#include "ViewerClient.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace pravolix::service::test {

using Clock = std::chrono::steady_clock;

ViewerClient::ViewerClient(const std::string& path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd_);
        // connected() looks for this -1, and it keeps the destructor from closing the descriptor
        // again.
        fd_ = -1;
    }
}

ViewerClient::~ViewerClient() {
    if (fd_ >= 0) ::close(fd_);
}

bool ViewerClient::send(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // Without MSG_NOSIGNAL, writing to a closed socket would end the test program with
        // SIGPIPE. One call may take only part of the bytes.
        const ssize_t done = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (done <= 0) return false;
        sent += static_cast<std::size_t>(done);
    }
    return true;
}

bool ViewerClient::request(const ViewerRequest& request) {
    return send(encodeRequest(request).toStdString());
}

std::optional<std::string> ViewerClient::line(std::chrono::milliseconds wait) {
    const auto until = Clock::now() + wait;
    while (true) {
        // Buffered lines go out before the end or the time is looked at, so a last line that came
        // just before the close is still returned.
        const std::size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            std::string taken = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return taken;
        }
        if (ended_) return std::nullopt;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd polled{fd_, POLLIN, 0};
        if (::poll(&polled, 1, static_cast<int>(left.count())) <= 0) continue;
        char chunk[65536];
        const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
        if (got <= 0) {
            ended_ = true;
            continue;
        }
        pending_.append(chunk, static_cast<std::size_t>(got));
    }
}

std::optional<ServiceMessage> ViewerClient::message(std::chrono::milliseconds wait) {
    const auto text = line(wait);
    if (!text) return std::nullopt;
    try {
        return decodeServiceMessage(QByteArray::fromStdString(*text));
    } catch (const BadViewerMessage& error) {
        ADD_FAILURE() << error.what() << ": " << *text;
        return std::nullopt;
    }
}

std::optional<ServiceMessage> ViewerClient::next(ServiceMessage::Type type,
                                                 std::chrono::milliseconds wait) {
    const auto until = Clock::now() + wait;
    while (Clock::now() < until) {
        auto found =
            message(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()));
        // A line that does not decode ends the search as well, since message() returns nothing for
        // it.
        if (!found) return std::nullopt;
        if (found->type == type) return found;
    }
    return std::nullopt;
}

bool ViewerClient::closedWithin(std::chrono::milliseconds wait) {
    const auto until = Clock::now() + wait;
    while (!ended_ && Clock::now() < until) {
        // Lines that still come are dropped; only the end of the stream counts.
        pending_.clear();
        line(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()));
    }
    return ended_;
}

}  // namespace pravolix::service::test
