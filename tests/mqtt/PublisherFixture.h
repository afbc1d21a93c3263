/*
 * Helpers shared by tests that run a Publisher against a broker on loopback. HeardLinks stores,
 * under one mutex, each link state the publisher's listener reports, so a test thread can wait for
 * one or count them. makePublisher ties the fixed test topics, a discovery payload and that
 * listener into a Publisher, and numberedReading derives distinct payloads from a number.
 */
#pragma once

#include <QDateTime>
#include <QTimeZone>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "MosquittoBroker.h"
#include "Payloads.h"
#include "Publisher.h"
#include "TestSubscriber.h"

namespace pravolix::mqtt::test {

// What a publisher's listener heard, for a test to wait on.
class HeardLinks {
public:
    Publisher::Listener listener() {
        // The callback keeps a bare pointer to this object, so the HeardLinks must outlive
        // whatever holds the listener.
        return [this](BrokerLink link, const std::string& reason) {
            std::lock_guard lock(mutex_);
            heard_.push_back({link, reason});
            changed_.notify_all();
        };
    }
    // The reason given with it.
    std::string waitFor(BrokerLink link,
                        std::chrono::milliseconds wait = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        std::string reason = "(never heard)";
        // The search covers everything heard so far: a link reported before the call returns at
        // once, with the reason of its first report. A repeat of the same link therefore has to be
        // checked with count().
        changed_.wait_for(lock, wait, [&] {
            for (const auto& [seen, why] : heard_)
                if (seen == link) {
                    reason = why;
                    return true;
                }
            return false;
        });
        return reason;
    }
    int count(BrokerLink link) const {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (const auto& heard : heard_) n += heard.first == link;
        return n;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::pair<BrokerLink, std::string>> heard_;
};

inline BrokerOptions plainOptions(std::uint16_t port) {
    BrokerOptions options;
    options.host = "127.0.0.1";
    options.port = port;
    options.tls = false;
    options.clientId = "pravolix-test-station";
    return options;
}

inline const StationTopics& testTopics() {
    static const StationTopics topics = StationTopics::make("pravolix", "PV000001");
    return topics;
}

inline std::unique_ptr<Publisher> makePublisher(BrokerOptions options, HeardLinks& heard) {
    return std::make_unique<Publisher>(std::move(options), testTopics(),
                                       discoveryPayload(testTopics(), "PV000001", "PV000001", 1000),
                                       heard.listener());
}

// Reading number `n`: its own value, time (at +01:00) and state.
inline std::string numberedReading(int n) {
    static const char* const states[] = {"initial-delay", "ok", "warning", "error"};
    // For n = 5 this gives 10:00:00.500, value 755 and state "ok". Values run from 760 down to 61
    // and start again at n = 700, where the time, 10:01:10.000, still differs. A negative n would
    // index before the states.
    const QDateTime time =
        QDateTime(QDate(2026, 12, 16), QTime(10, 0), QTimeZone(3600)).addMSecs(100LL * n);
    return readingPayload({time, 760 - (n % 700), states[n % 4], "PV000001"});
}

}  // namespace pravolix::mqtt::test
