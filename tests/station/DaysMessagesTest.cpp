// The days request and its answer's lines: what the service takes, what it
// refuses, and a series with every state and gap that comes back as it went.
#include <gtest/gtest.h>

#include <QDateTime>
#include <string>
#include <vector>

#include "ViewerMessages.h"

namespace pravolix {
namespace {

// A row either decodes to `first` and `last` or is refused with `error`. The dates stay empty in a
// refusal, where the test never reads them.
struct DaysRequestCase {
    const char* name;
    std::string line;
    // Empty: decoded; else the error's text.
    std::string error;
    const char* first = "";
    const char* last = "";
};

void PrintTo(const DaysRequestCase& c, std::ostream* os) { *os << c.name; }

class DaysRequestTest : public testing::TestWithParam<DaysRequestCase> {};

// Both outcomes share one body: a line that decodes runs through the checks in the try, a refusal
// lands in the catch. A row that should be refused but decodes stops at the assertion, before its
// empty dates are compared.
TEST_P(DaysRequestTest, DecodesOrSaysWhy) {
    const DaysRequestCase& c = GetParam();
    try {
        const ViewerRequest request = decodeRequest(QByteArray::fromStdString(c.line));
        ASSERT_TRUE(c.error.empty()) << "decoded: " << c.line;
        EXPECT_EQ(request.op, ViewerRequest::Op::Days);
        EXPECT_EQ(request.span.first, QDate::fromString(c.first, Qt::ISODate));
        EXPECT_EQ(request.span.last, QDate::fromString(c.last, Qt::ISODate));
        // What the viewer's side encodes, the service's side decodes the same.
        const ViewerRequest back = decodeRequest(encodeRequest(request));
        EXPECT_EQ(back.serial, request.serial);
        EXPECT_EQ(back.span.first, request.span.first);
        EXPECT_EQ(back.span.last, request.span.last);
    } catch (const BadViewerRequest& error) {
        // The whole text is compared, so a reworded message breaks its row; so does a refusal
        // where `error` is empty.
        EXPECT_EQ(error.what(), c.error) << c.line;
    }
}

// Puts `first` and `last` into the JSON as they are, so the caller brings the quotes: with them
// the date is a string, without them 20261210 is the number that DateAsNumber needs.
std::string days(const std::string& serial, const std::string& first, const std::string& last) {
    return R"({"op":"days","serial":")" + serial + R"(","first":)" + first + R"(,"last":)" +
           last + "}";
}

// One of the rows expecting this text is a "runs" request: both requests refuse a bad serial in
// the same words.
const std::string kSerialRule = "a serial is 1 to 64 letters, digits, '-' or '_'";

// A span counts both its ends: 2024-01-01 to 2024-12-31 is 366 days in a leap year and passes, one
// day further is 367 and does not. The 65 letters of SerialTooLong are one over the longest
// serial. A missing `last` gets the same words as a malformed one.
INSTANTIATE_TEST_SUITE_P(
    Lines, DaysRequestTest,
    testing::Values(
        DaysRequestCase{"AWeek", days("PV000001", "\"2026-12-10\"", "\"2026-12-17\""), "",
                        "2026-12-10", "2026-12-17"},
        DaysRequestCase{"OneDay", days("PV-0_1", "\"2026-12-17\"", "\"2026-12-17\""), "",
                        "2026-12-17", "2026-12-17"},
        DaysRequestCase{"AYearOverALeapDay", days("PV1", "\"2024-01-01\"", "\"2024-12-31\""), "",
                        "2024-01-01", "2024-12-31"},
        DaysRequestCase{"OneDayTooMany", days("PV1", "\"2024-01-01\"", "\"2025-01-01\""),
                        "a span of days holds at most 366 days"},
        DaysRequestCase{"Reversed", days("PV1", "\"2026-12-17\"", "\"2026-12-10\""),
                        "\"last\" comes before \"first\""},
        DaysRequestCase{"NoSuchMonth", days("PV1", "\"2026-13-01\"", "\"2026-12-10\""),
                        "\"first\" must be a date, YYYY-MM-DD"},
        DaysRequestCase{"ShortDate", days("PV1", "\"2026-12-10\"", "\"2026-12-1\""),
                        "\"last\" must be a date, YYYY-MM-DD"},
        DaysRequestCase{"DateAsNumber", days("PV1", "20261210", "\"2026-12-10\""),
                        "\"first\" must be a date, YYYY-MM-DD"},
        DaysRequestCase{"DateWithTime", days("PV1", "\"2026-12-10T10:00:00\"", "\"2026-12-10\""),
                        "\"first\" must be a date, YYYY-MM-DD"},
        DaysRequestCase{"NoLast", R"({"op":"days","serial":"PV1","first":"2026-12-10"})",
                        "\"last\" must be a date, YYYY-MM-DD"},
        DaysRequestCase{"NoSerial", R"({"op":"days","first":"2026-12-10","last":"2026-12-10"})",
                        "\"serial\" must be a string"},
        DaysRequestCase{"SerialOutOfTheFolder",
                        days("../../etc/x", "\"2026-12-10\"", "\"2026-12-10\""), kSerialRule},
        DaysRequestCase{"SerialWithASpace", days("PV 1", "\"2026-12-10\"", "\"2026-12-10\""),
                        kSerialRule},
        DaysRequestCase{"SerialTooLong",
                        days(std::string(65, 'P'), "\"2026-12-10\"", "\"2026-12-10\""),
                        kSerialRule},
        DaysRequestCase{"RunsSerialOutOfTheFolder", R"({"op":"runs","serials":["a/b"],"days":2})",
                        kSerialRule}),
    [](const auto& info) { return std::string(info.param.name); });

// Every state, with and without a gap before it, steps of 0 ms and of days,
// over more than one line.
TEST(DaysAnswerTest, ReadingsNotesAndEndComeBackAsTheyWent) {
    ReadingHistory history;
    // Local time, on the night the clocks go back in Central Europe, where 02:30 comes twice. The
    // series itself runs in milliseconds, which do not repeat.
    const std::int64_t start = QDateTime(QDate(2026, 10, 25), QTime(2, 30)).toMSecsSinceEpoch();
    const ReadingState states[] = {ReadingState::InitialDelay, ReadingState::VacuumOk,
                                   ReadingState::VacuumWarning, ReadingState::MonitorError};
    const std::size_t count = kDaysReadingsPerLine + 7;
    for (std::size_t i = 0; i < count; ++i) {
        // Readings go in pairs at one time, so the steps alternate between 0 and 100 ms. From
        // index 6 on a day is added: reading 5 lies 200 ms after the start, reading 6 at
        // 86,400,300 ms.
        const std::int64_t at = start + static_cast<std::int64_t>(i / 2) * 100 +
                                (i == 5 ? 0 : (i > 5 ? 86'400'000 : 0));
        // States repeat every four readings and gaps every three, so twelve readings cover each
        // state both with and without a gap. Reading 9 goes below zero: 760 - 9 - 900 = -149.
        history.append(at, 760 - static_cast<int>(i % 800) - (i == 9 ? 900 : 0), states[i % 4],
                       i % 3 == 1);
    }
    std::vector<ReadingHistory::Entry> back;
    for (std::size_t first = 0; first < count; first += kDaysReadingsPerLine) {
        // The end index is exclusive; the minimum keeps the last line from reaching past the
        // history.
        const QByteArray line = encodeDaysReadings(
            "PV000001", history, first, std::min(first + kDaysReadingsPerLine, count));
        ASSERT_TRUE(line.endsWith('\n'));
        // One newline, at the very end: another inside would make a reader that cuts at newlines
        // see two broken messages.
        ASSERT_EQ(line.count('\n'), 1);
        const ServiceMessage message = decodeServiceMessage(line);
        ASSERT_EQ(message.type, ServiceMessage::Type::Days);
        EXPECT_EQ(message.serial, "PV000001");
        back.insert(back.end(), message.entries.begin(), message.entries.end());
    }
    ASSERT_EQ(back.size(), count);
    for (std::size_t i = 0; i < count; ++i) {
        // Compared with what the history holds, not with the numbers passed to `append`.
        const ReadingHistory::Entry sent = history.at(i);
        EXPECT_EQ(back[i].position, sent.position) << i;
        EXPECT_EQ(back[i].value, sent.value) << i;
        EXPECT_EQ(back[i].state, sent.state) << i;
        EXPECT_EQ(back[i].gapBefore, sent.gapBefore) << i;
    }

    DayNote note;
    note.day = QDate(2026, 12, 12);
    note.skippedLines = 3;
    // Larger than 16 bits can hold, so a narrower field on the way would change it.
    note.cutLine = 86407;
    note.problem = "not a data log";
    const ServiceMessage day = decodeServiceMessage(encodeDayNote("PV000001", note));
    ASSERT_EQ(day.type, ServiceMessage::Type::Day);
    EXPECT_EQ(day.day.day, note.day);
    EXPECT_FALSE(day.day.missing);
    EXPECT_EQ(day.day.skippedLines, 3);
    EXPECT_EQ(day.day.cutLine, 86407);
    EXPECT_EQ(day.day.problem, "not a data log");
    note = DayNote{};
    note.day = QDate(2026, 12, 13);
    note.missing = true;
    EXPECT_TRUE(decodeServiceMessage(encodeDayNote("PV000001", note)).day.missing);

    const ServiceMessage end = decodeServiceMessage(encodeDaysEnd("PV000001"));
    EXPECT_EQ(end.type, ServiceMessage::Type::DaysEnd);
    EXPECT_EQ(end.serial, "PV000001");
}

class BadDaysLineTest : public testing::TestWithParam<const char*> {};

// Answer lines raise a type of their own, BadViewerMessage, where requests raise BadViewerRequest;
// an unrelated exception fails the row as much as none.
TEST_P(BadDaysLineTest, Raises) {
    EXPECT_THROW(decodeServiceMessage(GetParam()), BadViewerMessage) << GetParam();
}

// Rows break one thing each: two steps for one value, a step back in time, a state letter or a
// value that is not taken, a fraction, a missing field, a day that is no date, 0 in place of
// false.
INSTANTIATE_TEST_SUITE_P(
    Lines, BadDaysLineTest,
    testing::Values(
        R"({"type":"days","serial":"PV1","at":0,"steps":[0,1],"values":[1],"states":"oo"})",
        R"({"type":"days","serial":"PV1","at":0,"steps":[0,-1],"values":[1,2],"states":"oo"})",
        R"({"type":"days","serial":"PV1","at":0,"steps":[0],"values":[1],"states":"x"})",
        R"({"type":"days","serial":"PV1","at":0,"steps":[0],"values":[40000],"states":"o"})",
        R"({"type":"days","serial":"PV1","at":0,"steps":[0.5],"values":[1],"states":"o"})",
        R"({"type":"days","serial":"PV1","steps":[0],"values":[1],"states":"o"})",
        R"({"type":"days","at":0,"steps":[0],"values":[1],"states":"o"})",
        R"({"type":"day","serial":"PV1","day":"yesterday","missing":false,"skipped":0,"cut":0,"problem":""})",
        R"({"type":"day","serial":"PV1","day":"2026-12-12","missing":0,"skipped":0,"cut":0,"problem":""})",
        R"({"type":"days-end"})"));

}  // namespace
}  // namespace pravolix
