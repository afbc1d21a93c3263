#pragma once

#include <QDateTime>
#include <QString>

#include "ReadingHistory.h"

namespace pravolix {

// A saved picture's title: the monitor's serial number, the date and time
// span of the readings, and where they come from ("live" or a log's name).
QString trendTitle(const QString& serial, const ReadingHistory& history, const QString& source);

// PRAVOLIX_<serial>_<yymmdd_hhnnss>.<suffix>, stamped like a data log with
// the time `at`, the serial as the logs' names hold it (`LogFormat`).
QString pictureFileName(const QString& serial, const QDateTime& at, const QString& suffix);

}  // namespace pravolix
