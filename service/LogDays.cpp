/*
 * Finds a station's daily logs by their file names and reads them a day at a time. cutLogRuns()
 * takes each day through readLogDay() and feeds its entries to one RunCutter, so the days must
 * come in order. The caller's keepReading reaches down into each read, and a stop comes back up as
 * nullopt, which is different from a day or a span without results.
 */
#include "LogDays.h"

#include <QDir>
#include <QFileInfo>
#include <set>
#include <exception>

#include "DataLogFolder.h"
#include "LogFileSource.h"
#include "LogFormat.h"
#include "RunCutter.h"

namespace pravolix::service {

namespace {

std::string pathOf(const LogDaysQuery& query, const QDate& day) {
    return dataLogPath(query.folder, LogFormat::dailyFileName(query.serial, day));
}

}  // namespace

std::optional<StationDays> readLogDay(const LogDaysQuery& query, const QDate& day,
                                      const KeepReading& keepReading) {
    StationDaysQuery read{query.folder, query.serial, {day, day}, query.warningLevel};
    read.until = query.until;
    // Today's log may grow during the read, so its size is fixed first; earlier days are read
    // without this limit.
    if (day >= query.today) {
        try {
            // What the station writes after this moment is left to the next read.
            read.lastDayBytes = wholeLinesSize(pathOf(query, day));
        } catch (const std::exception&) {
            // Missing or unreadable: the read says which.
        }
    }
    return readStationDays(read, [&](std::uint64_t, std::uint64_t) { return keepReading(); });
}

bool anyLogOf(const LogDaysQuery& query, const DaySpan& span) {
    for (QDate day = span.first; day <= span.last; day = day.addDays(1))
        if (QFileInfo::exists(QString::fromStdString(pathOf(query, day)))) return true;
    return false;
}

std::vector<std::string> serialsWithLogs(const std::string& folder, const DaySpan& span) {
    // A name is the serial's between the prefix and a day's ending: "_yymmdd.txt".
    const std::string marker = "SERIALMARK";
    // A sample name gives the lengths around the serial, so the layout stays in LogFormat alone:
    // an ending "_yymmdd.txt" makes `ending` 11.
    const std::string model = LogFormat::dailyFileName(marker, span.first);
    const std::size_t prefix = model.find(marker);
    const std::size_t ending = model.size() - prefix - marker.size();
    const QString dir = folder.empty() ? QStringLiteral(".") : QString::fromStdString(folder);
    std::set<std::string> serials;
    for (const QString& entry : QDir(dir).entryList(QDir::Files)) {
        const std::string name = entry.toStdString();
        // At least one character must be left for the serial; this also keeps the unsigned
        // subtraction below from wrapping.
        if (name.size() <= prefix + ending) continue;
        const std::string serial = name.substr(prefix, name.size() - prefix - ending);
        // The cut above checks no text. Building the name again and comparing it whole proves the
        // prefix, the ending and a date within the span.
        for (QDate day = span.first; day <= span.last; day = day.addDays(1))
            if (LogFormat::dailyFileName(serial, day) == name) {
                serials.insert(serial);
                break;
            }
    }
    return {serials.begin(), serials.end()};
}

std::optional<std::vector<Run>> cutLogRuns(const LogDaysQuery& query, const DaySpan& span,
                                           const KeepReading& keepReading) {
    // One cutter and one running index serve the whole span, so a run that crosses midnight is not
    // split at the change of file.
    RunCutter cutter(query.warningLevel);
    std::vector<Run> runs;
    std::size_t index = 0;
    for (QDate day = span.first; day <= span.last; day = day.addDays(1)) {
        const auto read = readLogDay(query, day, keepReading);
        // A stop discards the runs cut so far: the caller gets all of the span or nothing.
        if (!read) return std::nullopt;
        read->history.forEach(0, read->history.size(),
                              [&](std::size_t, const ReadingHistory::Entry& entry) {
                                  if (auto run = cutter.add(index++, entry))
                                      runs.push_back(std::move(*run));
                              });
    }
    if (auto run = cutter.finish()) runs.push_back(std::move(*run));
    return runs;
}

}  // namespace pravolix::service
