// Opening a long data log: a 200 MB log of 8 million readings, three months
// at one a second, written by the program's own writer, then read back as
// the Trend does. Prints MB/s of both and the peak resident memory of the
// read.
// Usage: bench_datalog [LOG [READINGS [SECONDS]]]: reuses LOG when it
// exists, else writes it (into a temporary folder when no LOG is given) with
// a reading every SECONDS (default 1).
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>

#include "DataLogReader.h"
#include "LongDataLog.h"

namespace {

using Clock = std::chrono::steady_clock;

long statusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
    return -1;
}

double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct Opened {
    std::size_t readings = 0;
    std::size_t bytesHeld = 0;
};

// What the Trend's worker does with a chosen log, timed.
Opened openLog(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return {};
    const auto log = pravolix::readDataLog(
        [&](char* into, std::size_t room) {
            return static_cast<std::size_t>(std::max<qint64>(0, file.read(into, qint64(room))));
        },
        100);
    return {log->history.size(), log->history.bytesHeld()};
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t readings = argc > 2 ? std::stoull(argv[2]) : 8000000;
    QTemporaryDir dir;
    const QString path =
        argc > 1 ? QString::fromLocal8Bit(argv[1])
                 : dir.filePath(QString::fromStdString(pravolix::test::longDataLogName()));
    if (!QFileInfo::exists(path)) {
        const auto t0 = Clock::now();
        const double cpu0 = cpuSeconds();
        pravolix::test::writeLongDataLog(path.toStdString(), readings,
                                         argc > 3 ? std::stoi(argv[3]) : 1);
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        std::printf("wrote %s in %.2f s (CPU %.2f s), %.0f MB/s\n", qPrintable(path), seconds,
                    cpuSeconds() - cpu0,
                    static_cast<double>(QFileInfo(path).size()) / 1e6 / seconds);
    }
    const double megabytes = static_cast<double>(QFileInfo(path).size()) / 1e6;
    const long before = statusKiB("VmHWM:");
    const double cpu0 = cpuSeconds();
    const auto t0 = Clock::now();
    const Opened opened = openLog(path);
    const auto read = opened.readings;
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = cpuSeconds() - cpu0;
    std::printf("opened a %.1f MB log of %zu readings\n", megabytes, read);
    std::printf("  time                 %.2f s (CPU %.2f s)\n", seconds, cpu);
    std::printf("  speed                %.0f MB/s (%.0f MB/s of CPU)\n", megabytes / seconds,
                megabytes / cpu);
    std::printf("  per line             %.0f ns\n", seconds * 1e9 / static_cast<double>(read));
    std::printf("  peak resident        %.1f MB (%.1f MB before the read)\n",
                static_cast<double>(statusKiB("VmHWM:")) / 1024.0,
                static_cast<double>(before) / 1024.0);
    std::printf("  history holds        %.1f MB (%.2f bytes a reading)\n",
                static_cast<double>(opened.bytesHeld) / 1e6,
                static_cast<double>(opened.bytesHeld) / static_cast<double>(read));
    return read > 0 ? 0 : 1;
}
