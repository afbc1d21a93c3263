#pragma once

#include <sys/resource.h>

#include <fstream>
#include <string>

// What the benchmarks read of their own process.
namespace pravolix::bench {

// User and system CPU time of the whole process so far, every thread included.
inline double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Resident memory now, or -1 when /proc cannot tell.
inline long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

}  // namespace pravolix::bench
