/*
 * Checks the rules of the MQTT side that need no broker. Station names and prefixes from outside
 * are made into topics, readings and the discovery message into JSON, and messages wait in a
 * bounded queue. The topic and expiry tests are tables of input and expected output; the queue
 * tests push numbered messages and read back which ones are left, and in what order.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimeZone>

#include "Payloads.h"
#include "PendingQueue.h"
#include "StationTopics.h"

namespace pravolix::mqtt {
namespace {

// Separators, wildcards, control characters and a leading $ each become an underscore, and an
// empty text becomes one too, so a level is not left blank. The row with the zero byte gives its
// length, as the literal would otherwise end after "P".
TEST(TopicLevels, OutsideTextsCannotReachOtherTopics) {
    const struct {
        std::string text;
        std::string level;
    } cases[] = {
        {"PV000001", "PV000001"},
        {"Oven 7", "Oven 7"},
        {"a/b", "a_b"},
        {"+", "_"},
        {"#", "_"},
        {std::string("P\0V", 3), "P_V"},
        {"tab\there", "tab_here"},
        {"$SYS", "_SYS"},
        {"", "_"},
        {"caf\xe9", "caf\xc3\xa9"},  // single-byte in, UTF-8 out
    };
    for (const auto& c : cases) EXPECT_EQ(safeTopicLevel(c.text), c.level) << c.text;
}

// Here a slash does separate levels, so it is kept, while empty levels are dropped and each
// remaining one is cleaned: "plant/#" gives "plant/_". If nothing remains the default prefix steps
// in.
TEST(TopicLevels, PrefixKeepsItsLevels) {
    const struct {
        std::string prefix;
        std::string safe;
    } cases[] = {
        {"pravolix", "pravolix"},
        {"plant/floor1", "plant/floor1"},
        {"/plant//floor1/", "plant/floor1"},
        {"plant/#", "plant/_"},
        {"", "pravolix"},
        {"///", "pravolix"},
    };
    for (const auto& c : cases) EXPECT_EQ(safeTopicPrefix(c.prefix), c.safe) << c.prefix;
}

// The discovery topic is stricter than the station's own: the space in "Oven 7/a" is replaced
// there as well, since Home Assistant takes only letters, digits, underscore and hyphen in these
// names.
TEST(TopicLevels, StationTopics) {
    const StationTopics topics = StationTopics::make("plant", "Oven 7/a");
    EXPECT_EQ(topics.reading, "plant/Oven 7_a/reading");
    EXPECT_EQ(topics.state, "plant/Oven 7_a/state");
    EXPECT_EQ(topics.status, "plant/Oven 7_a/status");
    EXPECT_EQ(topics.discovery, "homeassistant/sensor/Oven_7_a/pressure/config");
    EXPECT_EQ(topics.run, "plant/Oven 7_a/run");
    EXPECT_EQ(topics.slow, "plant/Oven 7_a/slow");
}

TEST(Payloads, ReadingCarriesItsOwnTimeWithOffset) {
    // The zone is 3600 seconds ahead of UTC, which must come out as +01:00.
    const QDateTime time(QDate(2026, 12, 16), QTime(10, 14, 7, 123), QTimeZone(3600));
    const QJsonObject json =
        QJsonDocument::fromJson(
            QByteArray::fromStdString(readingPayload({time, 742, "initial-delay", "PV000001"})))
            .object();
    EXPECT_EQ(json.value("time").toString(), "2026-12-16T10:14:07.123+01:00");
    EXPECT_EQ(json.value("value").toInt(), 742);
    EXPECT_EQ(json.value("unit").toString(), "mmHg");
    EXPECT_EQ(json.value("state").toString(), "initial-delay");
    EXPECT_EQ(json.value("serial").toString(), "PV000001");
    // Pins the set of fields: a sixth one would fail here.
    EXPECT_EQ(json.size(), 5);
}

TEST(Payloads, ALocalTimeIsWrittenWithItsOffset) {
    const QDateTime local(QDate(2026, 7, 1), QTime(12, 0), Qt::LocalTime);
    const QString written =
        QJsonDocument::fromJson(
            QByteArray::fromStdString(readingPayload({local, 50, "ok", "PV000001"})))
            .object()
            .value("time")
            .toString();
    // The zone of the machine running the test is not known, so either Z or any numeric offset
    // will do.
    EXPECT_TRUE(
        written.contains(QRegularExpression("^2026-07-01T12:00:00\\.000(Z|[+-]\\d\\d:\\d\\d)$")))
        << written.toStdString();
    // Read back, the text must name the same instant, which shows that the offset is the right
    // one.
    EXPECT_EQ(QDateTime::fromString(written, Qt::ISODateWithMs), local);
}

// Three intervals, rounded up to whole seconds: 1001 ms gives 3003 ms and so 4 s. The largest
// interval gives 12884901885 ms, more than 32 bits hold, and rounds up to 12884902 s.
TEST(Payloads, ExpiryIsThreeIntervalsAndAtLeastThreeSeconds) {
    const struct {
        std::uint32_t intervalMs;
        std::uint32_t seconds;
    } cases[] = {{0, 3}, {100, 3}, {1000, 3}, {1001, 4}, {5000, 15}, {UINT32_MAX, 12884902}};
    for (const auto& c : cases)
        EXPECT_EQ(expireAfterSeconds(c.intervalMs), c.seconds) << c.intervalMs;
}

TEST(Payloads, DiscoveryIsAPressureSensorOnTheReadingTopic) {
    const StationTopics topics = StationTopics::make("pravolix", "PV000001");
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(discoveryPayload(
                                                         topics, "PV000001", "PV000001", 2000)))
                                 .object();
    EXPECT_EQ(json.value("device_class").toString(), "pressure");
    EXPECT_EQ(json.value("unit_of_measurement").toString(), "mmHg");
    // Three times the 2000 ms interval passed above.
    EXPECT_EQ(json.value("expire_after").toInt(), 6);
    EXPECT_EQ(json.value("state_topic").toString(), "pravolix/PV000001/reading");
    EXPECT_EQ(json.value("availability_topic").toString(), "pravolix/PV000001/status");
    // The template picks the "value" field out of the reading payload, so the two payloads have to
    // agree on that name.
    EXPECT_EQ(json.value("value_template").toString(), "{{ value_json.value }}");
}

// For n below 10 both topic and payload are one character long, which the byte count test relies
// on.
OutgoingMessage reading(int n) { return {"t", std::to_string(n), false}; }

// Empties the queue while reading it, so the queue's size and drop count have to be checked before
// or with that in mind.
std::string contents(PendingQueue& queue) {
    std::string result;
    while (!queue.empty()) result += queue.takeFront().payload + ",";
    return result;
}

TEST(PendingQueue, BeyondTheCountTheOldestGoAndAreCounted) {
    PendingQueue queue(3, 1 << 20);
    for (int n = 1; n <= 5; ++n) queue.push(reading(n));
    // Five pushed into room for three: 1 and 2 go. takeDropped() also resets the count, hence 0 on
    // the second call.
    EXPECT_EQ(queue.takeDropped(), 2u);
    EXPECT_EQ(queue.takeDropped(), 0u);
    EXPECT_EQ(contents(queue), "3,4,5,");
}

TEST(PendingQueue, BeyondTheBytesTheOldestGo) {
    // What a message counts for: the structure itself plus one byte of topic and one of payload.
    // The limit of 100 messages is far off, so the byte limit decides.
    const std::size_t one = sizeof(OutgoingMessage) + 1 + 1;
    PendingQueue queue(100, 2 * one);
    for (int n = 1; n <= 4; ++n) queue.push(reading(n));
    EXPECT_EQ(queue.takeDropped(), 2u);
    EXPECT_EQ(queue.bytes(), 2 * one);
    EXPECT_EQ(contents(queue), "3,4,");
    EXPECT_EQ(queue.bytes(), 0u);
}

TEST(PendingQueue, UnacknowledgedGoBackInFrontInOrder) {
    PendingQueue queue(4, 1 << 20);
    queue.push(reading(3));
    queue.push(reading(4));
    // The batch goes in front as a whole and keeps its own order; it is not pushed one by one,
    // which would turn it round.
    queue.pushFront({reading(1), reading(2)});
    EXPECT_EQ(contents(queue), "1,2,3,4,");
}

TEST(PendingQueue, DefaultHoldsADayAtOneReadingASecond) {
    PendingQueue queue;
    const std::string payload(130, 'x');
    // 86,400 is the number of seconds in a day. The payload has 130 characters, so the default
    // byte limit has to leave room for a full day of them as well.
    for (int n = 0; n < 86'400; ++n) queue.push({"pravolix/PV000001/reading", payload, false});
    EXPECT_EQ(queue.size(), 86'400u);
    EXPECT_EQ(queue.takeDropped(), 0u);
    // One more than a day's worth pushes out the oldest, which shows where the default count limit
    // lies.
    queue.push({"pravolix/PV000001/reading", payload, false});
    EXPECT_EQ(queue.takeDropped(), 1u);
}

}  // namespace
}  // namespace pravolix::mqtt
