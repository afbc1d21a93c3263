// pravolixd with 8 simulated monitors at Interval 100, watched by 10 viewers
// on its socket, against the same run with none: the service's CPU (in % of
// one core) and the delay from a reading taken (its time stamp) to a viewer
// receiving it, median and 99th percentile over every reading every viewer got.
//
//   bench_service_viewers [SECONDS [VIEWERS]]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ServiceProcess.h"
#include "ThreadFigures.h"
#include "ViewerClient.h"

namespace {

using namespace std::chrono_literals;
using pravolix::service::test::ServiceProcess;
using pravolix::service::test::ViewerClient;

struct Figures {
    double cpuPercent = 0;
    // Pooled from all watcher threads in the order they finish, so unsorted; stays empty in a run
    // with no viewers.
    std::vector<double> delaysMs;
};

// The CPU figure covers only the stretch between the two tick counts, while the delays also
// include readings that arrive during the two seconds before it.
Figures runOnce(int seconds, int viewers) {
    std::string sim;
    for (int i = 1; i <= 8; ++i)
        sim += "[device]\ndescription = PRAVOLIX VM\nserial = PV00000" + std::to_string(i) +
               "\nscenario = pumpdown\n";
    ServiceProcess service(pravolix::service::test::run(
        sim, "[System]\nInterval=100\n[Config]\nDelay=5\nWLevel=800\n"));
    if (!service.notify().waitFor("READY=1", 10s)) {
        std::fprintf(stderr, "the service did not start:\n%s\n", service.journal().c_str());
        std::exit(1);
    }
    std::atomic<bool> stop{false};
    std::mutex lock;
    Figures figures;
    std::vector<std::thread> watchers;
    for (int v = 0; v < viewers; ++v)
        watchers.emplace_back([&] {
            ViewerClient client(service.socketPath());
            client.request({pravolix::ViewerRequest::Op::Watch, {}, ""});
            std::vector<double> delays;
            // The 200 ms limit on each wait lets a viewer that receives nothing still notice the
            // stop flag and end, so the join below can return.
            while (!stop) {
                const auto line = client.line(200ms);
                if (!line) continue;
                // Taken before decoding, so the parsing cost stays out of the delay. It has to be
                // wall-clock time, because it is compared with the reading's own time stamp.
                const qint64 received = QDateTime::currentMSecsSinceEpoch();
                try {
                    const auto reading = pravolix::decodeReading(QByteArray::fromStdString(*line));
                    delays.push_back(
                        static_cast<double>(received - reading.reading.time.toMSecsSinceEpoch()));
                } catch (const pravolix::BadViewerMessage&) {
                    // hello and station lines
                }
            }
            // Each viewer fills its own vector and merges it once at the end, so the viewers never
            // wait for each other while readings arrive.
            std::lock_guard guard(lock);
            figures.delaysMs.insert(figures.delaysMs.end(), delays.begin(), delays.end());
        });
    service.notify().collect(2s);  // past the start
    const long long before = pravolix::bench::cpuTicks(service.pid());
    service.notify().collect(std::chrono::seconds(seconds));
    const long long ticks = pravolix::bench::cpuTicks(service.pid()) - before;
    // Set only after the second tick count, so the viewers keep watching for the whole measured
    // stretch. The joins must come before the return: the threads use this function's locals by
    // reference and are still adding to the figures.
    stop = true;
    for (std::thread& watcher : watchers) watcher.join();
    // With 100 ticks a second, 40 ticks over 20 s give 100.0 * 40 / 100 / 20 = 2 % of one core.
    figures.cpuPercent = 100.0 * ticks / sysconf(_SC_CLK_TCK) / seconds;
    return figures;
}

// Picks an existing value without interpolating, rounding the index down: for 1000 values, p =
// 0.99 gives 989.01 and so index 989, and p = 1.0 gives the largest. No values give -1.
double percentile(std::vector<double> values, double p) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * (values.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
    const int viewers = argc > 2 ? std::atoi(argv[2]) : 10;
    const Figures alone = runOnce(seconds, 0);
    const Figures watched = runOnce(seconds, viewers);
    std::printf("8 stations at Interval 100, %d s each run\n", seconds);
    std::printf("service CPU without viewers: %.2f %% of a core\n", alone.cpuPercent);
    std::printf("service CPU with %d viewers:  %.2f %% of a core (%.2fx)\n", viewers,
                watched.cpuPercent, watched.cpuPercent / alone.cpuPercent);
    std::printf(
        "reading taken to viewer: %zu readings received, median %.0f ms, 99th %.0f ms, "
        "largest %.0f ms\n",
        watched.delaysMs.size(), percentile(watched.delaysMs, 0.5),
        percentile(watched.delaysMs, 0.99), percentile(watched.delaysMs, 1.0));
    return 0;
}
