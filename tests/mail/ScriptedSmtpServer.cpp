/*
 * Plays a scripted SMTP server for one client over a loopback socket. The constructor opens the
 * listener before it starts the thread, so the port is known and a client can connect at once. The
 * thread alone writes the received lines, the message and the second-client flag; the accessors
 * join it through finish() before they read, which is why no lock is needed. Call them after the
 * client is done, since they block until the connection ends.
 */
#include "ScriptedSmtpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string_view>

namespace pravolix::mail::test {

namespace {

// Only guards against a client that never comes or never closes; no test
// result depends on it.
constexpr int kGuardMs = 20000;

int listenOnLoopback(std::uint16_t& port, const std::string& host = "127.0.0.1") {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1 ||
        (ntohl(address.sin_addr.s_addr) >> 24) != 127)
        throw std::runtime_error("scripted server listens on 127/8 only, not " + host);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(fd, 1) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("scripted server cannot listen");
    }
    // Binding to port 0 let the kernel pick a free port; getsockname has just filled in which one.
    port = ntohs(address.sin_port);
    return fd;
}

// A timeout (0) and an error (-1) both count as not readable. A closed peer counts as readable,
// and recv then returns 0.
bool readable(int fd, int waitMs = kGuardMs) {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, waitMs) == 1;
}

// MSG_NOSIGNAL keeps a client that has already closed from ending the test process with SIGPIPE.
void sendText(int fd, const std::string& text) {
    const std::string line = text + "\r\n";
    (void)::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
}

// chunk must not be empty, or the block would never reach its size. The sending ends when send
// fails, as it does once the client has closed.
void flood(int fd, const std::string& chunk) {
    std::string block;
    while (block.size() < 65536) block += chunk;
    while (::send(fd, block.data(), block.size(), MSG_NOSIGNAL) > 0) {
    }
}

}  // namespace

ScriptedSmtpServer::ScriptedSmtpServer(std::vector<std::string> replies, const std::string& address,
                                       std::chrono::milliseconds lateBy)
    : replies_(std::move(replies)), lateBy_(lateBy) {
    listener_ = listenOnLoopback(port_, address);
    thread_ = std::thread([this] { serve(); });
}

ScriptedSmtpServer::~ScriptedSmtpServer() { finish(); }

void ScriptedSmtpServer::finish() {
    // Join first: serve() still polls the listener as its last step. Later calls find nothing to
    // join and listener_ at -1.
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
}

const std::vector<std::string>& ScriptedSmtpServer::received() {
    finish();
    return received_;
}

const std::string& ScriptedSmtpServer::message() {
    finish();
    return message_;
}

bool ScriptedSmtpServer::anotherClientCame() {
    finish();
    return anotherClient_;
}

void ScriptedSmtpServer::serve() {
    if (!readable(listener_)) return;
    const int connection = ::accept(listener_, nullptr, nullptr);
    if (connection < 0) return;
    std::size_t next = 0;
    bool inMessage = false;
    bool open = true;
    const auto reply = [&] {
        if (next >= replies_.size()) return;
        const std::string& text = replies_[next++];
        std::this_thread::sleep_for(lateBy_);
        if (text == kDrop) {
            open = false;
        } else if (text.starts_with(kFlood)) {
            flood(connection, text.substr(std::string_view(kFlood).size()));
            open = false;
        } else if (!text.empty()) {
            sendText(connection, text);
            inMessage = text.rfind("354", 0) == 0;
        }
    };
    reply();  // greeting
    std::string pending;
    char chunk[4096];
    while (open && readable(connection)) {
        const ssize_t count = ::recv(connection, chunk, sizeof chunk, 0);
        if (count <= 0) break;
        pending.append(chunk, static_cast<std::size_t>(count));
        // One recv may bring several lines or half of one; the rest stays in pending. Testing open
        // stops the loop after a drop or a flood.
        for (auto end = pending.find("\r\n"); open && end != std::string::npos;
             end = pending.find("\r\n")) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 2);
            // Message lines are stored as sent, so "..hidden" keeps both dots; a lone "." ends the
            // message and is recorded as "<message>".
            if (inMessage && line != ".") {
                message_ += line + "\r\n";
                continue;
            }
            received_.push_back(inMessage ? "<message>" : line);
            inMessage = false;
            reply();
        }
    }
    ::close(connection);
    // A wait of 0 only looks whether another connection is already queued.
    anotherClient_ = readable(listener_, 0);
}

// The kernel gave the port out as free, and the listener is closed again before the number is
// returned.
std::uint16_t closedPort() {
    std::uint16_t port = 0;
    ::close(listenOnLoopback(port));
    return port;
}

}  // namespace pravolix::mail::test
