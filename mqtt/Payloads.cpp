#include "Payloads.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

#include "JsonText.h"

namespace pravolix::mqtt {

namespace {

QString latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// The reading payload's fixed text, the time and the value, with room to spare.
constexpr std::size_t kReadingPayloadRoom = 96;

// The general form, for what the hand-written one does not cover.
std::string readingPayloadThroughQt(const ReadingMessage& reading) {
    // A local time is written with its offset, so readers need not know the station's zone.
    const QDateTime time = reading.time.toOffsetFromUtc(reading.time.offsetFromUtc());
    return compact({{"time", time.toString(Qt::ISODateWithMs)},
                    {"value", reading.value},
                    {"unit", "mmHg"},
                    {"state", QString::fromStdString(reading.state)},
                    {"serial", latin1(reading.serial)}});
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string readingPayload(const ReadingMessage& reading) {
    // Written by hand, once per reading, with the keys in the order the JSON
    // writer sorts them; one allocation for the usual serial and state.
    // The state is read as UTF-8 by the general form, so only an ASCII one is
    // written here.
    if (!isAscii(reading.state)) return readingPayloadThroughQt(reading);
    std::string payload;
    payload.reserve(kReadingPayloadRoom + reading.state.size() + 2 * reading.serial.size());
    payload += R"({"serial":)";
    json::appendLatin1String(payload, reading.serial);
    payload += R"(,"state":)";
    json::appendLatin1String(payload, reading.state);
    payload += R"(,"time":")";
    if (!json::appendIsoTime(payload, reading.time)) return readingPayloadThroughQt(reading);
    payload += R"(","unit":"mmHg","value":)";
    json::appendInteger(payload, reading.value);
    payload += '}';
    return payload;
}

std::uint32_t expireAfterSeconds(std::uint32_t intervalMs) {
    const std::uint64_t threeIntervals = (3ull * intervalMs + 999) / 1000;
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(threeIntervals, 3, UINT32_MAX));
}

std::string discoveryPayload(const StationTopics& topics, std::string_view station,
                             std::string_view serial, std::uint32_t intervalMs) {
    const QString id = QString::fromStdString("pravolix_" + discoveryId(station));
    const QJsonObject device{{"identifiers", QJsonArray{id}},
                             {"name", QStringLiteral("Pravolix ") + latin1(station)},
                             {"manufacturer", "Orvane"},
                             {"model", "Pravolix"},
                             {"serial_number", latin1(serial)}};
    return compact({{"name", "Vacuum"},
                    {"unique_id", id + QStringLiteral("_pressure")},
                    {"object_id", id + QStringLiteral("_pressure")},
                    {"device_class", "pressure"},
                    {"state_class", "measurement"},
                    {"unit_of_measurement", "mmHg"},
                    {"state_topic", QString::fromStdString(topics.reading)},
                    {"value_template", "{{ value_json.value }}"},
                    {"availability_topic", QString::fromStdString(topics.status)},
                    {"payload_available", "online"},
                    {"payload_not_available", "offline"},
                    {"expire_after", static_cast<qint64>(expireAfterSeconds(intervalMs))},
                    {"device", device}});
}

std::string droppedPayload(std::uint64_t count) {
    return compact({{"dropped", static_cast<qint64>(count)}});
}

}  // namespace pravolix::mqtt
