#pragma once

#include <QDateTime>
#include <string>
#include <string_view>

namespace pravolix::mqtt::json {

// Pieces of JSON written straight into a caller's buffer, byte for byte as
// Qt's compact JSON writer writes them, for the payload that goes out with
// every reading without a detour through QJsonObject and QString.

// A single-byte text as a quoted JSON string: each byte a Latin-1 character,
// written as UTF-8; '"', '\' and control characters escaped.
void appendLatin1String(std::string& out, std::string_view text);

// A whole number as the JSON writer writes a number that holds one.
void appendInteger(std::string& out, int value);

// The time, unquoted, at its own offset from UTC, as
// QDateTime::toString(Qt::ISODateWithMs) writes it for that offset:
// "2026-12-16T10:14:07.123+01:00", or "...Z" at offset 0. False, with nothing
// appended, for a time that text cannot hold (invalid, outside the years 1
// to 9999, or an offset of 100 hours or more).
bool appendIsoTime(std::string& out, const QDateTime& time);

}  // namespace pravolix::mqtt::json
