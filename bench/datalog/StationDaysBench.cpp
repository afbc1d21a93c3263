// A month of one station read as one history: 30 daily logs at Interval 1000
// (2.6 million readings), written by the program's own writer, read by
// `readStationDays` from the page cache, against `cat` of the same files
// into /dev/null. Prints the time of each (median of the runs), MB/s, and
// the bytes the history holds a reading.
//
//   bench_station_days [RUNS [DAYS [INTERVAL_MS]]]
#include <sys/resource.h>

#include <QDateTime>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "LongDataLog.h"
#include "StationDays.h"
#include "TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double secondsOf(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

double seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// CPU seconds, user and system, of this process or of its children ended so far.
double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    const int days = argc > 2 ? std::atoi(argv[2]) : 30;
    const std::int64_t step = argc > 3 ? std::atoll(argv[3]) : 1000;
    const pravolix::test::TempDir folder;
    const QDate last = QDate::currentDate().addDays(-1);
    const std::int64_t from = QDateTime(last.addDays(1 - days), QTime(0, 0)).toMSecsSinceEpoch();
    const std::int64_t until = QDateTime(last.addDays(1), QTime(0, 0)).toMSecsSinceEpoch();
    const std::size_t bytes =
        pravolix::test::writeDailyLogs(folder.path(), "PV000001", from, until, step);
    const double megabytes = static_cast<double>(bytes) / 1e6;
    const std::string cat = "cat " + folder.path() + "/PRAVOLIX_PV000001_*.txt > /dev/null";
    const pravolix::StationDaysQuery query{folder.path(), "PV000001",
                                           pravolix::lastDays(last, days), 100};
    std::vector<double> catSeconds, readSeconds, catCpu, readCpu;
    std::size_t readings = 0, held = 0;
    // Once each first, so both read from the page cache.
    if (std::system(cat.c_str()) != 0) return 1;
    for (int run = 0; run < runs; ++run) {
        auto t0 = Clock::now();
        double cpu0 = cpuSeconds(RUSAGE_CHILDREN);
        if (std::system(cat.c_str()) != 0) return 1;
        catSeconds.push_back(secondsOf(t0));
        catCpu.push_back(cpuSeconds(RUSAGE_CHILDREN) - cpu0);
        t0 = Clock::now();
        cpu0 = cpuSeconds(RUSAGE_SELF);
        const auto read = pravolix::readStationDays(query);
        readSeconds.push_back(secondsOf(t0));
        readCpu.push_back(cpuSeconds(RUSAGE_SELF) - cpu0);
        readings = read->history.size();
        held = read->history.bytesHeld();
    }
    std::printf("%d daily logs of one station at Interval %lld ms: %.1f MB, %zu readings\n", days,
                static_cast<long long>(step), megabytes, readings);
    std::printf("  readStationDays      %.3f s, %.0f MB/s; CPU %.3f s (medians of %d)\n",
                median(readSeconds), megabytes / median(readSeconds), median(readCpu), runs);
    std::printf("  cat > /dev/null      %.3f s, %.0f MB/s; CPU %.3f s (a shell and cat)\n",
                median(catSeconds), megabytes / median(catSeconds), median(catCpu));
    std::printf("  history holds        %.2f bytes a reading\n",
                static_cast<double>(held) / static_cast<double>(readings));
    return readings > 0 ? 0 : 1;
}
