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

std::string runLine(const ViewedRun& run) {
    const QString toLevel =
        run.toWarningLevelSeconds
            ? QStringLiteral("WLevel after ") +
                  runDurationText(std::llround(*run.toWarningLevelSeconds * 1000.0))
            : QStringLiteral("WLevel not reached");
    return QStringLiteral("%1 %2 %3, lowest %4 mm Hg, %5")
        .arg(runStartText(run.start.toMSecsSinceEpoch()), QString::fromStdString(run.serial),
             toLevel)
        .arg(run.lowest)
        .arg(QString::fromStdString(run.verdict))
        .toStdString();
}

}  // namespace pravolix::ctl
