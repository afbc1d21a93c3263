// pravolixd with 8 simulated monitors at Interval 100, publishing to a local
// mosquitto it starts: the time from start to READY=1, the CPU it takes (in %
// of one core, and per reading logged), its resident memory and the time from
// SIGTERM to its end, as medians of ROUNDS runs. Each round also shows which
// threads took the time and how often they woke.
//
//   bench_service [SECONDS [ROUNDS [off]]]
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "MosquittoBroker.h"
#include "NotifySocket.h"
#include "TempDir.h"
#include "ThreadFigures.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

long long residentKb(qint64 pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6));
    return 0;
}

// Reading records in the data logs so far (header lines included: a fixed few).
long long loggedLines(const std::string& folder) {
    long long lines = 0;
    DIR* logs = opendir(folder.c_str());
    if (!logs) return 0;
    while (const dirent* entry = readdir(logs)) {
        const std::string name = entry->d_name;
        if (name.rfind("PRAVOLIX_", 0) != 0) continue;
        std::ifstream log(folder + "/" + name);
        lines +=
            std::count(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>(), '\n');
    }
    closedir(logs);
    return lines;
}

// The machine's one-minute load: the figures of a busy machine are higher.
std::string loadAverage() {
    std::ifstream loadavg("/proc/loadavg");
    std::string oneMinute;
    loadavg >> oneMinute;
    return oneMinute;
}

void printThreads(const pravolix::bench::ThreadGroups& groups, double wall) {
    for (const auto& [group, use] : groups)
        std::printf("    %-14s %2d thread(s): %6.3f %% of a core, %6.0f wake-ups/s\n",
                    group.c_str(), use.threads, 100.0 * use.runNs / 1e9 / wall, use.sleeps / wall);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Round {
    double readyMs;
    double cpuPercent;
    double usPerReading;
    double rssMb;
    double stopMs;
};

Round runOnce(int seconds, bool publishing) {
    pravolix::test::TempDir folder;
    pravolix::mqtt::test::MosquittoBroker broker;
    pravolix::service::test::NotifySocket notify;
    std::string sim;
    for (int i = 1; i <= 8; ++i)
        sim += "[device]\ndescription = PRAVOLIX VM\nserial = PV00000" + std::to_string(i) +
               "\nscenario = pumpdown\n";
    pravolix::test::writeFile(folder.file("sim.conf"), sim);
    pravolix::test::writeFile(
        folder.file("pravolix.ini"),
        "[System]\nInterval=100\n[Config]\nDelay=5\nWLevel=800\n"
        "[MQTT]\nUseMQ=" +
            std::string(publishing ? "1" : "0") + "\nMQHost=127.0.0.1\nMQTls=off\nMQPort=" +
            std::to_string(broker.port()) + "\n[Service]\nLogDir=" + folder.path() +
            // Its own viewers' socket: /run/pravolix is the unit's, not a bench's.
            "\nSocket=" + folder.file("pravolixd.sock") + "\n");
    QProcess service;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("NOTIFY_SOCKET", QString::fromStdString(notify.path()));
    // As the unit runs it.
    environment.insert("TZ", ":/etc/localtime");
    environment.insert("PRAVOLIX_SIM_CONFIG", QString::fromStdString(folder.file("sim.conf")));
    environment.insert("LD_LIBRARY_PATH", PRAVOLIX_SIM_DIR);
    service.setProcessEnvironment(environment);
    service.setStandardErrorFile(QProcess::nullDevice());
    const auto started = Clock::now();
    service.start(PRAVOLIXD_PATH,
                  {"--config", QString::fromStdString(folder.file("pravolix.ini"))});
    const auto ready = notify.waitFor("READY=1", 10s);
    const double readyMs =
        ready ? std::chrono::duration<double, std::milli>(ready->at - started).count() : -1;
    // Past the start and the first readings, then one measured stretch. The
    // notify socket is read all along, as systemd does: a full one would hold
    // the service's main thread in sd_notify.
    notify.collect(2s);
    const auto pid = static_cast<pid_t>(service.processId());
    const long long ticksBefore = pravolix::bench::cpuTicks(pid);
    const long long linesBefore = loggedLines(folder.path());
    const auto threadsBefore = pravolix::bench::threadGroups(pid);
    const auto measureFrom = Clock::now();
    notify.collect(std::chrono::seconds(seconds));
    const long long ticks = pravolix::bench::cpuTicks(pid) - ticksBefore;
    const auto threads =
        pravolix::bench::threadGroupsSince(threadsBefore, pravolix::bench::threadGroups(pid));
    const double wall = std::chrono::duration<double>(Clock::now() - measureFrom).count();
    const long long readings = loggedLines(folder.path()) - linesBefore;
    const double rssMb = residentKb(pid) / 1024.0;
    const auto stopFrom = Clock::now();
    ::kill(pid, SIGTERM);
    const bool ended = service.waitForFinished(10000);
    const double stopMs =
        ended ? std::chrono::duration<double, std::milli>(Clock::now() - stopFrom).count() : -1;
    const double cpuSeconds = static_cast<double>(ticks) / sysconf(_SC_CLK_TCK);
    printThreads(threads, wall);
    return {readyMs, 100.0 * cpuSeconds / wall,
            readings > 0 ? 1e6 * cpuSeconds / static_cast<double>(readings) : -1, rssMb, stopMs};
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    // "off": the same without the broker, to show what publishing costs.
    const bool publishing = !(argc > 3 && std::string(argv[3]) == "off");
    std::vector<double> ready;
    std::vector<double> cpu;
    std::vector<double> perReading;
    std::vector<double> rss;
    std::vector<double> stop;
    for (int round = 0; round < rounds; ++round) {
        std::printf("round %d, load %s, by thread (scheduler's count):\n", round + 1,
                    loadAverage().c_str());
        const Round figures = runOnce(seconds, publishing);
        std::printf(
            "round %d: READY=1 after %.1f ms, CPU %.2f %% of a core (%.1f us a reading), RSS %.1f "
            "MB, SIGTERM to end %.0f ms\n",
            round + 1, figures.readyMs, figures.cpuPercent, figures.usPerReading, figures.rssMb,
            figures.stopMs);
        std::fflush(stdout);
        ready.push_back(figures.readyMs);
        cpu.push_back(figures.cpuPercent);
        perReading.push_back(figures.usPerReading);
        rss.push_back(figures.rssMb);
        stop.push_back(figures.stopMs);
    }
    std::printf("pravolixd, 8 monitors at Interval 100, MQTT %s, median of %d x %d s:\n",
                publishing ? "on" : "off", rounds, seconds);
    std::printf("  start to READY=1  %7.1f ms   (target <= 100 ms)\n", median(ready));
    std::printf("  CPU               %7.2f %%    (target <= 1 %% of a core)\n", median(cpu));
    std::printf("  CPU per reading   %7.1f us\n", median(perReading));
    std::printf("  resident memory   %7.1f MB   (target <= 25 MB)\n", median(rss));
    std::printf("  SIGTERM to end    %7.0f ms   (target <= 2000 ms)\n", median(stop));
    return 0;
}
