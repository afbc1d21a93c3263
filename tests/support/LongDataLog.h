#pragma once

#include <QDateTime>
#include <cstddef>
#include <string>

namespace pravolix::test {

// Writes a long data log at `path` through the program's own writer
// (LogFormat, DataLogFile), a few seconds for 200 MB: `readings` readings
// `stepSeconds` apart from `start`, each week's batch pumped down from the
// air and then held, with noise. Raises as DataLogFile does.
void writeLongDataLog(const std::string& path, std::size_t readings, int stepSeconds = 1,
                      const QDateTime& start = QDateTime(QDate(2024, 1, 31), QTime(14, 25, 1)));

// The name the program gives a log started at `start`.
std::string longDataLogName(const QDateTime& start = QDateTime(QDate(2024, 1, 31),
                                                               QTime(14, 25, 1)));

}  // namespace pravolix::test
