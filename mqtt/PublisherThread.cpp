#include <pthread.h>

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

#include "Payloads.h"
#include "PublisherShared.h"

namespace pravolix::mqtt {

namespace {

using Clock = Publisher::Shared::Clock;
using std::chrono::milliseconds;

// How long one turn of the network loop may wait when nothing wakes it; also
// how late the broker's acknowledgements and a broken link may be noticed.
constexpr milliseconds kIdleTurn{1000};
// Readings that come closer together than this go out together: a station
// at Interval 100 wakes this thread four times a second, not ten (or twenty,
// with the acknowledgements). A reading that finds the thread idle goes out
// at once; none waits longer than this.
constexpr milliseconds kBatchSpan{250};
// The last turn, after the DISCONNECT.
constexpr milliseconds kHangUpTurn{20};

// The publisher's thread: one BrokerHandle per connection attempt.
class PublisherThread : public BrokerEvents {
public:
    explicit PublisherThread(std::shared_ptr<Publisher::Shared> shared)
        : shared_(std::move(shared)), retry_(shared_->limits.firstRetry) {
        batch_.reserve(kWindow);
    }

    void run() {
        while (!finished()) {
            if (!handle_)
                waitAndConnect();
            else
                turn();
        }
        endLink();
        std::lock_guard lock(shared_->mutex);
        shared_->done = true;
        shared_->wake.notify_all();
    }

    void connectAnswered(int connackCode) override {
        if (connackCode != 0) {
            refusal_ = BrokerHandle::refusalText(connackCode);
            return;
        }
        connected_ = true;
        retry_ = shared_->limits.firstRetry;
        send(Kind::Control, {shared_->topics.status, "online", true});
        send(Kind::Control, {shared_->topics.discovery, shared_->discovery, true});
        {
            std::lock_guard lock(shared_->mutex);
            shared_->stateSent = !shared_->state.has_value();
            shared_->runSent = !shared_->run.has_value();
            dropped_ += shared_->queue.takeDropped();
        }
        if (dropped_ > 0)
            send(Kind::Dropped, {shared_->topics.dropped, droppedPayload(dropped_), false});
        dropped_ = 0;
        shared_->tell(BrokerLink::Connected, {});
    }

    void disconnected(int) override {
        if (failure_.empty()) failure_ = "the broker closed the connection";
    }

    void acknowledged(int messageId) override {
        for (auto it = inFlight_.begin(); it != inFlight_.end(); ++it) {
            if (it->id != messageId) continue;
            if (it->kind == Kind::Reading) {
                std::lock_guard lock(shared_->mutex);
                --shared_->inFlightReadings;
            }
            if (it->kind == Kind::Offline) offlineAcknowledged_ = true;
            inFlight_.erase(it);
            return;
        }
    }

private:
    enum class Kind { Reading, Control, Dropped, Offline };
    struct Sent {
        int id;
        Kind kind;
        OutgoingMessage message;
        std::uint64_t dropped = 0;
    };
    // Readings handed to the link and not yet acknowledged, at most.
    static constexpr std::size_t kWindow = 200;

    bool finished() {
        std::lock_guard lock(shared_->mutex);
        if (!shared_->finishBy) return false;
        if (Clock::now() >= *shared_->finishBy) return true;
        // A link that is down at the close stays down.
        if (!handle_) return true;
        return connected_ && offlineAcknowledged_ && inFlight_.empty() && shared_->queue.empty() &&
               shared_->stateSent && shared_->runSent;
    }

    void waitAndConnect() {
        {
            std::unique_lock lock(shared_->mutex);
            shared_->wake.wait_until(lock, nextAttempt_,
                                     [&] { return shared_->finishBy.has_value(); });
            if (shared_->finishBy) return;
        }
        failure_.clear();
        refusal_.clear();
        connected_ = false;
        offlineAcknowledged_ = false;
        nextBatch_ = {};
        backlog_ = false;
        handle_ = std::make_unique<BrokerHandle>(shared_->options, *this, shared_->topics.status,
                                                 "offline");
        attemptStarted_ = Clock::now();
        shared_->tell(BrokerLink::Connecting, {});
        if (std::string reason = handle_->startConnect(); !reason.empty()) lose(reason);
    }

    void turn() {
        bool closing = false;
        {
            std::lock_guard lock(shared_->mutex);
            closing = shared_->finishBy.has_value();
        }
        if (connected_ && (closing || backlog_ || Clock::now() >= nextBatch_)) pump();
        // Within a batch's span what is queued waits for the span's end, so the
        // wake is not watched. The close and a backlog wait for no batch; they
        // go on as the acknowledgements come.
        const bool batching = connected_ && !closing && !backlog_ && Clock::now() < nextBatch_;
        milliseconds wait = nextWait();
        if (batching)
            wait = std::min(wait, std::chrono::ceil<milliseconds>(nextBatch_ - Clock::now()));
        std::string reason = handle_->run(wait, batching ? nullptr : &shared_->wakeSignal,
                                          !connected_ || closing || backlog_);
        // The broker's own refusal says more than the broken link it leaves.
        if (!refusal_.empty() || reason.empty()) reason = refusal_.empty() ? failure_ : refusal_;
        if (reason.empty() && !connected_ &&
            Clock::now() - attemptStarted_ > shared_->limits.connectAnswer)
            reason = "the broker did not answer within " +
                     std::to_string(shared_->limits.connectAnswer.count() / 1000) + " s";
        if (!reason.empty()) lose(reason);
    }

    // Until the next deadline of its own: the broker's answer to a CONNECT,
    // or the close.
    milliseconds nextWait() {
        const auto now = Clock::now();
        auto until = now + kIdleTurn;
        if (!connected_) until = std::min(until, attemptStarted_ + shared_->limits.connectAnswer);
        {
            std::lock_guard lock(shared_->mutex);
            if (shared_->finishBy) until = std::min(until, *shared_->finishBy);
        }
        // Rounded up, so the turn ends at or after the deadline, not just before it.
        return std::clamp(std::chrono::ceil<milliseconds>(until - now), milliseconds(0), kIdleTurn);
    }

    // Hands what waits to the link, in order: the state, then the readings,
    // then, when closing, "offline".
    void pump() {
        std::optional<std::string> state;
        std::optional<std::string> run;
        bool closing = false;
        batch_.clear();
        {
            std::lock_guard lock(shared_->mutex);
            // What is queued from here on wakes the thread again.
            shared_->wakeSent = false;
            if (!shared_->stateSent && shared_->state) {
                state = shared_->state;
                shared_->stateSent = true;
            }
            if (!shared_->runSent && shared_->run) {
                run = shared_->run;
                shared_->runSent = true;
            }
            while (!shared_->queue.empty() && shared_->inFlightReadings < kWindow) {
                batch_.push_back(shared_->queue.takeFront());
                ++shared_->inFlightReadings;
            }
            closing = shared_->finishBy.has_value() && shared_->queue.empty();
            // More wait than the window lets out.
            backlog_ = !shared_->queue.empty();
        }
        // The next batch goes a span after this one; after a turn that sent
        // nothing, the next reading goes at once.
        if (!batch_.empty()) nextBatch_ = Clock::now() + kBatchSpan;
        if (state) send(Kind::Control, {shared_->topics.state, std::move(*state), true});
        if (run) send(Kind::Control, {shared_->topics.run, std::move(*run), true});
        for (OutgoingMessage& reading : batch_) send(Kind::Reading, std::move(reading));
        if (closing && !offlineSent_) {
            offlineSent_ = true;
            send(Kind::Offline, {shared_->topics.status, "offline", true});
        }
    }

    void send(Kind kind, OutgoingMessage message) {
        const int id = handle_->publish(message.topic, message.payload, message.retain);
        inFlight_.push_back({id, kind, std::move(message), kind == Kind::Dropped ? dropped_ : 0});
    }

    // The link is gone: what was not acknowledged waits again, in front.
    void lose(const std::string& reason) {
        handle_.reset();
        std::deque<OutgoingMessage> readings;
        for (Sent& sent : inFlight_) {
            if (sent.kind == Kind::Reading) readings.push_back(std::move(sent.message));
            if (sent.kind == Kind::Dropped) dropped_ += sent.dropped;
        }
        inFlight_.clear();
        offlineSent_ = false;
        {
            std::lock_guard lock(shared_->mutex);
            shared_->inFlightReadings = 0;
            shared_->queue.pushFront(std::move(readings));
            if (shared_->state) shared_->stateSent = false;
            if (shared_->run) shared_->runSent = false;
        }
        nextAttempt_ = Clock::now() + retry_;
        retry_ = std::min(retry_ * 2, shared_->limits.lastRetry);
        connected_ = false;
        shared_->tell(BrokerLink::Unreachable, reason);
    }

    void endLink() {
        if (!handle_) return;
        // Without the acknowledged "offline" the link is dropped, not hung up,
        // so the broker sends the Will.
        if (connected_ && offlineAcknowledged_) {
            handle_->disconnect();
            handle_->run(kHangUpTurn);
        }
        handle_.reset();
    }

    std::shared_ptr<Publisher::Shared> shared_;
    std::unique_ptr<BrokerHandle> handle_;
    std::deque<Sent> inFlight_;
    // The readings of one turn, reused so a turn allocates nothing of its own.
    std::vector<OutgoingMessage> batch_;
    milliseconds retry_;
    Clock::time_point nextAttempt_ = Clock::now();
    Clock::time_point attemptStarted_;
    Clock::time_point nextBatch_;
    std::string failure_;
    std::string refusal_;
    std::uint64_t dropped_ = 0;
    bool connected_ = false;
    bool backlog_ = false;
    bool offlineSent_ = false;
    bool offlineAcknowledged_ = false;
};

}  // namespace

void runPublisher(const std::shared_ptr<Publisher::Shared>& shared) {
    // Named apart from the thread that made it, for top -H and the benches.
    pthread_setname_np(pthread_self(), "mqtt publisher");
    PublisherThread(shared).run();
}

}  // namespace pravolix::mqtt
