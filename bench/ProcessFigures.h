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

// A field of /proc/self/status in KiB ("VmRSS:", "VmHWM:"), or -1 when /proc cannot tell.
inline long statusKiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
    return -1;
}

// Resident memory now, or -1 when /proc cannot tell.
inline long residentKiB() { return statusKiB("VmRSS:"); }

// The peak resident memory since the process began or since the last resetPeakResident.
inline long peakResidentKiB() { return statusKiB("VmHWM:"); }

// Starts the peak over from the resident memory now (Linux 4.0 and later).
inline bool resetPeakResident() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return clear.good();
}

}  // namespace pravolix::bench
