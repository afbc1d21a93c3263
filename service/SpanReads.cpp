/*
 * Runs each span job on a worker thread and keeps the thread beside its flow. Ended readers are
 * cleared only when the next start() or stop() comes.
 */
#include "SpanReads.h"

#include <sys/resource.h>
#include <unistd.h>

#include <exception>

#include "Journal.h"
#include "ProgramEnd.h"
#include "ViewerMessages.h"

namespace pravolix::service {

namespace {

// The readers' niceness, as the history loader's: the stations' threads run at 0.
constexpr int kNice = 10;

}  // namespace

SpanReads::~SpanReads() { stop(); }

bool SpanReads::start(SpanJob job, std::shared_ptr<SpanFlow> flow) {
    reap();
    if (readers_.size() >= kReaders) return false;
    // The thread shares ownership of the flow, so one let go at the stop limit can still use it.
    // On Linux the niceness set with a thread id holds for that thread alone.
    WorkerThread thread([job = std::move(job), flow] {
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kNice);
        try {
            readSpan(job, *flow);
        } catch (const std::exception& error) {
            flow->put(encodeError(std::string("the logs were not read: ") + error.what()));
        }
        flow->finish();
    });
    readers_.push_back({std::move(thread), std::move(flow)});
    return true;
}

void SpanReads::reap() {
    std::erase_if(readers_, [](Reader& reader) {
        if (!reader.thread.ended()) return false;
        (void)reader.thread.endWithin(std::chrono::milliseconds(0));
        return true;
    });
}

void SpanReads::stop() {
    // All flows are stopped before the first join, so the readers wind down side by side.
    for (Reader& reader : readers_) reader.flow->stop();
    for (Reader& reader : readers_)
        if (reader.thread.joinable()) (void)reader.thread.endWithin(kStopLimit);
    readers_.clear();
}

}  // namespace pravolix::service
