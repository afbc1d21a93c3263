#pragma once

#include <QDateTime>
#include <cstddef>
#include <cstdint>
#include <string>

namespace pravolix::test {

// Writes a long data log at `path` through the program's own writer
// (LogFormat, DataLogFile), a few seconds for 200 MB: `readings` readings
// `stepSeconds` apart from `start`, each week's batch pumped down from the
// air and then held, with noise. Raises as DataLogFile does.
void writeLongDataLog(const std::string& path, std::size_t readings, int stepSeconds = 1,
                      const QDateTime& start = QDateTime(QDate(2024, 1, 31), QTime(14, 25, 1)));

// The service's daily logs of `serial` in `folder`, through the same writer:
// a reading every `stepMs` from `from` up to, not including, `until` (ms
// since the epoch), each in the file of its local day. Returns the bytes written.
std::size_t writeDailyLogs(const std::string& folder, const std::string& serial, std::int64_t from,
                           std::int64_t until, std::int64_t stepMs);

// What a short day's log holds besides its records.
struct DayFlaws {
    bool foreignLine = false;  // a line no record, after the 77th record
    bool cutRecord = false;    // half a record at its end, as a power cut leaves it
};

// One service daily log of `serial` for `day` in `folder`: a reading each
// second from 08:00 for `minutes`, falling from 760 mm Hg, with `flaws`.
void writeShortDay(const std::string& folder, const std::string& serial, const QDate& day,
                   int minutes, DayFlaws flaws = {});

// The name the program gives a log started at `start`.
std::string longDataLogName(const QDateTime& start = QDateTime(QDate(2024, 1, 31),
                                                               QTime(14, 25, 1)));

}  // namespace pravolix::test
