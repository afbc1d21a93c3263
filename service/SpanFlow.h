#pragma once

#include <QByteArray>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace pravolix::service {

// One answer read from the logs, on its way from a reader's thread to its
// viewer's connection on the service's thread: the lines made and not yet
// taken, at most kHeldBytes of them. The reader makes the next line only
// when there is room, so however long the span, the service holds one
// day's readings and a few hundred KiB of lines for it; a viewer that takes
// nothing for kStallLimit loses the answer, and its reader is free again.
class SpanFlow {
public:
    static constexpr std::size_t kHeldBytes = 256 * 1024;
    static constexpr std::chrono::seconds kStallLimit{20};
    using Clock = std::chrono::steady_clock;

    // `wake` is called on the reader's thread when lines wait where there
    // were none, and at the end: the connection then takes what it can.
    explicit SpanFlow(std::function<void()> wake) : wake_(std::move(wake)) {}

    // The reader's side. Waits for room, then holds the line; false once the
    // answer is stopped or the viewer took nothing for kStallLimit.
    bool put(QByteArray line);
    // No more lines come (the reader is done, or gave up).
    void finish();
    bool stopped() const;

    // The connection's side, on the service's thread.
    std::optional<QByteArray> take();
    // Finished and everything taken.
    bool done() const;
    // The viewer took nothing for kStallLimit while the reader waited.
    bool stalled() const;
    // The viewer went: the reader stops within a buffer of its log.
    void stop();

private:
    mutable std::mutex mutex_;
    std::condition_variable room_;
    std::deque<QByteArray> lines_;
    std::size_t bytes_ = 0;
    Clock::time_point lastTaken_ = Clock::now();
    bool finished_ = false;
    bool stopped_ = false;
    bool stalled_ = false;
    std::function<void()> wake_;
};

}  // namespace pravolix::service
