#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "ViewerMessages.h"

namespace pravolix::service::test {

// A viewer as plain as can be: a Unix stream socket, lines out, lines in.
class ViewerClient {
public:
    explicit ViewerClient(const std::string& path);
    ~ViewerClient();
    ViewerClient(const ViewerClient&) = delete;
    ViewerClient& operator=(const ViewerClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // False once the service has closed the socket.
    bool send(const std::string& bytes);
    bool request(const ViewerRequest& request);
    // The next line without its "\n"; nothing on timeout or end of stream.
    std::optional<std::string> line(std::chrono::milliseconds wait);
    // The next line decoded; fails the test when it does not decode.
    std::optional<ServiceMessage> message(std::chrono::milliseconds wait);
    // The next message of `type`, skipping others.
    std::optional<ServiceMessage> next(ServiceMessage::Type type, std::chrono::milliseconds wait);
    // True when the service closes the socket within `wait`.
    bool closedWithin(std::chrono::milliseconds wait);

private:
    int fd_ = -1;
    std::string pending_;
    bool ended_ = false;
};

}  // namespace pravolix::service::test
