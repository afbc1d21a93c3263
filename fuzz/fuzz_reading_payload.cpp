#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Payloads.h"

using namespace pravolix::mqtt;

namespace {

// The form the hand-written payload replaced, as the oracle.
std::string throughQt(const ReadingMessage& reading) {
    const QDateTime time = reading.time.toOffsetFromUtc(reading.time.offsetFromUtc());
    const QString serial =
        QString::fromLatin1(reading.serial.data(), static_cast<qsizetype>(reading.serial.size()));
    return QJsonDocument(QJsonObject{{"time", time.toString(Qt::ISODateWithMs)},
                                     {"value", reading.value},
                                     {"unit", "mmHg"},
                                     {"state", QString::fromStdString(reading.state)},
                                     {"serial", serial}})
        .toJson(QJsonDocument::Compact)
        .toStdString();
}

template <typename T>
T take(const std::uint8_t*& data, std::size_t& size) {
    T value{};
    const std::size_t count = size < sizeof(T) ? size : sizeof(T);
    std::memcpy(&value, data, count);
    data += count;
    size -= count;
    return value;
}

}  // namespace

// Any serial and state bytes, value, instant and offset: the payload is the
// same bytes as the general form writes, and reads back to the same serial.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Instants from about 1600 to 2400, in UTC, local time or at an offset.
    const auto instant = take<std::int64_t>(data, size) % (25'000'000'000'000LL);
    const auto zone = take<std::int32_t>(data, size);
    const auto value = take<std::int32_t>(data, size);
    const auto split = take<std::uint8_t>(data, size);
    const std::string rest(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = rest.empty() ? 0 : split % (rest.size() + 1);
    QDateTime time = QDateTime::fromMSecsSinceEpoch(instant, Qt::UTC);
    if (zone % 3 == 1) time = time.toLocalTime();
    if (zone % 3 == 2) time = time.toTimeZone(QTimeZone(zone / 3 % (14 * 3600)));
    const ReadingMessage reading{time, value, rest.substr(0, cut), rest.substr(cut)};
    const std::string payload = readingPayload(reading);
    if (payload != throughQt(reading)) std::abort();
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(payload)).object();
    const QByteArray serial = json.value("serial").toString().toLatin1();
    if (serial.toStdString() != reading.serial || json.value("value").toInt() != value)
        std::abort();
    return 0;
}
