#include <gtest/gtest.h>

#include <QDateTime>
#include <string>
#include <vector>

#include "DataLogFile.h"
#include "DataLogReader.h"
#include "LogFormat.h"
#include "TempDir.h"

namespace pravolix::test {
namespace {

struct Logged {
    QDateTime time;
    int value;
};

// A log written by the program's own format and file classes.
std::string writeLog(const LogFormat& format, const std::vector<Logged>& readings) {
    TempDir dir;
    DataLogFile log;
    log.create(dir.file("log.txt"));
    log.write(format.header("1.0.2.7", "PV000001"));
    for (const Logged& reading : readings)
        log.write(format.record(std::to_string(reading.value), reading.time));
    log.close();
    return readFile(dir.file("log.txt"));
}

std::vector<Logged> pumpDown() {
    const QDateTime start(QDate(2024, 1, 31), QTime(23, 59, 57));
    std::vector<Logged> readings;
    const int values[] = {760, 612, 999, 101, 100, 25, 9, 0, -5, -99, 42};
    for (int i = 0; i < 11; ++i) readings.push_back({start.addSecs(i), values[i]});
    return readings;
}

struct RoundTrip {
    const char* name;
    LogFormat format;
};

class LogReadBack : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(LogReadBack, GivesTheLoggedPoints) {
    const LogFormat& format = GetParam().format;
    const auto logged = pumpDown();
    const ReadingHistory history = readDataLog(writeLog(format, logged), 100);
    ASSERT_EQ(history.size(), logged.size());
    EXPECT_EQ(history.timed(), format.useTimeStamp);
    for (std::size_t i = 0; i < logged.size(); ++i) {
        const auto entry = history.at(i);
        EXPECT_EQ(entry.value, logged[i].value) << i;
        EXPECT_EQ(entry.position, format.useTimeStamp ? logged[i].time.toMSecsSinceEpoch()
                                                      : static_cast<std::int64_t>(i + 1))
            << i;
    }
    // A log tells no delay: marks come from the warning level and the threshold.
    EXPECT_EQ(history.at(2).state, ReadingState::VacuumWarning);
    EXPECT_EQ(history.at(4).state, ReadingState::VacuumOk);
    EXPECT_EQ(history.at(6).state, ReadingState::MonitorError);
    EXPECT_EQ(history.at(8).state, ReadingState::MonitorError);
}

INSTANTIATE_TEST_SUITE_P(Separators, LogReadBack,
                         ::testing::Values(RoundTrip{"Tab", {true, '\t', ':'}},
                                           RoundTrip{"Semicolon", {true, ';', ':'}},
                                           RoundTrip{"TabNoTime", {false, '\t', ':'}},
                                           RoundTrip{"SemicolonNoTime", {false, ';', ':'}},
                                           RoundTrip{"LocaleDotTime", {true, ',', '.'}},
                                           RoundTrip{"LineFeedSeparator", {true, '\n', ':'}},
                                           RoundTrip{"CarriageReturnSeparator", {true, '\r', ':'}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DataLogReader, HeaderOnlyIsAnEmptyLog) {
    EXPECT_TRUE(readDataLog(writeLog({true, ';', ':'}, {}), 100).empty());
    EXPECT_TRUE(readDataLog(writeLog({false, ';', ':'}, {}), 100).empty());
}

struct BadFile {
    const char* name;
    std::string bytes;
    const char* message;
};

const std::string kHeader =
    "ORVANE PRAVOLIX LOG FILE\r\n-------------------------------\r\n"
    "Application Version   : 1.0.2.7\r\nPravolix Serial Number   : PV1\r\n"
    "-------------------------------\r\n\r\n";

class BadLogs : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadLogs, NameTheFirstBadLine) {
    try {
        readDataLog(GetParam().bytes, 100);
        FAIL() << "accepted";
    } catch (const NotADataLog& error) {
        EXPECT_STREQ(error.what(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadLogs,
    ::testing::Values(
        BadFile{"Empty", "", "line 1 is not the data log header: \"\""},
        BadFile{"Spreadsheet", "Time;mm Hg\r\n14:25:03;742\r\n",
                "line 1 is not the data log header: \"Time;mm Hg\""},
        BadFile{"NoRule", "ORVANE PRAVOLIX LOG FILE\r\nhello\r\n",
                "line 2 is not the data log header: \"hello\""},
        BadFile{"ColumnTitles", kHeader + "DATE;TIME;mbar\r\n",
                "line 7 is not the column titles: \"DATE;TIME;mbar\""},
        BadFile{"BadDate",
                kHeader + "DATE;TIME;mm Hg\r\n31.01.2024;14:25:03;742\r\n"
                          "32.01.2024;14:25:04;741\r\n",
                "line 9 is not a reading: \"32.01.2024;14:25:04;741\""},
        BadFile{"OtherSeparator", kHeader + "DATE;TIME;mm Hg\r\n31.01.2024\t14:25:03\t742\r\n",
                "line 8 is not a reading: \"31.01.2024?14:25:03?742\""},
        BadFile{"ValueMissingItsTime", kHeader + "DATE;TIME;mm Hg\r\n742\r\n",
                "line 8 is not a reading: \"742\""},
        BadFile{"ValueOutOfRange", kHeader + "742\r\n1000\r\n",
                "line 8 is not a reading: \"1000\""},
        BadFile{"TextAfterTheValue", kHeader + "742\r\n741 mm Hg\r\n",
                "line 8 is not a reading: \"741 mm Hg\""},
        BadFile{"BlankLine", kHeader + "742\r\n\r\n740\r\n", "line 8 is not a reading: \"\""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pravolix::test
