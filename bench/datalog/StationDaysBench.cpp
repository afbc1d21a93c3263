// The history read against `cat`, in one run: a month of one station at
// Interval 1000 (30 daily logs, 2.6 million readings) and at Interval 100
// (26 million readings, about 650 MB) read by `readStationDays`, and a
// single 200 MB log (8 million readings) read as the Trend opens one
// (`loadDataLogFile`). The logs are written by the program's own writer
// into a temporary folder, one case at a time, and removed after it. Each
// read is timed from the page cache beside `cat` of the same files into
// /dev/null (medians, ReadFigures.h), with the bytes it holds a reading and
// the target beside each figure.
//
//   bench_station_days [RUNS [CASE,... [FOLDER]]]    CASE: month1000, month100, log200
//
// Given a FOLDER, the logs are written into it, one folder a case, and kept
// for the next run, which reads them again (to compare two builds).
#include <sys/statvfs.h>

#include <QDateTime>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>
#include <functional>
#include <string>

#include "LogFormat.h"
#include "LogLoader.h"
#include "LongDataLog.h"
#include "ReadFigures.h"
#include "StationDays.h"
#include "TempDir.h"

namespace {

using pravolix::bench::ReadFigures;
using pravolix::bench::ReadOutcome;

const std::string kSerial = "PV000001";
constexpr std::uint16_t kWarningLevel = 100;
// A record of the service's logs, date, time and a three-digit reading: 25 bytes.
constexpr double kRecordBytes = 25;

struct Targets {
    double seconds = 0;
    // 0 where none is set.
    double bytesPerReading = 0;
    double megabytesPerSecond = 0;
};

// Logs to read: written into `folder`, then read.
struct Case {
    const char* name;
    const char* title;
    std::size_t readings;
    Targets targets;
    std::function<void(const std::string& folder)> write;
    // What cat is given: a shell pattern.
    std::function<std::string(const std::string& folder)> files;
    std::function<ReadOutcome(const std::string& folder)> read;
};

double megabytesFree(const std::string& folder) {
    struct statvfs found {};
    if (::statvfs(folder.c_str(), &found) != 0) return -1;
    return static_cast<double>(found.f_bavail) * static_cast<double>(found.f_frsize) / 1e6;
}

// The month up to yesterday's end, local days.
Case month(const char* name, const char* title, std::int64_t stepMs, Targets targets) {
    constexpr int kDays = 30;
    const QDate last = QDate::currentDate().addDays(-1);
    const std::int64_t from = QDateTime(last.addDays(1 - kDays), QTime(0, 0)).toMSecsSinceEpoch();
    const std::int64_t until = QDateTime(last.addDays(1), QTime(0, 0)).toMSecsSinceEpoch();
    const auto readings = static_cast<std::size_t>((until - from) / stepMs);
    return {name, title, readings, targets,
            [=](const std::string& folder) {
                pravolix::test::writeDailyLogs(folder, kSerial, from, until, stepMs);
            },
            [](const std::string& folder) {
                return folder + "/" + std::string(pravolix::kLogFilePrefix) + kSerial + "_*.txt";
            },
            [=](const std::string& folder) {
                const pravolix::StationDaysQuery query{
                    folder, kSerial, pravolix::lastDays(last, kDays), kWarningLevel};
                const auto read = pravolix::readStationDays(query);
                return ReadOutcome{read->history.size(), read->history.bytesHeld()};
            }};
}

Case singleLog(Targets targets) {
    constexpr std::size_t kReadings = 8000000;
    const std::string name = pravolix::test::longDataLogName();
    return {"log200", "a single log at one reading a second", kReadings, targets,
            [=](const std::string& folder) {
                pravolix::test::writeLongDataLog(folder + "/" + name, kReadings);
            },
            [=](const std::string& folder) { return folder + "/" + name; },
            [=](const std::string& folder) {
                const auto log = pravolix::loadDataLogFile(
                    QString::fromStdString(folder + "/" + name), kWarningLevel, {});
                return ReadOutcome{log->history.size(), log->history.bytesHeld()};
            }};
}

const char* verdict(bool met) { return met ? "met" : "NOT met"; }

void print(const Case& c, int files, std::uintmax_t bytes, const ReadFigures& f, int runs) {
    const double megabytes = static_cast<double>(bytes) / 1e6;
    const auto readings = static_cast<double>(f.outcome.readings);
    const double readSpeed = megabytes / f.readSeconds;
    std::printf("%s: %s, %d file%s, %.1f MB, %zu readings (medians of %d)\n", c.name, c.title,
                files, files == 1 ? "" : "s", megabytes, f.outcome.readings, runs);
    std::printf("  read    %6.3f s (least %6.3f)  %5.0f MB/s  CPU %.3f s    target <= %.3f s",
                f.readSeconds, f.readLeast, readSpeed, f.readCpu, c.targets.seconds);
    if (c.targets.megabytesPerSecond > 0)
        std::printf(", >= %.0f MB/s", c.targets.megabytesPerSecond);
    std::printf(": %s\n", verdict(f.readSeconds <= c.targets.seconds &&
                                  readSpeed >= c.targets.megabytesPerSecond));
    std::printf("  cat     %6.3f s (least %6.3f)  %5.0f MB/s  CPU %.3f s    read / cat %.1f\n",
                f.catSeconds, f.catLeast, megabytes / f.catSeconds, f.catCpu,
                f.readSeconds / f.catSeconds);
    const double held = static_cast<double>(f.outcome.bytesHeld) / readings;
    const double peak = static_cast<double>(f.peakGrowthKiB) * 1024.0 / readings;
    std::printf("  memory  %.2f bytes a reading held, %.2f of peak resident growth", held, peak);
    if (c.targets.bytesPerReading > 0)
        std::printf("    target <= %.0f: %s", c.targets.bytesPerReading,
                    verdict(peak <= c.targets.bytesPerReading));
    std::printf("\n");
}

// The files of a folder and their bytes.
std::pair<int, std::uintmax_t> filesIn(const std::string& folder) {
    std::pair<int, std::uintmax_t> found{0, 0};
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        ++found.first;
        found.second += file.file_size();
    }
    return found;
}

// Writes, reads and removes one case's logs; false when it could not be
// measured. Given a folder to keep them in, writes them there only once.
bool run(const Case& c, int runs, const std::string& keep) {
    const pravolix::test::TempDir temporary;
    const std::string folder = keep.empty() ? temporary.path() : keep + "/" + c.name;
    std::filesystem::create_directories(folder);
    if (filesIn(folder).first == 0) {
        const double needed = static_cast<double>(c.readings) * kRecordBytes / 1e6 * 1.1;
        const double free = megabytesFree(folder);
        if (free < needed) {
            std::printf("%s: not run, %.0f MB free in %s, it needs %.0f MB\n", c.name, free,
                        folder.c_str(), needed);
            return false;
        }
        c.write(folder);
    }
    const auto [count, bytes] = filesIn(folder);
    ReadFigures figures;
    if (!pravolix::bench::measureRead(c.files(folder), [&] { return c.read(folder); }, runs,
                                      figures))
        return false;
    print(c, count, bytes, figures, runs);
    return figures.outcome.readings > 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    const std::string wanted = argc > 2 ? argv[2] : "month1000,month100,log200";
    const std::string keep = argc > 3 ? argv[3] : "";
    const Case cases[] = {
        month("month1000", "a month of one station at Interval 1000", 1000, {0.3, 0, 0}),
        month("month100", "a month of one station at Interval 100", 100, {1.5, 8, 0}),
        singleLog({0.4, 0, 500}),
    };
    bool all = true;
    for (const Case& c : cases)
        if (("," + wanted + ",").find(std::string(",") + c.name + ",") != std::string::npos)
            all = run(c, runs, keep) && all;
    return all ? 0 : 1;
}
