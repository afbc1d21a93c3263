#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "TempDir.h"

namespace pravolix::service::test {

// The datagram socket systemd hands a Type=notify service as $NOTIFY_SOCKET,
// held by the test: every message the service sends, with when it came.
class NotifySocket {
public:
    struct Message {
        std::chrono::steady_clock::time_point at;
        std::string text;
    };

    NotifySocket();
    ~NotifySocket();

    const std::string& path() const { return path_; }
    // Takes what has arrived, waiting at most `wait` for the first message.
    std::vector<Message> receive(std::chrono::milliseconds wait);
    // Takes everything that arrives during `span`.
    std::vector<Message> collect(std::chrono::milliseconds span);
    // Collects messages until one contains `text`, or `wait` ran out.
    std::optional<Message> waitFor(const std::string& text, std::chrono::milliseconds wait);
    const std::vector<Message>& all() const { return all_; }

private:
    pravolix::test::TempDir folder_;
    std::string path_;
    int socket_ = -1;
    std::vector<Message> all_;
};

}  // namespace pravolix::service::test
