#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct mosquitto;
struct mosquitto_message;

namespace pravolix::mqtt::test {

struct Received {
    std::string topic;
    std::string payload;
    bool retained = false;
};

// A libmosquitto client on its own thread that subscribes to everything
// (homeassistant/ included) and keeps what arrives, in order.
class TestSubscriber {
public:
    explicit TestSubscriber(std::uint16_t port, const std::string& caFile = {},
                            const std::string& user = {}, const std::string& password = {});
    ~TestSubscriber();

    // Waits until `count` messages on `topic` have arrived, or `wait` ran out;
    // returns what arrived on it.
    std::vector<Received> waitFor(const std::string& topic, std::size_t count,
                                  std::chrono::milliseconds wait = std::chrono::seconds(10));
    std::vector<Received> on(const std::string& topic) const;

private:
    static void onMessage(mosquitto*, void* self, const mosquitto_message* message);
    static void onConnect(mosquitto* mosq, void* self, int rc);
    static void onSubscribe(mosquitto*, void* self, int, int, const int*);

    mosquitto* mosq_;
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Received> received_;
    bool subscribed_ = false;
};

// What a subscriber that comes now is given on `topic`: the retained message,
// or an empty one when none came within 10 s.
Received retainedMessage(std::uint16_t port, const std::string& topic);

}  // namespace pravolix::mqtt::test
