#pragma once

#include <QDateTime>
#include <string>

namespace pravolix {

// A time as every line that leaves the program writes it (the broker's
// payloads, the viewers' lines, pravolixctl): milliseconds and the time's
// own offset from UTC, ISO 8601 as Qt writes it, so "Z" at offset 0:
// "2026-12-16T10:14:07.123+01:00", "2026-12-16T09:14:07.123Z".
std::string timeText(const QDateTime& time);

}  // namespace pravolix
