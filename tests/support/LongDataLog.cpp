/*
 * Generates data logs for tests: one long log, a series of daily logs, or a single short day with
 * optional flaws. Each starts with a header and takes its records from LogFormat. The long writers
 * gather text in a batch and pass it to DataLogFile whenever it reaches 1 MiB, which bounds
 * memory, while the short day is written in one go.
 */
#include "LongDataLog.h"

#include <cstdint>

#include "DataLogFile.h"
#include "LocalHours.h"
#include "LogFormat.h"
#include "TempDir.h"

namespace pravolix::test {
namespace {

// The value depends on the offset alone, so logs are repeatable. Second 0 gives 100 + 660 + 0 =
// 760, second 3600 gives 100 + 330 + 2 = 432, and after 604800 seconds it starts at 760 again.
int valueAt(std::int64_t second) {
    const auto intoWeek = static_cast<double>(second % (7 * 86400));
    return 100 + static_cast<int>(660.0 / (1.0 + intoWeek / 3600.0)) + static_cast<int>(second % 7);
}

}  // namespace

void writeLongDataLog(const std::string& path, std::size_t readings, int stepSeconds,
                      const QDateTime& start) {
    const LogFormat format;
    LocalHours hours;
    DataLogFile log;
    log.create(path);
    log.write(format.header("1.0.2.7", "PV000001"));
    const std::int64_t startMSecs = start.toMSecsSinceEpoch();
    std::string batch;
    for (std::size_t i = 0; i < readings; ++i) {
        const auto second = static_cast<std::int64_t>(i) * stepSeconds;
        batch += format.record(std::to_string(valueAt(second)),
                               hours.stampOf(startMSecs + second * 1000));
        if (batch.size() >= (1 << 20)) {
            log.write(batch);
            batch.clear();
        }
    }
    log.write(batch);
    log.close();
}

std::size_t writeDailyLogs(const std::string& folder, const std::string& serial, std::int64_t from,
                           std::int64_t until, std::int64_t stepMs) {
    const LogFormat format;
    LocalHours hours;
    DataLogFile log;
    int day = 0;
    std::string batch;
    std::size_t written = 0;
    const auto flush = [&] {
        log.write(batch);
        written += batch.size();
        batch.clear();
    };
    for (std::int64_t at = from; at < until; at += stepMs) {
        const LogStamp stamp = hours.stampOf(at);
        // `day` starts at 0, which no date has, so the first reading opens the first file. If the
        // range is empty, no file is made and 0 is returned.
        if (stamp.day != day) {
            if (log.isOpen()) {
                flush();
                log.close();
            }
            day = stamp.day;
            const QDate date(stamp.year, stamp.month, stamp.day);
            log.create(folder + "/" + LogFormat::dailyFileName(serial, date));
            batch = format.header("1.0.2.7", serial);
        }
        batch += format.record(std::to_string(valueAt((at - from) / 1000)), stamp);
        // A flush here leaves the file open; the header went into the batch first, so it is
        // counted in `written` too.
        if (batch.size() >= (1 << 20)) flush();
    }
    if (log.isOpen()) {
        flush();
        log.close();
    }
    return written;
}

void writeShortDay(const std::string& folder, const std::string& serial, const QDate& day,
                   int minutes, DayFlaws flaws) {
    const LogFormat format;
    std::string text = format.header("1.0.2.7", serial);
    const QDateTime start(day, QTime(8, 0));
    for (int second = 0; second < minutes * 60; ++second) {
        // Seconds 0 to 76 have been written by now, so the line follows 77 records; a log of one
        // minute never gets it.
        if (flaws.foreignLine && second == 77) text += "not a record\r\n";
        text += format.record(std::to_string(760 - second % 700), start.addSecs(second));
    }
    if (flaws.cutRecord) text += "17.12.2026\t08:";
    writeFile(folder + "/" + LogFormat::dailyFileName(serial, day), text);
}

std::string longDataLogName(const QDateTime& start) { return LogFormat::fileName(start); }

}  // namespace pravolix::test
