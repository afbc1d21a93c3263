/*
 * Runs a libmosquitto client whose network thread fills received_ while the test thread reads it,
 * both under mutex_. The constructor connects, onConnect subscribes, and onSubscribe sets
 * subscribed_, which lets the constructor return. From then on onMessage stores each message and
 * wakes waitFor.
 */
#include "TestSubscriber.h"

#include <mosquitto.h>

#include <stdexcept>

namespace pravolix::mqtt::test {

TestSubscriber::TestSubscriber(std::uint16_t port, const std::string& caFile,
                               const std::string& user, const std::string& password) {
    mosquitto_lib_init();
    // With no client id the library makes one up, which requires the clean session asked for here.
    // The last argument is what the callbacks receive as `self`.
    mosq_ = mosquitto_new(nullptr, true, this);
    mosquitto_message_callback_set(mosq_, &TestSubscriber::onMessage);
    mosquitto_connect_callback_set(mosq_, &TestSubscriber::onConnect);
    mosquitto_subscribe_callback_set(mosq_, &TestSubscriber::onSubscribe);
    if (!user.empty()) mosquitto_username_pw_set(mosq_, user.c_str(), password.c_str());
    if (!caFile.empty())
        mosquitto_tls_set(mosq_, caFile.c_str(), nullptr, nullptr, nullptr, nullptr);
    mosquitto_reconnect_delay_set(mosq_, 1, 1, false);
    if (mosquitto_connect(mosq_, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS)
        throw std::runtime_error("the test subscriber cannot connect");
    mosquitto_loop_start(mosq_);
    // Returning only after the broker has acknowledged the subscription means that a message
    // published next is not missed. The predicate also covers an acknowledgement that came before
    // this wait.
    std::unique_lock lock(mutex_);
    if (!arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return subscribed_; }))
        throw std::runtime_error("the test subscriber was not subscribed");
}

TestSubscriber::~TestSubscriber() {
    // The order matters: the disconnect lets the network thread finish, the unforced stop joins
    // it, and only then may the client be freed.
    mosquitto_disconnect(mosq_);
    mosquitto_loop_stop(mosq_, false);
    mosquitto_destroy(mosq_);
}

void TestSubscriber::onConnect(mosquitto* mosq, void* self, int rc) {
    if (rc != 0) return;
    // Subscribing here repeats it after every reconnect, which a clean session needs because the
    // broker keeps no subscription.
    mosquitto_subscribe(mosq, nullptr, "#", 1);
    (void)self;
}

void TestSubscriber::onSubscribe(mosquitto*, void* self, int, int, const int*) {
    auto& subscriber = *static_cast<TestSubscriber*>(self);
    std::lock_guard lock(subscriber.mutex_);
    subscriber.subscribed_ = true;
    subscriber.arrived_.notify_all();
}

void TestSubscriber::onMessage(mosquitto*, void* self, const mosquitto_message* message) {
    auto& subscriber = *static_cast<TestSubscriber*>(self);
    std::lock_guard lock(subscriber.mutex_);
    // The library frees the message after the callback, so its contents are copied. The payload
    // has a length and no terminating zero.
    subscriber.received_.push_back({message->topic,
                                    std::string(static_cast<const char*>(message->payload),
                                                static_cast<std::size_t>(message->payloadlen)),
                                    message->retain});
    subscriber.arrived_.notify_all();
}

std::vector<Received> TestSubscriber::on(const std::string& topic) const {
    std::lock_guard lock(mutex_);
    std::vector<Received> result;
    for (const Received& message : received_)
        if (message.topic == topic) result.push_back(message);
    return result;
}

std::vector<Received> TestSubscriber::waitFor(const std::string& topic, std::size_t count,
                                              std::chrono::milliseconds wait) {
    {
        // `count` is a total since the subscriber started, not a number of new messages. The lock
        // ends with this block because on() takes the same mutex.
        std::unique_lock lock(mutex_);
        arrived_.wait_for(lock, wait, [&] {
            std::size_t seen = 0;
            for (const Received& message : received_) seen += message.topic == topic;
            return seen >= count;
        });
    }
    return on(topic);
}

Received retainedMessage(std::uint16_t port, const std::string& topic) {
    TestSubscriber late(port);
    const auto kept = late.waitFor(topic, 1);
    return kept.empty() ? Received{} : kept.front();
}

}  // namespace pravolix::mqtt::test
