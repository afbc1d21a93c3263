/*
 * Makes the lines pravolixctl prints, without the newline, which LineOutput::write adds. A
 * history's entry first becomes a ViewedReading, so it is put into words or JSON by the same
 * functions as a live reading.
 */
#include "CtlLines.h"

#include <cmath>

#include "RunText.h"
#include "TimeText.h"

namespace pravolix::ctl {

std::string stationLine(const StationView& station) {
    return station.serial + " " + station.summary;
}

std::string readingLine(const ViewedReading& reading) {
    return timeText(reading.reading.time) + " " + reading.serial + " " +
           std::to_string(reading.reading.value) + " " + readingStateName(reading.reading.state);
}

ViewedReading viewedReading(const std::string& serial, const ReadingHistory::Entry& entry) {
    TakenReading reading;
    // An entry's position is its time in milliseconds since the epoch, shown here as local time.
    reading.time = QDateTime::fromMSecsSinceEpoch(entry.position);
    reading.value = entry.value;
    reading.text = std::to_string(entry.value);
    reading.state = entry.state;
    return {serial, reading};
}

std::string readingJson(const std::string& serial, const ReadingHistory::Entry& entry) {
    QByteArray line = encodeReading(viewedReading(serial, entry));
    // Taking off the closing brace and the newline leaves the object open for one more key; the
    // next line closes it again.
    line.chop(2);  // "}\n"
    line += entry.gapBefore ? ",\"gap_before\":true}" : ",\"gap_before\":false}";
    return line.toStdString();
}

std::optional<std::string> dayNoteLine(const std::string& serial, const DayNote& note) {
    const std::string day = serial + " " + note.day.toString(Qt::ISODate).toStdString() + ": ";
    if (note.missing) return day + "no log, a gap";
    if (!note.problem.empty()) return day + "not read: " + note.problem;
    if (note.skippedLines == 0) return std::nullopt;
    std::string line = day + std::to_string(note.skippedLines) +
                       (note.skippedLines == 1 ? " line skipped" : " lines skipped");
    if (note.cutLine > 0) line += ", line " + std::to_string(note.cutLine) + " cut short";
    return line;
}

std::string runLine(const ViewedRun& run) {
    const QString toLevel =
        run.toWarningLevelSeconds
            ? QStringLiteral("WLevel after ") +
                  runDurationText(std::llround(*run.toWarningLevelSeconds * 1000.0))
            : QStringLiteral("WLevel not reached");
    // The first arg call fills %1 to %3 at once, the next two each the lowest place left, so their
    // order matters.
    return QStringLiteral("%1 %2 %3, lowest %4 mm Hg, %5")
        .arg(runStartText(run.start.toMSecsSinceEpoch()), QString::fromStdString(run.serial),
             toLevel)
        .arg(run.lowest)
        .arg(QString::fromStdString(run.verdict))
        .toStdString();
}

}  // namespace pravolix::ctl
