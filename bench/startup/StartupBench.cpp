// Starts two programs by turns on the current X display and, for each start,
// measures the time from spawn until a top-level window is mapped, the
// resident memory and the CPU time spent by then; prints the medians of
// each and the second program's figures over the first's.
// Usage: bench_startup ROUNDS BARE_PROGRAM PRAVOLIX_PROGRAM
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Start {
    double mappedMs = 0;
    double residentMiB = 0;
    double cpuMs = 0;
};

double residentMiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// Run time of every thread, in nanoseconds, from the scheduler's own count.
double cpuMs(pid_t pid) {
    double total = 0;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        std::ifstream schedstat(task.path() / "schedstat");
        double runNs = 0;
        if (schedstat >> runNs) total += runNs;
    }
    return total / 1e6;
}

Start startOnce(xcb_connection_t* x, xcb_window_t root, const std::string& program) {
    const auto spawned = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    Start start;
    // The window manager maps its frame as a child of the root once the
    // program has mapped its window.
    while (xcb_generic_event_t* event = xcb_wait_for_event(x)) {
        const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
        free(event);
        if (!mapped) continue;
        start.mappedMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - spawned)
                .count();
        break;
    }
    start.residentMiB = residentMiB(pid);
    start.cpuMs = cpuMs(pid);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    // Let the unmap and destroy of this start pass before the next.
    usleep(200 * 1000);
    while (xcb_generic_event_t* event = xcb_poll_for_event(x)) free(event);
    (void)root;
    return start;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Medians {
    double mappedMs, residentMiB, cpuMs;
};

Medians medians(const std::vector<Start>& starts) {
    std::vector<double> mapped, resident, cpu;
    for (const Start& s : starts) {
        mapped.push_back(s.mappedMs);
        resident.push_back(s.residentMiB);
        cpu.push_back(s.cpuMs);
    }
    return {median(mapped), median(resident), median(cpu)};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s ROUNDS BARE_PROGRAM PRAVOLIX_PROGRAM\n", argv[0]);
        return 2;
    }
    const int rounds = std::atoi(argv[1]);
    const std::string programs[2] = {argv[2], argv[3]};
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);

    std::vector<Start> starts[2];
    startOnce(x, root, programs[0]);  // warms the file cache for both
    startOnce(x, root, programs[1]);
    for (int round = 0; round < rounds; ++round)
        for (int which = 0; which < 2; ++which) {
            const Start s = startOnce(x, root, programs[which]);
            std::printf("%-8s run %d: mapped %6.1f ms  resident %5.1f MiB  cpu %6.1f ms\n",
                        which ? "Pravolix" : "bare", round + 1, s.mappedMs, s.residentMiB, s.cpuMs);
            starts[which].push_back(s);
        }
    const Medians bare = medians(starts[0]), pravolix = medians(starts[1]);
    std::printf("\nmedians of %d interleaved starts   time to mapped   resident   cpu\n", rounds);
    std::printf("bare Qt window 534x167            %9.1f ms  %6.1f MiB  %6.1f ms\n", bare.mappedMs,
                bare.residentMiB, bare.cpuMs);
    std::printf("Pravolix                          %9.1f ms  %6.1f MiB  %6.1f ms\n",
                pravolix.mappedMs, pravolix.residentMiB, pravolix.cpuMs);
    std::printf("Pravolix / bare                   %9.2f     %6.2f      %6.2f\n",
                pravolix.mappedMs / bare.mappedMs, pravolix.residentMiB / bare.residentMiB,
                pravolix.cpuMs / bare.cpuMs);
    xcb_disconnect(x);
    return 0;
}
