/*
 * Compares readingPayload byte for byte with throughQt, which builds the same message with
 * QJsonDocument. Expected texts written out by hand stand beside that comparison, so a mistake
 * shared by both forms would still show. The tests vary one part of the message at a time: the
 * time and its offset, local time around clock changes, the bytes of the serial, then value and
 * state.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <climits>
#include <ctime>

#include "LocalZone.h"
#include "Payloads.h"

// The reading payload is written by hand; the form it replaced went through
// QJsonObject. Every byte must stay as that form wrote it, for awkward times,
// texts and values alike.
namespace pravolix::mqtt {
namespace {

using test::LocalZone;

std::string throughQt(const ReadingMessage& reading) {
    // Qt writes no offset for a plain local time, so the time is first fixed to the offset it
    // already has. The clock reading stays the same, and an offset of zero comes out as "Z".
    const QDateTime time = reading.time.toOffsetFromUtc(reading.time.offsetFromUtc());
    // QJsonObject sorts its keys, so the order of this list has no effect on the output. The
    // serial is read as Latin-1, one character per byte, with its size given so that a zero byte
    // does not end it; the state is read as UTF-8.
    return QJsonDocument(
               QJsonObject{{"time", time.toString(Qt::ISODateWithMs)},
                           {"value", reading.value},
                           {"unit", "mmHg"},
                           {"state", QString::fromStdString(reading.state)},
                           {"serial", QString::fromLatin1(reading.serial.data(),
                                                          qsizetype(reading.serial.size()))}})
        .toJson(QJsonDocument::Compact)
        .toStdString();
}

// The time as it stands in a payload.
std::string timeText(const QDateTime& time) {
    // Parsing the payload back isolates the time from the other fields. A missing field or
    // unreadable JSON would also give an empty text, which is why the callers compare the whole
    // payload as well.
    return QJsonDocument::fromJson(
               QByteArray::fromStdString(readingPayload({time, 742, "ok", "PV000001"})))
        .object()
        .value("time")
        .toString()
        .toStdString();
}

QDateTime at(int y, int mo, int d, int h, int mi, int s, int ms, const QTimeZone& zone) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), zone);
}

// The local time of the instant `utc` ("2026-10-25T00:30:00Z").
QDateTime localAt(const char* utc) {
    // toLocalTime uses the zone in force at the moment of the call, so the LocalZone must already
    // be set up. Qt::ISODate also reads the milliseconds in these texts.
    return QDateTime::fromString(QString::fromLatin1(utc), Qt::ISODate).toLocalTime();
}

TEST(ReadingPayload, TimesAtEveryKindOfOffsetAreWrittenAsBefore) {
    // Offsets are in seconds east of UTC: -12600 is three and a half hours west, "-03:30", and
    // 20700 is "+05:45". 561 s is 9 min 21 s and must be cut towards zero on both sides, so -561
    // gives "-00:09" and not "-00:10".
    const struct {
        QDateTime time;
        std::string written;
    } cases[] = {
        {at(2026, 12, 16, 10, 14, 7, 123, QTimeZone(3600)), "2026-12-16T10:14:07.123+01:00"},
        {QDateTime(QDate(2026, 12, 16), QTime(9, 0), Qt::UTC), "2026-12-16T09:00:00.000Z"},
        {at(2026, 12, 16, 9, 0, 0, 5, QTimeZone(0)), "2026-12-16T09:00:00.005Z"},
        {at(2026, 1, 1, 0, 0, 0, 0, QTimeZone(-12600)), "2026-01-01T00:00:00.000-03:30"},
        {at(2026, 12, 31, 23, 59, 59, 999, QTimeZone(20700)), "2026-12-31T23:59:59.999+05:45"},
        {at(2028, 2, 29, 12, 0, 0, 40, QTimeZone(50400)), "2028-02-29T12:00:00.040+14:00"},
        {at(2026, 6, 1, 12, 0, 0, 0, QTimeZone(-43200)), "2026-06-01T12:00:00.000-12:00"},
        // Offsets with seconds, as local mean time had them: the seconds are not written.
        {at(2026, 6, 1, 12, 0, 0, 0, QTimeZone(561)), "2026-06-01T12:00:00.000+00:09"},
        {at(2026, 6, 1, 12, 0, 0, 0, QTimeZone(-561)), "2026-06-01T12:00:00.000-00:09"},
        {at(2026, 7, 1, 8, 0, 0, 0, QTimeZone("America/New_York")),
         "2026-07-01T08:00:00.000-04:00"},
        {at(2026, 7, 1, 8, 0, 0, 0, QTimeZone("Asia/Kolkata")), "2026-07-01T08:00:00.000+05:30"},
        {at(2026, 12, 1, 8, 0, 0, 0, QTimeZone("Australia/Lord_Howe")),
         "2026-12-01T08:00:00.000+11:00"},
        {at(2026, 12, 1, 8, 0, 0, 0, QTimeZone("Europe/London")), "2026-12-01T08:00:00.000Z"},
        {at(1, 1, 1, 0, 0, 0, 0, QTimeZone(3600)), "0001-01-01T00:00:00.000+01:00"},
        {at(9999, 12, 31, 23, 59, 59, 999, QTimeZone(3600)), "9999-12-31T23:59:59.999+01:00"},
        // Beyond what the text can hold, the time goes out empty, as before.
        {at(10000, 1, 1, 0, 0, 0, 0, QTimeZone(3600)), ""},
        {QDateTime(), ""},
    };
    for (const auto& c : cases) {
        const ReadingMessage reading{c.time, 742, "ok", "PV000001"};
        EXPECT_EQ(readingPayload(reading), throughQt(reading)) << c.written;
        // The line above only shows that the two forms agree; this one fixes what they agree on.
        EXPECT_EQ(timeText(c.time), c.written);
    }
}

// Local times as the session takes them, across both changes of the clock
// and midnight, in zones whose offsets are not whole hours.
TEST(ReadingPayload, LocalTimesAcrossClockChangesAndMidnightAreWrittenAsBefore) {
    // The pairs lie one millisecond apart around a change. In Berlin 00:59:59.999Z is
    // 01:59:59.999+01:00, and the next millisecond is 03:00 at +02:00. Lord Howe moves by only
    // half an hour, from +10:30 to +11:00, so its clock jumps from 02:00 to 02:30.
    const struct {
        const char* zone;
        const char* utc;
        std::string written;
    } cases[] = {
        {"Europe/Berlin", "2026-03-29T00:59:59.999Z", "2026-03-29T01:59:59.999+01:00"},
        {"Europe/Berlin", "2026-03-29T01:00:00.000Z", "2026-03-29T03:00:00.000+02:00"},
        // The hour that comes twice in autumn, once at each offset.
        {"Europe/Berlin", "2026-10-25T00:30:00.000Z", "2026-10-25T02:30:00.000+02:00"},
        {"Europe/Berlin", "2026-10-25T01:30:00.000Z", "2026-10-25T02:30:00.000+01:00"},
        {"Europe/Berlin", "2026-10-24T21:59:59.999Z", "2026-10-24T23:59:59.999+02:00"},
        {"Europe/Berlin", "2026-10-24T22:00:00.000Z", "2026-10-25T00:00:00.000+02:00"},
        {"America/Sao_Paulo", "2026-07-01T03:00:00.000Z", "2026-07-01T00:00:00.000-03:00"},
        {"Asia/Kathmandu", "2026-07-01T18:15:00.000Z", "2026-07-02T00:00:00.000+05:45"},
        {"Australia/Lord_Howe", "2026-10-03T15:29:59.999Z", "2026-10-04T01:59:59.999+10:30"},
        {"Australia/Lord_Howe", "2026-10-03T15:30:00.000Z", "2026-10-04T02:30:00.000+11:00"},
        {"UTC", "2026-12-16T23:59:59.999Z", "2026-12-16T23:59:59.999Z"},
    };
    for (const auto& c : cases) {
        // Lives for one pass of the loop and has to come before localAt, which converts with the
        // zone set here.
        LocalZone zone(c.zone);
        const QDateTime local = localAt(c.utc);
        const ReadingMessage reading{local, 742, "ok", "PV000001"};
        EXPECT_EQ(readingPayload(reading), throughQt(reading)) << c.zone << " " << c.utc;
        EXPECT_EQ(timeText(local), c.written) << c.zone << " " << c.utc;
    }
}

// Each byte is tried alone between ordinary characters, so a failure names the byte, and then all
// 256 in one serial, where escaped and plain characters follow each other directly.
TEST(ReadingPayload, EveryByteOfASerialIsEscapedAsBefore) {
    std::string everyByte;
    for (int byte = 0; byte < 256; ++byte) {
        // Built by count and character so that byte 0 becomes a real character of the string and
        // does not end it.
        const std::string one(1, static_cast<char>(byte));
        everyByte += one;
        const ReadingMessage reading{QDateTime(QDate(2026, 12, 16), QTime(10, 0), Qt::UTC), 742,
                                     "ok", "PV" + one + "1"};
        EXPECT_EQ(readingPayload(reading), throughQt(reading)) << byte;
    }
    const ReadingMessage all{QDateTime(QDate(2026, 12, 16), QTime(10, 0), Qt::UTC), 742, "ok",
                             everyByte};
    EXPECT_EQ(readingPayload(all), throughQt(all));
    const std::string written = readingPayload(
        {QDateTime(QDate(2026, 12, 16), QTime(10, 0), Qt::UTC), 742, "ok", "a\"b\\c\x01\xe9"});
    EXPECT_NE(written.find(R"("serial":"a\"b\\c\u0001)"
                           "\xc3\xa9\""),
              std::string::npos)
        << written;
}

TEST(ReadingPayload, ValuesAndStatesAreWrittenAsBefore) {
    const QDateTime time(QDate(2026, 12, 16), QTime(10, 0), QTimeZone(3600));
    // The numbers cover the sign, the step from one digit to two and both ends of int; INT_MIN has
    // no positive counterpart in an int, so a writer that simply negates would fail on it. Among
    // the states, the tab needs an escape, the accented letter is valid UTF-8 and passes
    // unchanged, and "\xff" is not valid UTF-8, so Qt puts the replacement character in its place.
    for (const int value : {-99, -1, 0, 9, 10, 742, 999, INT_MIN, INT_MAX})
        for (const char* state :
             {"initial-delay", "ok", "warning", "error", "", "tab\there", "caf\xc3\xa9", "\xff"}) {
            const ReadingMessage reading{time, value, state, "PV000001"};
            EXPECT_EQ(readingPayload(reading), throughQt(reading)) << value << " " << state;
        }
    // Pins a complete payload: keys in alphabetical order, no spaces, and the value as a bare
    // number.
    EXPECT_EQ(readingPayload({time, -99, "error", "PV000001"}),
              R"({"serial":"PV000001","state":"error","time":"2026-12-16T10:00:00.000+01:00",)"
              R"("unit":"mmHg","value":-99})");
}

}  // namespace
}  // namespace pravolix::mqtt
