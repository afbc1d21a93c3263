#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "SpanFlow.h"
#include "SpanRead.h"
#include "ThreadEnd.h"

namespace pravolix::service {

// The readers of the viewers' spans of days: at most kReaders at once, each
// on a thread of its own at nice 10, so the stations' threads and the
// service's keep the machine's cores; each answers into its flow at the pace
// its viewer takes it.
class SpanReads {
public:
    static constexpr std::size_t kReaders = 2;

    SpanReads() = default;
    // Stops, as stop() does.
    ~SpanReads();
    SpanReads(const SpanReads&) = delete;
    SpanReads& operator=(const SpanReads&) = delete;

    // Starts a reader for `job`; false when kReaders are reading already.
    bool start(SpanJob job, std::shared_ptr<SpanFlow> flow);
    // Every flow stopped; the readers end within a buffer of their logs,
    // joined, or let go at the program's stop limit (a disk that hangs).
    void stop();

private:
    struct Reader {
        WorkerThread thread;
        std::shared_ptr<SpanFlow> flow;
    };
    // Joins those whose work has returned.
    void reap();

    std::vector<Reader> readers_;
};

}  // namespace pravolix::service
