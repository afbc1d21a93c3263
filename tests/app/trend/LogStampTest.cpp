// A record's date and time, written from a moment without a QDateTime a
// record, reads as the QDateTime-made text always did: across both clock
// changes, midnight, a leap day and the year's end, and in zones whose
// offsets or changes fall inside an hour.
#include <gtest/gtest.h>

#include <QDateTime>
#include <cstdint>
#include <string>

#include "LocalHours.h"
#include "LocalZone.h"
#include "LogFormat.h"

namespace pravolix::test {
namespace {

// The record as QDateTime's own texts make it.
std::string recordByQt(const LogFormat& format, const std::string& reading, const QDateTime& time) {
    const auto text = [&](const char* pattern) { return time.toString(pattern).toStdString(); };
    return text("dd.MM.yyyy") + format.separator + text("hh") + format.timeSeparator + text("mm") +
           format.timeSeparator + text("ss") + format.separator + reading + "\r\n";
}

struct ClockCase {
    const char* name;
    const char* zone;
    // The moment of the change, in UTC.
    const char* utc;
};

void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.name; }

class RecordTimes : public ::testing::TestWithParam<ClockCase> {};

// Two hours either side, in steps of 997 ms so every phase of the second
// comes up, forwards as a log is written and backwards as a clock set back.
TEST_P(RecordTimes, ReadAsQtWritesThem) {
    const LocalZone zone(GetParam().zone);
    const std::int64_t change =
        QDateTime::fromString(QString::fromLatin1(GetParam().utc), Qt::ISODate).toMSecsSinceEpoch();
    ASSERT_GT(change, 0) << GetParam().utc;
    for (const LogFormat format : {LogFormat{}, LogFormat{true, ';', '.'}}) {
        for (const std::int64_t step : {997, -997}) {
            LocalHours hours;
            const std::int64_t from = change - step * 7222;
            for (int i = 0; i < 2 * 7222; ++i) {
                const std::int64_t moment = from + step * i;
                const QDateTime local = QDateTime::fromMSecsSinceEpoch(moment);
                const std::string expected = recordByQt(format, "742", local);
                ASSERT_EQ(format.record("742", hours.stampOf(moment)), expected)
                    << local.toString(Qt::ISODateWithMs).toStdString();
                ASSERT_EQ(format.record("742", local), expected)
                    << local.toString(Qt::ISODateWithMs).toStdString();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, RecordTimes,
    ::testing::Values(ClockCase{"BerlinSpringForward", "Europe/Berlin", "2024-03-31T01:00:00Z"},
                      ClockCase{"BerlinFallBack", "Europe/Berlin", "2024-10-27T01:00:00Z"},
                      ClockCase{"BerlinMidnight", "Europe/Berlin", "2024-01-31T23:00:00Z"},
                      ClockCase{"BerlinLeapDay", "Europe/Berlin", "2024-02-28T23:00:00Z"},
                      ClockCase{"BerlinYearEnd", "Europe/Berlin", "2024-12-31T23:00:00Z"},
                      ClockCase{"KolkataMidnight", "Asia/Kolkata", "2024-01-31T18:30:00Z"},
                      ClockCase{"KathmanduYearEnd", "Asia/Kathmandu", "2024-12-31T18:15:00Z"},
                      // Half an hour forward, on the half hour of UTC.
                      ClockCase{"LordHoweSpringForward", "Australia/Lord_Howe",
                                "2024-10-05T15:30:00Z"},
                      ClockCase{"NewYorkFallBack", "America/New_York", "2024-11-03T06:00:00Z"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecordTimes, DatesBeyondTheTextAreRefused) {
    const LogFormat format;
    EXPECT_THROW(format.record("742", LogStamp{0, 12, 31, 23, 59, 59}), std::runtime_error);
    EXPECT_THROW(format.record("742", LogStamp{10000, 1, 1, 0, 0, 0}), std::runtime_error);
    EXPECT_EQ(format.record("742", LogStamp{1, 1, 1, 0, 0, 0}), "01.01.1\t00:00:00\t742\r\n")
        << "the year as a plain number";
    EXPECT_EQ(format.record("742", LogStamp{9999, 12, 31, 23, 59, 59}),
              "31.12.9999\t23:59:59\t742\r\n");
    EXPECT_EQ((LogFormat{false, '\t', ':'}).record("742", LogStamp{}), "742\r\n")
        << "without time stamps the clock does not matter";
}

}  // namespace
}  // namespace pravolix::test
