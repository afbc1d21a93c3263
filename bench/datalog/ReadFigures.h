#pragma once

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ProcessFigures.h"

// A read of logs timed beside `cat` of the same files, both the same way:
// one untimed round first, so both read from the page cache, then the
// median of `runs` rounds, cat and the read by turns.
namespace pravolix::bench {

// What one read gave.
struct ReadOutcome {
    std::size_t readings = 0;
    // The history's own count of its bytes (ReadingHistory::bytesHeld).
    std::size_t bytesHeld = 0;
};

struct ReadFigures {
    ReadOutcome outcome;
    // Medians, and the least of the runs: on a shared machine the least
    // is the one the others disturbed least.
    double readSeconds = 0;
    double readLeast = 0;
    double readCpu = 0;
    double catSeconds = 0;
    double catLeast = 0;
    double catCpu = 0;
    // The largest growth of the peak resident memory over a read, from
    // the memory resident before it: the history, the read's buffers and
    // whatever the allocator kept.
    long peakGrowthKiB = 0;
};

namespace detail {

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

inline double seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// CPU seconds, user and system, of this process or of its children ended so far.
inline double cpuOf(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace detail

// `files` is what cat is given, a shell pattern. Returns false when cat fails.
inline bool measureRead(const std::string& files, const std::function<ReadOutcome()>& read,
                        int runs, ReadFigures& figures) {
    using Clock = std::chrono::steady_clock;
    const auto since = [](Clock::time_point t0) {
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    const std::string cat = "cat " + files + " > /dev/null";
    if (runs < 1 || std::system(cat.c_str()) != 0) return false;
    figures.outcome = read();
    std::vector<double> catSeconds, catCpu, readSeconds, readCpu;
    for (int run = 0; run < runs; ++run) {
        auto t0 = Clock::now();
        double cpu0 = detail::cpuOf(RUSAGE_CHILDREN);
        if (std::system(cat.c_str()) != 0) return false;
        catSeconds.push_back(since(t0));
        catCpu.push_back(detail::cpuOf(RUSAGE_CHILDREN) - cpu0);
        // What the last read freed goes back first, so the peak counts this read's memory.
        malloc_trim(0);
        resetPeakResident();
        const long resident = residentKiB();
        t0 = Clock::now();
        cpu0 = detail::cpuOf(RUSAGE_SELF);
        figures.outcome = read();
        readSeconds.push_back(since(t0));
        readCpu.push_back(detail::cpuOf(RUSAGE_SELF) - cpu0);
        figures.peakGrowthKiB = std::max(figures.peakGrowthKiB, peakResidentKiB() - resident);
    }
    figures.readSeconds = detail::median(readSeconds);
    figures.readLeast = *std::min_element(readSeconds.begin(), readSeconds.end());
    figures.catLeast = *std::min_element(catSeconds.begin(), catSeconds.end());
    figures.readCpu = detail::median(readCpu);
    figures.catSeconds = detail::median(catSeconds);
    figures.catCpu = detail::median(catCpu);
    return true;
}

}  // namespace pravolix::bench
