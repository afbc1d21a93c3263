#pragma once

#include <QJsonObject>
#include <string>
#include <vector>

#include "ReadingHistory.h"
#include "StationDays.h"

// The days request's fields and its answer's lines, apart from the other
// lines: a month is millions of readings, so a days line is compact.
namespace pravolix {

// A serial that names log files; raises BadViewerRequest.
std::string fileSerial(std::string serial);
// "first" and "last" of a days request; raises BadViewerRequest.
DaySpan spanFields(const QJsonObject& object);
// A days line's readings and a day line's note; raise BadViewerMessage.
std::vector<ReadingHistory::Entry> decodeDaysEntries(const QJsonObject& object);
DayNote decodeDayNote(const QJsonObject& object);

}  // namespace pravolix
