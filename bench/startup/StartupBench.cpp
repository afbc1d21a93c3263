// Starts three programs by turns on the current X display and, for each
// start, measures the time from spawn until a top-level window is mapped, the
// resident memory and the CPU time spent by then; prints the medians of each
// and their ratios.
// Usage: bench_startup ROUNDS BARE_PROGRAM CONTROLS_PROGRAM PRAVOLIX_PROGRAM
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
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s ROUNDS BARE_PROGRAM CONTROLS_PROGRAM PRAVOLIX_PROGRAM\n",
                     argv[0]);
        return 2;
    }
    const int rounds = std::atoi(argv[1]);
    const char* names[3] = {"bare Qt window 534x167", "its controls alone", "Pravolix"};
    const char* shortNames[3] = {"bare", "controls", "Pravolix"};
    const std::string programs[3] = {argv[2], argv[3], argv[4]};
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);

    std::vector<Start> starts[3];
    for (const std::string& program : programs) startOnce(x, root, program);  // warms the file cache
    for (int round = 0; round < rounds; ++round)
        for (int which = 0; which < 3; ++which) {
            const Start s = startOnce(x, root, programs[which]);
            std::printf("%-8s run %d: mapped %6.1f ms  resident %5.1f MiB  cpu %6.1f ms\n",
                        shortNames[which], round + 1, s.mappedMs, s.residentMiB, s.cpuMs);
            starts[which].push_back(s);
        }
    Medians m[3];
    for (int which = 0; which < 3; ++which) m[which] = medians(starts[which]);
    std::printf("\nmedians of %d interleaved starts   time to mapped   resident   cpu\n", rounds);
    for (int which = 0; which < 3; ++which)
        std::printf("%-33s %9.1f ms  %6.1f MiB  %6.1f ms\n", names[which], m[which].mappedMs,
                    m[which].residentMiB, m[which].cpuMs);
    const auto ratio = [](const char* label, const Medians& over, const Medians& under) {
        std::printf("%-33s %9.2f     %6.2f      %6.2f\n", label, over.mappedMs / under.mappedMs,
                    over.residentMiB / under.residentMiB, over.cpuMs / under.cpuMs);
    };
    ratio("Pravolix / bare", m[2], m[0]);
    ratio("its controls alone / bare", m[1], m[0]);
    ratio("Pravolix / its controls alone", m[2], m[1]);
    xcb_disconnect(x);
    return 0;
}
