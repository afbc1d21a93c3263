/*
 * Checks the fields of a days request, and writes and reads the lines that answer it. The encoders
 * and decoders here mirror each other, so a change to a key, a state letter or the step format
 * must be made on both sides. A days line holds three parallel lists, with times as differences
 * from the reading before, while a day line carries one day's note. Bad requests and bad answers
 * raise different exceptions, BadViewerRequest and BadViewerMessage.
 */
#include "DaysLines.h"

#include <QJsonArray>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "JsonFields.h"
#include "ViewerMessages.h"

namespace pravolix {

using namespace json;

namespace {

// A days line's state letters; upper case marks a gap before the reading.
constexpr std::array<std::pair<ReadingState, char>, 4> kStateLetters{{
    {ReadingState::InitialDelay, 'i'},
    {ReadingState::VacuumOk, 'o'},
    {ReadingState::VacuumWarning, 'w'},
    {ReadingState::MonitorError, 'e'},
}};

}  // namespace

// Letters, digits, '-' and '_' only, so no request reaches outside the log folder.
std::string fileSerial(std::string serial) {
    // Dots and slashes fail this test, so "../x" is refused. The spelled-out ranges do not depend
    // on the locale, as std::isalnum does.
    const bool plain = !serial.empty() && serial.size() <= kMaxSerialBytes &&
                       std::all_of(serial.begin(), serial.end(), [](char c) {
                           return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                                  (c >= 'a' && c <= 'z') || c == '-' || c == '_';
                       });
    if (!plain)
        throw BadViewerRequest("a serial is 1 to " + std::to_string(kMaxSerialBytes) +
                               " letters, digits, '-' or '_'");
    return serial;
}

namespace {

QDate dateField(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    const QDate date = QDate::fromString(value.toString(), Qt::ISODate);
    // Qt's ISO parser also takes a date followed by more text, such as a time; the length of 10
    // refuses that. A value that is no string reads as empty text and fails too.
    if (!value.isString() || !date.isValid() || value.toString().size() != 10)
        throw BadViewerRequest(std::string("\"") + key + "\" must be a date, YYYY-MM-DD");
    return date;
}

}  // namespace

DaySpan spanFields(const QJsonObject& object) {
    const DaySpan span{dateField(object, "first"), dateField(object, "last")};
    if (span.last < span.first) throw BadViewerRequest("\"last\" comes before \"first\"");
    // daysTo leaves out one end: the same first and last day gives 0 but is one day. So a
    // difference of kMaxRunDays would already be one day too many.
    if (span.first.daysTo(span.last) >= kMaxRunDays)
        throw BadViewerRequest("a span of days holds at most " + std::to_string(kMaxRunDays) +
                               " days");
    return span;
}

namespace {

char stateLetter(ReadingState state, bool gapBefore) {
    // Upper case carries the gap flag in the same single character: a warning is 'w', or 'W' after
    // a gap.
    for (const auto& [known, letter] : kStateLetters)
        if (known == state) return gapBefore ? static_cast<char>(letter - 'a' + 'A') : letter;
    return 'o';
}

}  // namespace

// Rebuilds the readings from the running sum of the steps: "at" 1000 with steps 0, 500, 250 gives
// positions 1000, 1500 and 1750. The line is taken whole or not at all, since a bad element throws
// before anything is returned.
std::vector<ReadingHistory::Entry> decodeDaysEntries(const QJsonObject& object) {
    const QJsonValue at = object.value("at");
    const QJsonArray steps = object.value("steps").toArray();
    const QJsonArray values = object.value("values").toArray();
    const QByteArray states = object.value("states").toString().toLatin1();
    if (!at.isDouble() || !object.value("steps").isArray() || !object.value("values").isArray() ||
        !object.value("states").isString())
        throw BadViewerMessage("a days line needs \"at\", \"steps\", \"values\" and \"states\"");
    // Equal lengths are checked first because the loop uses one index for all three lists. The
    // limit on readings bounds what one line can make this allocate.
    if (steps.size() != values.size() || steps.size() != states.size() ||
        steps.size() > static_cast<qsizetype>(kDaysReadingsPerLine))
        throw BadViewerMessage("a days line's steps, values and states must be as many");
    // A moment a double holds exactly: within 2^53 ms, about 285,000 years.
    const double atMs = at.toDouble();
    // Checked before the cast below, which would silently drop a fraction.
    if (std::trunc(atMs) != atMs || std::fabs(atMs) > 9007199254740992.0)
        throw BadViewerMessage("\"at\" must be a whole number of ms since the epoch");
    std::int64_t position = static_cast<std::int64_t>(atMs);
    std::vector<ReadingHistory::Entry> entries;
    entries.reserve(static_cast<std::size_t>(steps.size()));
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const int step = integerValue<BadViewerMessage>(steps[i], "steps");
        // A step of 0 is fine: the encoder writes it for the first reading of a line.
        if (step < 0) throw BadViewerMessage("a days line's steps never go back");
        position += step;
        ReadingHistory::Entry entry;
        entry.position = position;
        const int value = integerValue<BadViewerMessage>(values[i], "values");
        // Checked as int first, since narrowing to 16 bits would turn 40000 into a wrong reading.
        if (value < INT16_MIN || value > INT16_MAX)
            throw BadViewerMessage("a days line's value is out of range");
        entry.value = static_cast<std::int16_t>(value);
        const char letter = states[i];
        // Matches either case of a letter, so both 'w' and 'W' find the warning state; the case
        // itself is read below as the gap flag.
        const auto found = std::find_if(kStateLetters.begin(), kStateLetters.end(), [&](auto pair) {
            return pair.second == letter || pair.second - 'a' + 'A' == letter;
        });
        if (found == kStateLetters.end())
            throw BadViewerMessage("a days line's state must be one of i, o, w, e");
        entry.state = found->first;
        entry.gapBefore = letter >= 'A' && letter <= 'Z';
        entries.push_back(entry);
    }
    return entries;
}

// Each field is required: a missing or mistyped one raises BadViewerMessage and does not fall back
// to a default.
DayNote decodeDayNote(const QJsonObject& object) {
    DayNote note;
    note.day = QDate::fromString(object.value("day").toString(), Qt::ISODate);
    if (!note.day.isValid()) throw BadViewerMessage("\"day\" must be a date, YYYY-MM-DD");
    note.missing = boolField<BadViewerMessage>(object, "missing");
    note.skippedLines = integerValue<BadViewerMessage>(object.value("skipped"), "skipped");
    note.cutLine = integerValue<BadViewerMessage>(object.value("cut"), "cut");
    note.problem = stringField<BadViewerMessage>(object, "problem");
    return note;
}

// Writes the readings from first to last as one line. Positions 1000, 1500 and 1750 become "at"
// 1000 and steps 0, 500, 250. The caller must keep the range within kDaysReadingsPerLine, or
// decodeDaysEntries refuses the line.
QByteArray encodeDaysReadings(const std::string& serial, const ReadingHistory& history,
                              std::size_t first, std::size_t last) {
    // Written by hand: a month is millions of readings, and QJsonArray
    // would build a tree of each line first.
    QByteArray steps;
    QByteArray values;
    QByteArray states;
    std::int64_t at = 0;
    std::int64_t previous = 0;
    history.forEach(first, last, [&](std::size_t i, const ReadingHistory::Entry& entry) {
        // The first reading sets both "at" and previous, so its own step comes out as 0. Commas go
        // before each later element, which leaves none trailing.
        if (i == first) {
            at = entry.position;
            previous = at;
        } else {
            steps += ',';
            values += ',';
        }
        steps += QByteArray::number(entry.position - previous);
        values += QByteArray::number(entry.value);
        states += stateLetter(entry.state, entry.gapBefore);
        previous = entry.position;
    });
    // The serial goes through Qt's JSON writer, so it is quoted and escaped properly. The rest
    // needs no escaping: numbers and the state letters.
    QJsonObject head{{"type", "days"}, {"serial", qs(serial)}};
    QByteArray text = QJsonDocument(head).toJson(QJsonDocument::Compact);
    // With the brace gone the lists can be appended to the same object, which is closed again at
    // the end.
    text.chop(1);  // its closing brace
    text += ",\"at\":" + QByteArray::number(static_cast<qint64>(at)) + ",\"steps\":[" + steps +
            "],\"values\":[" + values + "],\"states\":\"" + states + "\"}\n";
    return text;
}

// The keys are the ones decodeDayNote reads, with "skipped" and "cut" as the short names of
// skippedLines and cutLine.
QByteArray encodeDayNote(const std::string& serial, const DayNote& note) {
    return line({{"type", "day"},
                 {"serial", qs(serial)},
                 {"day", note.day.toString(Qt::ISODate)},
                 {"missing", note.missing},
                 {"skipped", note.skippedLines},
                 {"cut", note.cutLine},
                 {"problem", qs(note.problem)}});
}

// ServiceDays finishes only on this line, and only when the serial is the one it asked for, so it
// has to come after the days' other lines.
QByteArray encodeDaysEnd(const std::string& serial) {
    return line({{"type", "days-end"}, {"serial", qs(serial)}});
}

}  // namespace pravolix
