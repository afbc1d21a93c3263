#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

// What another process's threads have run, read from /proc: the scheduler's
// own count in nanoseconds (not the 10 ms ticks of /proc/PID/stat) and how
// often each thread went to sleep, grouped by kind of thread.
namespace pravolix::bench {

// User plus system time of `pid`, in clock ticks.
inline long long cpuTicks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long long utime = 0;
    long long stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) utime = std::stoll(field);
        if (i == 15) {
            stime = std::stoll(field);
            break;
        }
    }
    return utime + stime;
}

struct ThreadUse {
    double runNs = 0;
    double sleeps = 0;  // voluntary context switches: one a wake-up
    int threads = 0;
};

using ThreadGroups = std::map<std::string, ThreadUse>;

namespace detail {

inline std::string firstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

inline double voluntarySwitches(const std::string& task) {
    std::ifstream status(task + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stod(line.substr(24));
    return 0;
}

// The main thread, the monitoring threads ("monitor PV…", cut to 15 letters
// by the kernel), and the rest by their own names.
inline std::string groupOf(const std::string& name, bool mainThread) {
    if (mainThread) return "main";
    if (name.rfind("monitor ", 0) == 0) return "monitoring";
    return name;
}

}  // namespace detail

inline ThreadGroups threadGroups(pid_t pid) {
    ThreadGroups groups;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* folder = opendir(tasks.c_str());
    if (!folder) return groups;
    while (const dirent* entry = readdir(folder)) {
        const std::string tid = entry->d_name;
        if (tid == "." || tid == "..") continue;
        const std::string task = tasks + "/" + tid;
        std::istringstream schedstat(detail::firstLine(task + "/schedstat"));
        double runNs = 0;
        schedstat >> runNs;
        ThreadUse& use =
            groups[detail::groupOf(detail::firstLine(task + "/comm"), tid == std::to_string(pid))];
        use.runNs += runNs;
        use.sleeps += detail::voluntarySwitches(task);
        ++use.threads;
    }
    closedir(folder);
    return groups;
}

// What each group did between two looks; a thread gone meanwhile is left out.
inline ThreadGroups threadGroupsSince(const ThreadGroups& before, const ThreadGroups& after) {
    ThreadGroups spent = after;
    for (auto& [group, use] : spent) {
        const auto earlier = before.find(group);
        if (earlier == before.end()) continue;
        use.runNs -= earlier->second.runNs;
        use.sleeps -= earlier->second.sleeps;
    }
    return spent;
}

}  // namespace pravolix::bench
