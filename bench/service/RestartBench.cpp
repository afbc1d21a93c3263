// pravolixd's start with the day before it in its logs: 8 simulated
// monitors at Interval 100, whose daily logs hold a full day each (8 x
// 864,000 readings, written by the program's own writer), against the same
// start over an empty log folder. Prints the time from the start to READY=1
// (median of the runs, alternated), and how long the logs took to be read back.
//
//   bench_service_restart [RUNS]
#include <signal.h>

#include <QDateTime>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "LongDataLog.h"
#include "ServiceProcess.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using pravolix::service::test::ServiceProcess;

constexpr int kStations = 8;

std::string serialOf(int i) { return "PV00000" + std::to_string(i); }

struct Start {
    double readyMs = 0;
    double readBackMs = 0;
};

Start startOnce(const std::string& logDir, bool withLogs) {
    std::string sim;
    for (int i = 1; i <= kStations; ++i)
        sim += "[device]\ndescription = PRAVOLIX VM\nserial = " + serialOf(i) +
               "\nscenario = steady\nvalue = 742\n";
    const auto t0 = Clock::now();
    ServiceProcess service(pravolix::service::test::run(
        sim, "[System]\nInterval=100\n[Config]\nDelay=5\nWLevel=800\n[Service]\nLogDir=" + logDir +
                 "\n"));
    const auto ready = service.notify().waitFor("READY=1", 30s);
    if (!ready) {
        std::fprintf(stderr, "the service did not start:\n%s\n", service.journal().c_str());
        std::exit(1);
    }
    Start start;
    start.readyMs = std::chrono::duration<double, std::milli>(ready->at - t0).count();
    // Every station's day read back (its journal line), or, without logs, nothing to wait for.
    const auto readBack = [&] {
        return pravolix::service::test::countOf(service.journal(), "read back from its logs") >=
               kStations;
    };
    while (withLogs && !readBack() && Clock::now() - t0 < 120s) std::this_thread::sleep_for(10ms);
    start.readBackMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    service.signal(SIGTERM);
    service.waitForExit(10s);
    return start;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    const pravolix::test::TempDir full;
    const pravolix::test::TempDir empty;
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    std::size_t bytes = 0;
    const auto w0 = Clock::now();
    for (int i = 1; i <= kStations; ++i)
        bytes += pravolix::test::writeDailyLogs(full.path(), serialOf(i), now - 24LL * 3600 * 1000,
                                                now, 100);
    std::printf("wrote %d stations' last day at Interval 100: %.0f MB in %.1f s\n", kStations,
                static_cast<double>(bytes) / 1e6,
                std::chrono::duration<double>(Clock::now() - w0).count());
    std::vector<double> withLogs, without, readBack;
    for (int run = 0; run < runs; ++run) {
        const Start a = startOnce(empty.path(), false);
        const Start b = startOnce(full.path(), true);
        without.push_back(a.readyMs);
        withLogs.push_back(b.readyMs);
        readBack.push_back(b.readBackMs);
        std::printf(
            "run %d: READY=1 after %.0f ms without logs, %.0f ms with them; "
            "the day read back after %.0f ms\n",
            run + 1, a.readyMs, b.readyMs, b.readBackMs);
    }
    const double ratio = median(withLogs) / median(without);
    std::printf(
        "start to READY=1, median of %d: %.0f ms with a full day of %d logs, %.0f ms "
        "without: %.2fx (target <= 1.10x)\n",
        runs, median(withLogs), kStations, median(without), ratio);
    std::printf("the day of %d stations read back after %.0f ms (median)\n", kStations,
                median(readBack));
    return 0;
}
