/*
 * Turns viewer requests and the service's messages into lines of JSON and back. The encode
 * functions build a QJsonObject and hand it to line(); the decoders parse the text, check the
 * fields and fill a plain struct, or throw at the first thing they cannot take. decodeRequest
 * throws BadViewerRequest and decodeServiceMessage BadViewerMessage, so the helpers both sides
 * need take the exception type as a template parameter. decodeServiceMessage picks a branch by
 * "type" and leaves the nested parts to decodeStation, decodeReading, decodeRun and the like.
 * Nothing is kept between calls, so an encoder and its decoder must change together.
 */
#include "ViewerMessages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <limits>
#include <utility>

#include "DaysLines.h"
#include "JsonFields.h"
#include "TimeText.h"

namespace pravolix {

using namespace json;

namespace {

// Read both ways: opValue goes from name to op, opName from op to name. A new op needs its row
// here and the array size raised, or opValue refuses its name and opName writes it as "status".
constexpr std::array<std::pair<ViewerRequest::Op, const char*>, 7> kOps{{
    {ViewerRequest::Op::Status, "status"},
    {ViewerRequest::Op::Watch, "watch"},
    {ViewerRequest::Op::History, "history"},
    {ViewerRequest::Op::Stop, "stop"},
    {ViewerRequest::Op::Start, "start"},
    {ViewerRequest::Op::Runs, "runs"},
    {ViewerRequest::Op::Days, "days"},
}};

// Qt parses a text ending in "Z" or "+02:00" as UTC or a fixed offset, and one with neither as
// LocalTime, which is how a missing offset is noticed.
template <typename Error>
QDateTime timeValue(const QJsonValue& value) {
    const QString text = value.toString();
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    // Without its offset a time means a different moment on every machine.
    if (!value.isString() || !time.isValid() || time.timeSpec() == Qt::LocalTime)
        throw Error("\"time\" must be an ISO 8601 time with its offset");
    return time;
}

// A value that is no string and a name readingStateFromName does not know end in the same throw.
// The names in the text are written out by hand, so a new state must be added there too.
template <typename Error>
ReadingState stateValue(const QJsonValue& value) {
    if (value.isString())
        if (const auto state = readingStateFromName(value.toString().toStdString())) return *state;
    throw Error("\"state\" must be one of initial-delay, ok, warning, error");
}

// Used for a viewer's request and for the service's "done" line, hence the Error parameter. A
// missing "op" is an undefined value, no string, and is refused by the first check.
template <typename Error>
ViewerRequest::Op opValue(const QJsonValue& value) {
    if (!value.isString()) throw Error("\"op\" must be a string");
    for (const auto& [op, name] : kOps)
        if (value.toString() == QLatin1String(name)) return op;
    // The unknown name is cut to 64 characters, so a long one cannot swell the error text.
    throw Error("unknown op \"" + value.toString().left(64).toStdString() + "\"");
}

// The last return is reached only for an op without a row in kOps.
const char* opName(ViewerRequest::Op wanted) {
    for (const auto& [op, name] : kOps)
        if (op == wanted) return name;
    return "status";
}

// decodeTaken reads these same four keys. timeValue refuses a time without its offset, so what
// timeText writes must carry one.
QJsonObject encodeTaken(const TakenReading& reading) {
    return {{"time", qs(timeText(reading.time))},
            {"value", reading.value},
            {"text", qs(reading.text)},
            {"state", qs(readingStateName(reading.state))}};
}

// Looks only at its own four keys, so decodeReading can pass a whole reading line, with "type" and
// "serial" still in it.
TakenReading decodeTaken(const QJsonObject& object) {
    TakenReading reading;
    reading.time = timeValue<BadViewerMessage>(object.value("time"));
    reading.value = integerValue<BadViewerMessage>(object.value("value"), "value");
    reading.text = stringField<BadViewerMessage>(object, "text");
    reading.state = stateValue<BadViewerMessage>(object.value("state"));
    return reading;
}

// Reads the triples encodeHistory writes. One bad entry throws and the whole line is lost; an
// empty list is fine and gives no readings.
std::vector<TakenReading> decodeHistoryReadings(const QJsonValue& value) {
    if (!value.isArray()) throw BadViewerMessage("\"readings\" must be a list");
    std::vector<TakenReading> readings;
    for (const QJsonValue& entry : value.toArray()) {
        const QJsonArray triple = entry.toArray();
        // toArray() turns anything that is no array into an empty one, so the size must be right
        // before triple[0] to triple[2] are read.
        if (!entry.isArray() || triple.size() != 3)
            throw BadViewerMessage("a history reading must be [time, value, state]");
        TakenReading reading;
        reading.time = timeValue<BadViewerMessage>(triple[0]);
        reading.value = integerValue<BadViewerMessage>(triple[1], "value");
        // The triple does not carry the reading's text, so it is made again from the number: 400
        // gives "400".
        reading.text = std::to_string(reading.value);
        reading.state = stateValue<BadViewerMessage>(triple[2]);
        readings.push_back(std::move(reading));
    }
    return readings;
}


// Only a missing key means the default of 1, today alone; an explicit null goes on to
// integerValue. With kMaxRunDays at 366, both 1 and 366 are taken, 0 and 367 refused.
int daysField(const QJsonObject& object) {
    const QJsonValue value = object.value("days");
    if (value.isUndefined()) return 1;
    const int days = integerValue<BadViewerRequest>(value, "days");
    if (days < 1 || days > kMaxRunDays)
        throw BadViewerRequest("\"days\" must be from 1 to " + std::to_string(kMaxRunDays));
    return days;
}

ViewedRun decodeRun(const QJsonValue& value) {
    if (!value.isObject()) throw BadViewerMessage("\"run\" must be an object");
    const QJsonObject object = value.toObject();
    ViewedRun run;
    run.serial = serialField<BadViewerMessage>(object, "serial");
    run.start = timeValue<BadViewerMessage>(object.value("start"));
    run.lowest = integerValue<BadViewerMessage>(object.value("lowest"), "lowest");
    // Null means there is no such time and leaves the optional empty. A missing key is undefined,
    // not null, and is refused.
    const QJsonValue toLevel = object.value("time_to_warning_level_s");
    if (toLevel.isDouble())
        run.toWarningLevelSeconds = toLevel.toDouble();
    else if (!toLevel.isNull())
        throw BadViewerMessage("\"time_to_warning_level_s\" must be a number or null");
    // A verdict that is no object becomes an empty one here, so stringField then finds no "text"
    // in it.
    run.verdict = stringField<BadViewerMessage>(object.value("verdict").toObject(), "text");
    // Keeps the whole object, also the keys not copied into fields above. It is written anew from
    // the parsed form, so spacing and key order may differ from the line received.
    run.json = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return run;
}

}  // namespace

// encodeStation writes this state and decodeStation works it out again to compare, so both ends
// must follow the same rule.
StationState viewedState(const StationView& station) {
    return stationState(true, station.link, station.requests);
}

// Writes just the fields the op uses. An empty serials list is still sent as [], which
// decodeRequest reads as every station.
QByteArray encodeRequest(const ViewerRequest& request) {
    QJsonObject object{{"op", opName(request.op)}};
    if (request.op == ViewerRequest::Op::Watch || request.op == ViewerRequest::Op::Runs) {
        QJsonArray serials;
        for (const std::string& serial : request.serials) serials.append(qs(serial));
        object["serials"] = serials;
        if (request.op == ViewerRequest::Op::Runs) object["days"] = request.days;
    } else if (request.op == ViewerRequest::Op::Days) {
        object["serial"] = qs(request.serial);
        object["first"] = request.span.first.toString(Qt::ISODate);
        object["last"] = request.span.last.toString(Qt::ISODate);
    } else if (request.op != ViewerRequest::Op::Status) {
        object["serial"] = qs(request.serial);
    }
    return line(object);
}

// Keys the op does not use are ignored, and their fields in the request keep their defaults.
ViewerRequest decodeRequest(const QByteArray& text) {
    const QJsonObject object = parseObject<BadViewerRequest>(text);
    ViewerRequest request;
    request.op = opValue<BadViewerRequest>(object.value("op"));
    switch (request.op) {
        case ViewerRequest::Op::Status:
            break;
        case ViewerRequest::Op::Watch:
        case ViewerRequest::Op::Runs: {
            const QJsonValue serials = object.value("serials");
            // Must come before the next line: a runs request without serials leaves the case
            // there, and its days would stay at 1 whatever was asked.
            if (request.op == ViewerRequest::Op::Runs) request.days = daysField(object);
            // Missing, null and [] all leave the list empty, which stands for every station.
            if (serials.isUndefined() || serials.isNull()) break;
            if (!serials.isArray()) throw BadViewerRequest("\"serials\" must be a list of serials");
            for (const QJsonValue& serial : serials.toArray()) {
                if (!serial.isString() || serial.toString().isEmpty())
                    throw BadViewerRequest("\"serials\" must be a list of serials");
                request.serials.push_back(serial.toString().toStdString());
                // Runs are read from the logs, named by the serial.
                if (request.op == ViewerRequest::Op::Runs)
                    fileSerial(request.serials.back());
            }
            break;
        }
        case ViewerRequest::Op::Days:
            request.serial = fileSerial(serialField<BadViewerRequest>(object, "serial"));
            request.span = spanFields(object);
            break;
        case ViewerRequest::Op::History:
        case ViewerRequest::Op::Stop:
        case ViewerRequest::Op::Start:
            request.serial = serialField<BadViewerRequest>(object, "serial");
            break;
    }
    return request;
}

// A station that is gone is sent as its serial and the flag alone. Otherwise "last" is always
// written, as null when there is no reading, because decodeStation refuses a line without it.
QJsonObject encodeStation(const StationView& station) {
    if (station.gone) return {{"serial", qs(station.serial)}, {"gone", true}};
    return {{"serial", qs(station.serial)},
            {"state", qs(stationStateName(viewedState(station)))},
            {"link", qs(linkStateName(station.link))},
            {"requests", station.requests},
            {"log", qs(station.log)},
            {"summary", qs(station.summary)},
            {"last", station.last ? QJsonValue(encodeTaken(*station.last)) : QJsonValue()}};
}

StationView decodeStation(const QJsonObject& object) {
    StationView station;
    station.serial = serialField<BadViewerMessage>(object, "serial");
    // Only a real true counts as gone. The return comes before the other fields are read, since
    // encodeStation does not send them then.
    if (object.value("gone").toBool(false)) {
        station.gone = true;
        return station;
    }
    const auto link = linkStateFromName(stringField<BadViewerMessage>(object, "link"));
    if (!link) throw BadViewerMessage("\"link\" must be one of answering, no-reply, lost");
    station.link = *link;
    station.requests = boolField<BadViewerMessage>(object, "requests");
    station.log = stringField<BadViewerMessage>(object, "log");
    station.summary = stringField<BadViewerMessage>(object, "summary");
    const QJsonValue last = object.value("last");
    if (last.isObject())
        station.last = decodeTaken(last.toObject());
    else if (!last.isNull())
        throw BadViewerMessage("\"last\" must be a reading or null");
    // The state is not stored but checked against the one that follows from link and requests, so
    // both must be decoded before this.
    if (stringField<BadViewerMessage>(object, "state") != stationStateName(viewedState(station)))
        throw BadViewerMessage("\"state\" must be the station's state by its link and requests");
    return station;
}

// Type and serial stand beside the reading's own keys, not around them.
QByteArray encodeReading(const ViewedReading& reading) {
    QJsonObject object = encodeTaken(reading.reading);
    object["type"] = "reading";
    object["serial"] = qs(reading.serial);
    return line(object);
}

// Parses the line itself, so it can be called without decodeServiceMessage; that is why it checks
// the type again.
ViewedReading decodeReading(const QByteArray& text) {
    const QJsonObject object = parseObject<BadViewerMessage>(text);
    if (object.value("type") != QLatin1String("reading"))
        throw BadViewerMessage("not a reading line");
    return {serialField<BadViewerMessage>(object, "serial"), decodeTaken(object)};
}

QByteArray encodeHello(const std::string& version, const std::string& user) {
    return line({{"type", "hello"}, {"version", qs(version)}, {"user", qs(user)}});
}

QByteArray encodeRefusal() { return line({{"type", "refused"}, {"message", kRefusalText}}); }

QByteArray encodeBusy(std::size_t viewers, const std::string& message) {
    // QJsonValue has no constructor for std::size_t, so the count goes in as qint64.
    return line({{"type", "busy"}, {"viewers", static_cast<qint64>(viewers)}, {"message", qs(message)}});
}

QByteArray encodeError(const std::string& message) {
    return line({{"type", "error"}, {"message", qs(message)}});
}

QByteArray encodeStatus(const std::vector<StationView>& stations) {
    QJsonArray list;
    for (const StationView& station : stations) list.append(encodeStation(station));
    return line({{"type", "status"}, {"stations", list}});
}

QByteArray encodeStationLine(const StationView& station) {
    QJsonObject object = encodeStation(station);
    object["type"] = "station";
    return line(object);
}

// Puts all the given readings in one line, in their order; keeping to kHistoryReadingsPerLine is
// up to the caller. The order within a triple is what decodeHistoryReadings counts on.
QByteArray encodeHistory(const std::string& serial, const std::vector<TakenReading>& readings) {
    QJsonArray list;
    for (const TakenReading& reading : readings)
        list.append(QJsonArray{qs(timeText(reading.time)), reading.value,
                               qs(readingStateName(reading.state))});
    return line({{"type", "history"}, {"serial", qs(serial)}, {"readings", list}});
}

QByteArray encodeHistoryEnd(const std::string& serial) {
    return line({{"type", "history-end"}, {"serial", qs(serial)}});
}

// Repeats the op and serial, so a viewer can tell which request was carried out.
QByteArray encodeDone(ViewerRequest::Op op, const std::string& serial) {
    return line({{"type", "done"}, {"op", opName(op)}, {"serial", qs(serial)}});
}

QByteArray encodeRun(const std::string& serial, const JudgedRun& run) {
    const QJsonObject object =
        QJsonDocument::fromJson(QByteArray::fromStdString(runPayload(serial, run))).object();
    return line({{"type", "run"}, {"run", object}});
}

// Names no serial, as history-end does, because a runs answer may cover several stations.
QByteArray encodeRunsEnd() { return line({{"type", "runs-end"}}); }


// Sets only the fields that belong to the type; the others keep their defaults, so look at
// message.type first. A missing "type" reads as an empty string and ends in the unknown type
// error.
ServiceMessage decodeServiceMessage(const QByteArray& text) {
    const QJsonObject object = parseObject<BadViewerMessage>(text);
    const QString type = object.value("type").toString();
    ServiceMessage message;
    if (type == "hello") {
        message.type = ServiceMessage::Type::Hello;
        message.version = stringField<BadViewerMessage>(object, "version");
        message.user = stringField<BadViewerMessage>(object, "user");
    } else if (type == "refused" || type == "error") {
        message.type =
            type == "refused" ? ServiceMessage::Type::Refused : ServiceMessage::Type::Error;
        message.message = stringField<BadViewerMessage>(object, "message");
    } else if (type == "busy") {
        message.type = ServiceMessage::Type::Busy;
        message.message = stringField<BadViewerMessage>(object, "message");
        const QJsonValue viewers = object.value("viewers");
        // JSON numbers arrive as doubles, so the range and wholeness are checked before the cast:
        // 3 passes, while -1, 2.5 and 2e9 are refused.
        if (!viewers.isDouble() || viewers.toDouble() < 0 || viewers.toDouble() > 1e9 ||
            viewers.toDouble() != std::floor(viewers.toDouble()))
            throw BadViewerMessage("\"viewers\" must be a count");
        message.viewers = static_cast<std::size_t>(viewers.toDouble());
    } else if (type == "status") {
        message.type = ServiceMessage::Type::Status;
        const QJsonValue stations = object.value("stations");
        if (!stations.isArray()) throw BadViewerMessage("\"stations\" must be a list");
        for (const QJsonValue& station : stations.toArray()) {
            // Without this check toObject() would turn a wrong entry into an empty object, and the
            // error would speak of its fields instead.
            if (!station.isObject()) throw BadViewerMessage("a station must be an object");
            message.stations.push_back(decodeStation(station.toObject()));
        }
    } else if (type == "reading") {
        message.type = ServiceMessage::Type::Reading;
        // Takes the raw text, not the object, so a reading line is parsed twice.
        message.reading = decodeReading(text);
    } else if (type == "station") {
        message.type = ServiceMessage::Type::Station;
        message.station = decodeStation(object);
    } else if (type == "history") {
        message.type = ServiceMessage::Type::History;
        message.serial = serialField<BadViewerMessage>(object, "serial");
        message.readings = decodeHistoryReadings(object.value("readings"));
    } else if (type == "history-end") {
        message.type = ServiceMessage::Type::HistoryEnd;
        message.serial = serialField<BadViewerMessage>(object, "serial");
    } else if (type == "done") {
        message.type = ServiceMessage::Type::Done;
        message.op = opValue<BadViewerMessage>(object.value("op"));
        message.serial = serialField<BadViewerMessage>(object, "serial");
    } else if (type == "run") {
        message.type = ServiceMessage::Type::Run;
        message.run = decodeRun(object.value("run"));
    } else if (type == "runs-end") {
        message.type = ServiceMessage::Type::RunsEnd;
    } else if (type == "days" || type == "day" || type == "days-end") {
        // The three kinds of line in a days answer all name their station, so the serial is read
        // once for them.
        message.serial = serialField<BadViewerMessage>(object, "serial");
        if (type == "days") {
            message.type = ServiceMessage::Type::Days;
            message.entries = decodeDaysEntries(object);
        } else if (type == "day") {
            message.type = ServiceMessage::Type::Day;
            message.day = decodeDayNote(object);
        } else {
            message.type = ServiceMessage::Type::DaysEnd;
        }
    } else {
        throw BadViewerMessage("unknown type \"" + type.left(64).toStdString() + "\"");
    }
    return message;
}

}  // namespace pravolix
