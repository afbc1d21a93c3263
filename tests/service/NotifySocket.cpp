/*
 * Binds a Unix datagram socket in a temporary folder and turns what arrives there into
 * time-stamped messages. Both collect and waitFor call receive until their own deadline; receive
 * empties the socket's queue and appends each batch to a running record. A message is taken from
 * the socket once, so a later wait does not find it again, though the record keeps it.
 */
#include "NotifySocket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace pravolix::service::test {

NotifySocket::NotifySocket() : path_(folder_.file("notify")) {
    socket_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof(address.sun_path) - 1);
    if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        throw std::runtime_error("cannot bind the notify socket");
}

NotifySocket::~NotifySocket() { ::close(socket_); }

std::vector<NotifySocket::Message> NotifySocket::receive(std::chrono::milliseconds wait) {
    std::vector<Message> received;
    int timeout = static_cast<int>(wait.count());
    for (;;) {
        pollfd watch{socket_, POLLIN, 0};
        if (::poll(&watch, 1, timeout) <= 0) break;
        char buffer[4096];
        const ssize_t size = ::recv(socket_, buffer, sizeof(buffer), 0);
        if (size <= 0) break;
        received.push_back({std::chrono::steady_clock::now(), std::string(buffer, size)});
        // Only the first poll waits; the rest take what is already queued and stop at once when
        // nothing is left.
        timeout = 0;
    }
    all_.insert(all_.end(), received.begin(), received.end());
    return received;
}

std::vector<NotifySocket::Message> NotifySocket::collect(std::chrono::milliseconds span) {
    std::vector<Message> collected;
    const auto end = std::chrono::steady_clock::now() + span;
    for (auto now = std::chrono::steady_clock::now(); now < end;
         now = std::chrono::steady_clock::now()) {
        auto received = receive(std::chrono::duration_cast<std::chrono::milliseconds>(end - now));
        collected.insert(collected.end(), received.begin(), received.end());
    }
    return collected;
}

std::optional<NotifySocket::Message> NotifySocket::waitFor(const std::string& text,
                                                           std::chrono::milliseconds wait) {
    const auto end = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < end) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        // The whole batch has left the socket even when its first message matches. The floor of 1
        // ms matters if the deadline passes after the loop's check: poll takes a negative timeout
        // as no limit.
        for (const Message& message : receive(std::max(left, std::chrono::milliseconds(1))))
            if (message.text.find(text) != std::string::npos) return message;
    }
    return std::nullopt;
}

}  // namespace pravolix::service::test
