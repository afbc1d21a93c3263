/*
 * Checks the JSON lines that pass between the station service and its viewers, in both directions.
 * A viewer's request goes through encodeRequest and decodeRequest, which raises BadViewerRequest
 * with an exact text. The service's lines come from their encoders and are read back by
 * decodeServiceMessage, which tells them apart by "type" and raises BadViewerMessage. Round trips
 * show that both ends agree, while the lines written out in full fix the bytes themselves, whose
 * change a round trip alone would not notice. reading() supplies the sample readings.
 */
#include <gtest/gtest.h>

#include <QTimeZone>
#include <string>
#include <vector>

#include "LocalZone.h"
#include "TimeText.h"
#include "ViewerMessages.h"

namespace pravolix {
namespace {

using Op = ViewerRequest::Op;

// serials is filled by watch alone, and serial by history, stop and start; whichever an op does
// not use is expected empty.
struct GoodRequest {
    const char* line;
    Op op;
    std::vector<std::string> serials;
    std::string serial;
};

class GoodRequestTest : public testing::TestWithParam<GoodRequest> {};

TEST_P(GoodRequestTest, DecodesToItsRequest) {
    const GoodRequest& c = GetParam();
    const ViewerRequest request = decodeRequest(c.line);
    EXPECT_EQ(request.op, c.op);
    EXPECT_EQ(request.serials, c.serials);
    EXPECT_EQ(request.serial, c.serial);
}

// What the decoder lets pass: keys in any order, spaces, a key it does not know ("later"), and a
// line with or without its newline. For watch, a missing, null or empty "serials" gives the same
// empty list. The last serial holds a two-byte UTF-8 letter and must come back byte for byte.
INSTANTIATE_TEST_SUITE_P(
    Lines, GoodRequestTest,
    testing::Values(
        GoodRequest{R"({"op":"status"})", Op::Status, {}, ""},
        GoodRequest{"{\"op\":\"status\"}\n", Op::Status, {}, ""},
        GoodRequest{R"(  { "op" : "status", "later": 1 } )", Op::Status, {}, ""},
        GoodRequest{R"({"op":"watch"})", Op::Watch, {}, ""},
        GoodRequest{R"({"op":"watch","serials":null})", Op::Watch, {}, ""},
        GoodRequest{R"({"op":"watch","serials":[]})", Op::Watch, {}, ""},
        GoodRequest{R"({"op":"watch","serials":["PV000001","PV000002"]})",
                    Op::Watch,
                    {"PV000001", "PV000002"},
                    ""},
        GoodRequest{R"({"op":"history","serial":"PV000001"})", Op::History, {}, "PV000001"},
        GoodRequest{R"({"op":"stop","serial":"PV000001"})", Op::Stop, {}, "PV000001"},
        GoodRequest{R"({"serial":"PV000007","op":"start"})", Op::Start, {}, "PV000007"},
        GoodRequest{
            "{\"op\":\"history\",\"serial\":\"PV\xc3\xa4\"}", Op::History, {}, "PV\xc3\xa4"}));

struct BadRequest {
    const char* line;
    const char* message;
};

class BadRequestTest : public testing::TestWithParam<BadRequest> {};

TEST_P(BadRequestTest, RaisesWithItsMessage) {
    const BadRequest& c = GetParam();
    try {
        decodeRequest(c.line);
        // FAIL leaves the test body, so a bad line that decodes cannot pass unnoticed.
        FAIL() << "decoded: " << c.line;
    } catch (const BadViewerRequest& error) {
        // Both sides are C strings; EXPECT_EQ would compare their addresses.
        EXPECT_STREQ(error.what(), c.message);
    }
}

// Two objects on one line, an unclosed object and a byte that is not UTF-8 share one message with
// text that is no JSON at all. Ops match by case. A null is refused for "serial" although
// "serials" may be null, and an empty string has its own message as "serial" but gets the list's
// message inside "serials". The last case gives stop a list, which does not stand in for its
// "serial".
INSTANTIATE_TEST_SUITE_P(
    Lines, BadRequestTest,
    testing::Values(
        BadRequest{"", "not a JSON object"}, BadRequest{"\n", "not a JSON object"},
        BadRequest{"garbage", "not a JSON object"},
        BadRequest{R"(["op","status"])", "not a JSON object"},
        BadRequest{R"("status")", "not a JSON object"},
        BadRequest{R"({"op":"status"} {"op":"status"})", "not a JSON object"},
        BadRequest{R"({"op":"status")", "not a JSON object"},
        BadRequest{"{\"op\":\"st\xff\"}", "not a JSON object"},
        BadRequest{R"({})", "\"op\" must be a string"},
        BadRequest{R"({"op":7})", "\"op\" must be a string"},
        BadRequest{R"({"op":"reboot"})", "unknown op \"reboot\""},
        BadRequest{R"({"op":"STATUS"})", "unknown op \"STATUS\""},
        BadRequest{R"({"op":"watch","serials":"PV000001"})",
                   "\"serials\" must be a list of serials"},
        BadRequest{R"({"op":"watch","serials":[1]})", "\"serials\" must be a list of serials"},
        BadRequest{R"({"op":"watch","serials":[""]})", "\"serials\" must be a list of serials"},
        BadRequest{R"({"op":"history"})", "\"serial\" must be a string"},
        BadRequest{R"({"op":"stop","serial":null})", "\"serial\" must be a string"},
        BadRequest{R"({"op":"start","serial":""})", "\"serial\" must not be empty"},
        BadRequest{R"({"op":"stop","serials":["PV000001"]})", "\"serial\" must be a string"}));

// The op in the message is cut to 64 characters with no mark of the cut, so 5000 letters give a
// text of 12 + 64 + 1 = 77 characters.
TEST(ViewerRequestTest, UnknownOpIsQuotedShortened) {
    const std::string op(5000, 'x');
    try {
        decodeRequest(QByteArray::fromStdString(R"({"op":")" + op + "\"}"));
        FAIL();
    } catch (const BadViewerRequest& error) {
        EXPECT_EQ(std::string(error.what()), "unknown op \"" + std::string(64, 'x') + "\"");
    }
}

TEST(ViewerRequestTest, EncodedRequestsDecodeToThemselves) {
    const std::vector<ViewerRequest> requests{
        {Op::Status, {}, ""},          {Op::Watch, {}, ""},        {Op::Watch, {"PV1", "PV2"}, ""},
        {Op::History, {}, "PV000001"}, {Op::Stop, {}, "PV000002"}, {Op::Start, {}, "PV000003"}};
    for (const ViewerRequest& request : requests) {
        const QByteArray line = encodeRequest(request);
        EXPECT_TRUE(line.endsWith('\n'));
        // With a newline at the end, a count of one proves there is none inside, so a reader that
        // splits at newlines gets the request whole.
        EXPECT_EQ(line.count('\n'), 1);
        const ViewerRequest back = decodeRequest(line);
        EXPECT_EQ(back.op, request.op) << line.constData();
        EXPECT_EQ(back.serials, request.serials) << line.constData();
        EXPECT_EQ(back.serial, request.serial) << line.constData();
    }
}

// The time has a fixed offset of one hour, so its text does not depend on the machine's zone. The
// reading's text is its value in decimal: 742 gives "742".
TakenReading reading(int value, ReadingState state) {
    const QDateTime time(QDate(2026, 12, 17), QTime(10, 14, 7, 123), QTimeZone(3600));
    return {value, std::to_string(value), time, state};
}

// The broker's rule: "Z" at offset 0, as dashboards read it in the payloads.
TEST(ViewerTimeTest, CarriesMillisecondsAndOffset) {
    // The first two times below name no zone and take the process's local one, so Berlin has to be
    // set by then: +01:00 in December, +02:00 in July.
    const test::LocalZone zone("Europe/Berlin");
    struct Case {
        QDateTime time;
        const char* text;
    };
    // Milliseconds are padded to three digits (5 gives .005) and written even when zero. An offset
    // of -(9 * 3600 + 30 * 60) = -34200 seconds reads -09:30.
    const Case cases[] = {
        {QDateTime(QDate(2026, 12, 17), QTime(10, 14, 7, 123)), "2026-12-17T10:14:07.123+01:00"},
        {QDateTime(QDate(2026, 7, 1), QTime(0, 0, 0, 5)), "2026-07-01T00:00:00.005+02:00"},
        {QDateTime(QDate(2026, 7, 1), QTime(23, 59), QTimeZone::utc()),
         "2026-07-01T23:59:00.000Z"},
        {QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6), QTimeZone(-(9 * 3600 + 30 * 60))),
         "2026-01-02T03:04:05.006-09:30"},
    };
    for (const Case& c : cases) EXPECT_EQ(timeText(c.time), c.text);
}

TEST(ViewedReadingTest, LineHasTheAgreedFieldsAndDecodes) {
    const ViewedReading sent{"PV000001", reading(742, ReadingState::VacuumOk)};
    const QByteArray line = encodeReading(sent);
    // Compares the whole line, so an added, renamed or reordered field fails here. The value
    // travels twice, as the number 742 and as the text "742".
    EXPECT_EQ(
        line,
        R"({"serial":"PV000001","state":"ok","text":"742","time":"2026-12-17T10:14:07.123+01:00","type":"reading","value":742})"
        "\n");
    const ViewedReading back = decodeReading(line);
    EXPECT_EQ(back.serial, "PV000001");
    EXPECT_EQ(back.reading.value, 742);
    EXPECT_EQ(back.reading.text, "742");
    EXPECT_EQ(back.reading.state, ReadingState::VacuumOk);
    EXPECT_EQ(back.reading.time, sent.reading.time);
    // QDateTime's == compares moments, so 09:14:07.123Z would pass the check above; the offset
    // needs its own.
    EXPECT_EQ(back.reading.time.offsetFromUtc(), 3600);
}

TEST(StationViewTest, StatesAndLinksRoundTrip) {
    const ReadingState states[] = {ReadingState::InitialDelay, ReadingState::VacuumOk,
                                   ReadingState::VacuumWarning, ReadingState::MonitorError};
    const char* readingNames[] = {"initial-delay", "ok", "warning", "error"};
    const LinkState links[] = {LinkState::Answering, LinkState::NotAnswering, LinkState::Lost};
    const char* linkNames[] = {"answering", "no-reply", "lost"};
    // The station's word by link, with the requests running and stopped.
    const char* stationNames[][2] = {
        {"stopped", "monitoring"}, {"no-reply", "no-reply"}, {"lost", "lost"}};
    for (int s = 0; s < 4; ++s)
        for (int l = 0; l < 3; ++l)
            for (const bool requests : {false, true}) {
                StationView station{"PV000001",     links[l],
                                    requests,       "/var/lib/pravolix/x.txt",
                                    "742 mm Hg ok", reading(-5, states[s]),
                                    false};
                const QJsonObject object = encodeStation(station);
                // The view is given no such word: the encoder works it out from link and requests.
                // Over all 4 * 3 * 2 = 24 combinations the state of the last reading must not
                // change it, so a station with a reading in error still reads "monitoring" while
                // its link answers and requests run.
                EXPECT_EQ(object.value("state").toString().toStdString(),
                          stationNames[l][requests ? 1 : 0]);
                EXPECT_EQ(object.value("link").toString().toStdString(), linkNames[l]);
                EXPECT_EQ(object.value("last").toObject().value("state").toString().toStdString(),
                          readingNames[s]);
                const StationView back = decodeStation(object);
                EXPECT_EQ(back.link, links[l]);
                EXPECT_EQ(back.requests, requests);
                EXPECT_EQ(back.log, station.log);
                EXPECT_EQ(back.summary, station.summary);
                ASSERT_TRUE(back.last.has_value());
                EXPECT_EQ(back.last->state, states[s]);
                EXPECT_EQ(back.last->value, -5);
            }
}

// An empty optional goes out as an explicit null, not as a missing key, and comes back empty. The
// station's word needs no reading: a link that does not answer is enough for no-reply.
TEST(StationViewTest, NoReadingYetIsNoneAndNull) {
    const StationView station{"PV000002", LinkState::NotAnswering, true, "", "no reply", {}, false};
    const QByteArray line = encodeStationLine(station);
    EXPECT_TRUE(line.contains(R"("state":"no-reply")")) << line.constData();
    EXPECT_TRUE(line.contains(R"("last":null)")) << line.constData();
    const ServiceMessage message = decodeServiceMessage(line);
    EXPECT_EQ(message.type, ServiceMessage::Type::Station);
    EXPECT_FALSE(message.station.last.has_value());
    EXPECT_EQ(message.station.summary, "no reply");
}

TEST(StationViewTest, GoneStationIsSerialOnly) {
    // With gone set, the filled log, summary and requests must not reach the line, and the decoder
    // must accept a station line without them.
    const QByteArray line = encodeStationLine({"PV000003", {}, true, "x", "y", {}, true});
    EXPECT_EQ(line, "{\"gone\":true,\"serial\":\"PV000003\",\"type\":\"station\"}\n");
    const ServiceMessage message = decodeServiceMessage(line);
    EXPECT_TRUE(message.station.gone);
    EXPECT_EQ(message.station.serial, "PV000003");
}

// The table proves only that each line is told apart by type; the checks after it prove that the
// fields survive, which a right type would not show.
TEST(ServiceMessageTest, EachLineDecodesToItsType) {
    using Type = ServiceMessage::Type;
    const StationView station{"PV000001", LinkState::Lost, false, "/l", "lost", {}, false};
    std::vector<TakenReading> readings{reading(1, ReadingState::InitialDelay),
                                       reading(700, ReadingState::VacuumWarning)};
    struct Case {
        QByteArray line;
        Type type;
    };
    const Case cases[] = {
        {encodeHello("1.0.2.7", "alice"), Type::Hello},
        {encodeRefusal(), Type::Refused},
        {encodeBusy(64, kBusyText), Type::Busy},
        {encodeError("unknown op \"x\""), Type::Error},
        {encodeStatus({station, station}), Type::Status},
        {encodeReading({"PV000001", reading(3, ReadingState::MonitorError)}), Type::Reading},
        {encodeStationLine(station), Type::Station},
        {encodeHistory("PV000001", readings), Type::History},
        {encodeHistoryEnd("PV000001"), Type::HistoryEnd},
        {encodeDone(Op::Stop, "PV000001"), Type::Done},
    };
    for (const Case& c : cases) {
        const ServiceMessage message = decodeServiceMessage(c.line);
        EXPECT_EQ(message.type, c.type) << c.line.constData();
    }
    EXPECT_EQ(decodeServiceMessage(encodeHello("1.0.2.7", "alice")).user, "alice");
    EXPECT_EQ(decodeServiceMessage(encodeRefusal()).message, kRefusalText);
    const ServiceMessage busy = decodeServiceMessage(encodeBusy(64, "The station service is busy: full"));
    EXPECT_EQ(busy.viewers, 64u);
    EXPECT_EQ(busy.message, "The station service is busy: full");
    // The same station given twice counts twice: the list is not merged by serial.
    EXPECT_EQ(decodeServiceMessage(encodeStatus({station, station})).stations.size(), 2u);
    const ServiceMessage history = decodeServiceMessage(encodeHistory("PV000001", readings));
    // Guards the indexing below. The readings must also keep their order, 1 before 700, as the
    // states at both indexes show.
    ASSERT_EQ(history.readings.size(), 2u);
    EXPECT_EQ(history.readings[1].value, 700);
    EXPECT_EQ(history.readings[1].text, "700");
    EXPECT_EQ(history.readings[1].state, ReadingState::VacuumWarning);
    EXPECT_EQ(history.readings[0].state, ReadingState::InitialDelay);
    const ServiceMessage done = decodeServiceMessage(encodeDone(Op::Start, "PV000009"));
    EXPECT_EQ(done.op, Op::Start);
    EXPECT_EQ(done.serial, "PV000009");
}

// The test above compares the message with kRefusalText and so would follow a change of that
// constant; only the text written out here notices one.
TEST(ServiceMessageTest, RefusalIsTheAgreedLine) {
    EXPECT_EQ(encodeRefusal(),
              "{\"message\":\"Only root and members of the group pravolix may use the station "
              "service\",\"type\":\"refused\"}\n");
}

class BadServiceLineTest : public testing::TestWithParam<const char*> {};

TEST_P(BadServiceLineTest, Raises) {
    EXPECT_THROW(decodeServiceMessage(GetParam()), BadViewerMessage) << GetParam();
}

// Each line breaks a rule of the decoder. A reading's time needs an offset or "Z", its value must
// be whole and its serial not empty. A station's "requests" must be a boolean and its "last" an
// object or null. Its "state" must also agree with the other fields: an answering link without
// requests is "stopped", so "monitoring" is refused there. A history row with only a time and a
// value is too short, since text and state are part of it. A busy line needs both its message and
// a whole, non-negative count of viewers.
INSTANTIATE_TEST_SUITE_P(
    Lines, BadServiceLineTest,
    testing::Values(
        "", "[]", R"({"type":"party"})", R"({"type":"hello","version":1,"user":"a"})",
        R"({"type":"status","stations":{}})", R"({"type":"status","stations":[1]})",
        R"({"type":"reading","serial":"PV1","time":"2026-12-17T10:14:07.123","value":1,"text":"1","state":"ok"})",
        R"({"type":"reading","serial":"PV1","time":"yesterday","value":1,"text":"1","state":"ok"})",
        R"({"type":"reading","serial":"PV1","time":"2026-12-17T10:14:07.123Z","value":1.5,"text":"1","state":"ok"})",
        R"({"type":"reading","serial":"PV1","time":"2026-12-17T10:14:07.123Z","value":1,"text":"1","state":"fine"})",
        R"({"type":"reading","serial":"","time":"2026-12-17T10:14:07.123Z","value":1,"text":"1","state":"ok"})",
        R"({"type":"station","serial":"PV1","state":"ok","link":"up","requests":true,"log":"","summary":"","last":null})",
        R"({"type":"station","serial":"PV1","state":"ok","link":"lost","requests":true,"log":"","summary":"","last":null})",
        R"({"type":"station","serial":"PV1","state":"lost","link":"lost","requests":1,"log":"","summary":"","last":null})",
        R"({"type":"station","serial":"PV1","state":"lost","link":"lost","requests":true,"log":"","summary":"","last":5})",
        R"({"type":"station","serial":"PV1","state":"monitoring","link":"answering","requests":false,"log":"","summary":"","last":null})",
        R"({"type":"history","serial":"PV1","readings":[["2026-12-17T10:14:07.123Z",1]]})",
        R"({"type":"history","serial":"PV1","readings":"none"})",
        R"({"type":"done","op":"reboot","serial":"PV1"})",
        R"({"type":"busy","message":"full"})", R"({"type":"busy","viewers":-1,"message":"full"})",
        R"({"type":"busy","viewers":1.5,"message":"full"})", R"({"type":"busy","viewers":3})"));

}  // namespace
}  // namespace pravolix
