// pravolixd with 8 simulated monitors at Interval 100, publishing to a local
// mosquitto it starts: the time from start to READY=1, the CPU it takes (in %
// of one core) and its resident memory, as medians of ROUNDS runs.
//
//   bench_service [SECONDS [ROUNDS [off]]]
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
#include <thread>
#include <vector>

#include "MosquittoBroker.h"
#include "NotifySocket.h"
#include "TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// User plus system time of `pid`, in clock ticks.
long long cpuTicks(qint64 pid) {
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

long long residentKb(qint64 pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6));
    return 0;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Round {
    double readyMs;
    double cpuPercent;
    double rssMb;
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
            std::to_string(broker.port()) + "\n[Service]\nLogDir=" + folder.path() + "\n");
    QProcess service;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("NOTIFY_SOCKET", QString::fromStdString(notify.path()));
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
    // Past the start and the first readings, then one measured stretch.
    std::this_thread::sleep_for(2s);
    const long long ticksBefore = cpuTicks(service.processId());
    const auto measureFrom = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const long long ticks = cpuTicks(service.processId()) - ticksBefore;
    const double wall = std::chrono::duration<double>(Clock::now() - measureFrom).count();
    const double rssMb = residentKb(service.processId()) / 1024.0;
    ::kill(static_cast<pid_t>(service.processId()), SIGTERM);
    service.waitForFinished(5000);
    return {readyMs, 100.0 * ticks / sysconf(_SC_CLK_TCK) / wall, rssMb};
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
    std::vector<double> rss;
    for (int round = 0; round < rounds; ++round) {
        const Round figures = runOnce(seconds, publishing);
        std::printf("round %d: READY=1 after %.1f ms, CPU %.2f %% of a core, RSS %.1f MB\n",
                    round + 1, figures.readyMs, figures.cpuPercent, figures.rssMb);
        ready.push_back(figures.readyMs);
        cpu.push_back(figures.cpuPercent);
        rss.push_back(figures.rssMb);
    }
    std::printf("pravolixd, 8 monitors at Interval 100, MQTT %s, median of %d x %d s:\n",
                publishing ? "on" : "off", rounds, seconds);
    std::printf("  start to READY=1  %7.1f ms   (target <= 100 ms)\n", median(ready));
    std::printf("  CPU               %7.2f %%    (target <= 1 %% of a core)\n", median(cpu));
    std::printf("  resident memory   %7.1f MB   (target <= 25 MB)\n", median(rss));
    return 0;
}
