#pragma once

#include <chrono>
#include <cstdint>
#include <string>

struct mosquitto;

namespace pravolix::mqtt {

class WakeSignal;

// Where and how to reach the broker.
struct BrokerOptions {
    std::string host;
    std::uint16_t port = 8883;
    bool tls = true;
    // Certificate authorities in one PEM file; empty: the system's trusted ones.
    std::string caFile;
    std::string user;      // UTF-8; empty: no user name sent
    std::string password;  // UTF-8
    std::string clientId;
    int keepAliveSeconds = 30;
};

// What the owner of a handle hears from it, on the thread that runs its loop.
class BrokerEvents {
public:
    virtual ~BrokerEvents() = default;
    virtual void connectAnswered(int connackCode) = 0;
    virtual void disconnected(int reasonCode) = 0;
    virtual void acknowledged(int messageId) = 0;
};

// One libmosquitto client for one connection attempt: set up for `options`,
// with an optional Will, driven by whoever owns it on one thread. Destroying
// it drops the link without a DISCONNECT, so the broker sends the Will.
class BrokerHandle {
public:
    BrokerHandle(const BrokerOptions& options, BrokerEvents& events, const std::string& willTopic,
                 const std::string& willPayload);
    ~BrokerHandle();
    BrokerHandle(const BrokerHandle&) = delete;
    BrokerHandle& operator=(const BrokerHandle&) = delete;

    // Starts connecting without waiting for the broker (a host name is looked
    // up here). Returns the reason when it failed at once, empty otherwise.
    std::string startConnect();
    // Runs the network for at most `wait`; the reason when the link broke.
    std::string run(std::chrono::milliseconds wait);
    // Waits at most `wait` for `wake` (when given), for the broker's answers
    // (when `awaitAnswers`; a link that breaks always ends the wait) and for
    // room to write what is queued; then runs the network without waiting.
    std::string run(std::chrono::milliseconds wait, WakeSignal* wake, bool awaitAnswers);
    // Hands one QoS 1 message to the link; its id, or -1 when the link is gone.
    int publish(const std::string& topic, const std::string& payload, bool retain);
    // Sends a DISCONNECT: the broker drops the Will.
    void disconnect();

    // The broker's refusal of a CONNECT, in words.
    static std::string refusalText(int connackCode);

private:
    std::string describe(int rc) const;

    mosquitto* mosq_ = nullptr;
    BrokerEvents& events_;
    BrokerOptions options_;
    std::string lastLoggedError_;

    friend struct BrokerCallbacks;
};

}  // namespace pravolix::mqtt
