/*
 * Tries a broker once and reports the result through a future. A detached thread builds a handle
 * and turns its loop until the broker answers, the link fails or the limit passes. The probe is
 * itself the handle's BrokerEvents, and its callbacks run inside handle.run(), so its fields need
 * no lock.
 */
#include "ConnectionProbe.h"

#include <optional>
#include <thread>

namespace pravolix::mqtt {

namespace {

class Probe : public BrokerEvents {
public:
    ProbeOutcome run(const BrokerOptions& options, std::chrono::milliseconds limit) {
        // Taken before startConnect(), so the time of a host name lookup counts against the limit.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        BrokerHandle handle(options, *this, {}, {});
        std::string reason = handle.startConnect();
        while (reason.empty() && !answered_) {
            // The seconds are rounded up: 1500 ms reads as "2 s" and 300 ms as "1 s", never "0 s".
            if (std::chrono::steady_clock::now() >= deadline)
                return {false, "the broker did not answer within " +
                                   std::to_string((limit.count() + 999) / 1000) + " s"};
            reason = handle.run(std::chrono::milliseconds(20));
        }
        if (!reason.empty()) return {false, reason};
        if (refusal_) return {false, BrokerHandle::refusalText(*refusal_)};
        handle.disconnect();
        // One more turn lets a DISCONNECT that is still queued go out; its result no longer
        // matters.
        handle.run(std::chrono::milliseconds(20));
        return {true, {}};
    }

    void connectAnswered(int connackCode) override {
        answered_ = true;
        if (connackCode != 0) refusal_ = connackCode;
    }
    void disconnected(int) override {}
    void acknowledged(int) override {}

private:
    bool answered_ = false;
    std::optional<int> refusal_;
};

}  // namespace

std::future<ProbeOutcome> probeBroker(BrokerOptions options, std::chrono::milliseconds limit) {
    std::promise<ProbeOutcome> promise;
    std::future<ProbeOutcome> outcome = promise.get_future();
    // The thread owns its options and promise, so the caller may drop the future without waiting,
    // which one from std::async would not allow.
    std::thread([options = std::move(options), limit, promise = std::move(promise)]() mutable {
        try {
            promise.set_value(Probe().run(options, limit));
        } catch (const std::exception& error) {
            // An exception leaving a thread would end the process, so it becomes a failed outcome.
            promise.set_value({false, error.what()});
        }
    }).detach();
    return outcome;
}

}  // namespace pravolix::mqtt
