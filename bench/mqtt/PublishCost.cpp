// What publishing costs: one reading handed to the publisher (time and heap
// allocations on the caller's thread), and 50 stations at Interval 100 on one
// local mosquitto for a minute (every message counted at a subscriber, CPU
// per station). Starts its own broker on 127.0.0.1.
#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "MosquittoBroker.h"
#include "Payloads.h"
#include "ProcessFigures.h"
#include "Publisher.h"
#include "TestSubscriber.h"

namespace {

std::atomic<long> allocations{0};
// The caller's own, apart from what the publisher's thread allocates meanwhile.
thread_local long threadAllocations = 0;

using pravolix::bench::cpuSeconds;

using namespace pravolix::mqtt;
using Clock = std::chrono::steady_clock;

BrokerOptions localBroker(std::uint16_t port, int station) {
    BrokerOptions options;
    options.host = "127.0.0.1";
    options.port = port;
    options.tls = false;
    options.clientId = "bench-" + std::to_string(station);
    return options;
}

ReadingMessage reading(int n) {
    return {QDateTime::currentDateTime(), 760 - n % 700, "ok", "PV000001"};
}

// Readings as the session takes them, 100 ms apart in local time; made
// before the clock starts, as taking the time is the session's cost.
std::vector<ReadingMessage> readings(int count) {
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    std::vector<ReadingMessage> made;
    made.reserve(count);
    for (int n = 0; n < count; ++n)
        made.push_back(
            {QDateTime::fromMSecsSinceEpoch(start + 100LL * n), 760 - n % 700, "ok", "PV000001"});
    return made;
}

void oneReading(std::uint16_t port) {
    const StationTopics topics = StationTopics::make("pravolix", "PV000001");
    Publisher publisher(localBroker(port, 0), topics, "{}", nullptr);
    constexpr int kReadings = 20'000;
    const std::vector<ReadingMessage> taken = readings(kReadings);
    // Warm the queue's blocks and the clock's time zone data first.
    for (int n = 0; n < 1000; ++n) publisher.publishReading(readingPayload(reading(n)));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long allocationsBefore = allocations;
    const long threadAllocationsBefore = threadAllocations;
    const auto started = Clock::now();
    for (const ReadingMessage& message : taken) publisher.publishReading(readingPayload(message));
    const double micros =
        std::chrono::duration<double, std::micro>(Clock::now() - started).count() / kReadings;
    const double perReading = double(allocations - allocationsBefore) / kReadings;
    const double onThread = double(threadAllocations - threadAllocationsBefore) / kReadings;
    std::printf("one reading, on the window's thread (JSON payload + queue), %d readings\n",
                kReadings);
    std::printf("  time per reading                 %.2f us\n", micros);
    std::printf("  heap allocations per reading     %.2f on the calling thread\n", onThread);
    std::printf("                                   %.2f with the publisher's thread's\n",
                perReading);
    // As a station sends them: one at a time, the publisher's thread idle or
    // between batches, so no call meets it holding the queue. The median, as
    // a call on a busy machine may lose the processor in the middle.
    constexpr int kPaced = 101;
    std::vector<double> calls;
    for (int n = 0; n < kPaced; ++n) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto callStarted = Clock::now();
        publisher.publishReading(readingPayload(taken[static_cast<std::size_t>(n)]));
        calls.push_back(
            std::chrono::duration<double, std::micro>(Clock::now() - callStarted).count());
    }
    std::sort(calls.begin(), calls.end());
    std::printf("  time per reading, one every 20 ms %.2f us (median of %d)\n", calls[kPaced / 2],
                kPaced);
}

void fiftyStations(std::uint16_t port, int runSeconds) {
    constexpr int kStations = 50;
    pravolix::mqtt::test::TestSubscriber subscriber(port);
    std::vector<std::unique_ptr<Publisher>> stations;
    std::vector<StationTopics> topics;
    for (int s = 0; s < kStations; ++s) {
        topics.push_back(StationTopics::make("pravolix", "S" + std::to_string(s)));
        stations.push_back(
            std::make_unique<Publisher>(localBroker(port, s), topics.back(), "{}", nullptr));
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double cpuBefore = cpuSeconds();
    const auto started = Clock::now();
    int sent = 0;
    for (int tick = 0; tick < runSeconds * 10; ++tick) {
        std::this_thread::sleep_until(started + std::chrono::milliseconds(100 * (tick + 1)));
        for (auto& station : stations) station->publishReading(readingPayload(reading(tick)));
        sent += kStations;
    }
    std::size_t received = 0;
    for (int wait = 0; wait < 100; ++wait) {
        received = 0;
        for (const StationTopics& t : topics) received += subscriber.on(t.reading).size();
        if (received >= static_cast<std::size_t>(sent)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const double cpu = cpuSeconds() - cpuBefore;
    std::printf("%d stations at Interval 100 ms (%d readings/s) for %d s on one local broker\n",
                kStations, kStations * 10, runSeconds);
    std::printf("  readings sent / received         %d / %zu\n", sent, received);
    std::printf("  CPU of the 50 publishers + the subscriber  %.2f s (%.2f %% of one core)\n", cpu,
                100.0 * cpu / runSeconds);
    std::printf("  CPU per station (subscriber included)      %.3f %% of one core\n",
                100.0 * cpu / runSeconds / kStations);
}

}  // namespace

void* operator new(std::size_t size) {
    ++allocations;
    ++threadAllocations;
    if (void* block = std::malloc(size ? size : 1)) return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int runSeconds = argc > 1 ? std::atoi(argv[1]) : 60;
    pravolix::mqtt::test::MosquittoBroker broker;
    oneReading(broker.port());
    fiftyStations(broker.port(), runSeconds);
    return 0;
}
