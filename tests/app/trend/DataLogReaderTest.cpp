/*
 * Writes logs with the program's own format and file classes, damages or cuts some of them, and
 * checks what the reader makes of the bytes. pumpDown gives a short run of readings, longLog a
 * long one with silences and a clock set back. The reader is driven in two ways, with the whole
 * text at once or through a source function that fills its buffer piece by piece, and both must
 * agree. A damaged log is refused with a message naming its first bad line, while a log cut within
 * its last record keeps the whole records before it.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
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

// One reading a second from 23:59:57, so the fourth falls on midnight and the logged date changes
// midway. The values reach from 999 down to -99 and include 100, the warning level the tests pass.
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
    // Without time stamps there is no moment to give, so the history is untimed and a reading's
    // position is its number in the log, counted from 1.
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
    // Entry 4 is 100, exactly the warning level given to the reader, and still ok; entry 2, 999,
    // lies above it. The 9 and -5 below are under the level too, but too low to pass as good
    // vacuum.
    EXPECT_EQ(history.at(4).state, ReadingState::VacuumOk);
    EXPECT_EQ(history.at(6).state, ReadingState::MonitorError);
    EXPECT_EQ(history.at(8).state, ReadingState::MonitorError);
}

// The last two rows use half of the CR LF line ending as the separator, so the reader may end a
// record only at the pair: a lone line feed or carriage return is a field boundary inside the
// record.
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

// The column titles settle the layout: after titles with semicolons a record with tabs is refused,
// its tabs told as question marks, and so is a bare value. Only the last line may be an incomplete
// record: the same stump before another record is an error, and so is a final x, which begins no
// record.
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
        BadFile{"BlankLine", kHeader + "742\r\n\r\n740\r\n", "line 8 is not a reading: \"\""},
        BadFile{"CutOffRecordBeforeTheLast",
                kHeader + "DATE;TIME;mm Hg\r\n31.01.2024;14:25:03;742\r\n31.01.2024;14:2\r\n"
                          "31.01.2024;14:25:05;740\r\n",
                "line 9 is not a reading: \"31.01.2024;14:2\""},
        BadFile{"NotARecordAtTheEnd", kHeader + "DATE;TIME;mm Hg\r\n31.01.2024;14:25:03;742\r\nx",
                "line 9 is not a reading: \"x\""},
        BadFile{"CutOffInTheHeader", "ORVANE PRAVOLIX LOG FILE\r\n---------",
                "line 2 is not the data log header: \"---------\""}),
    [](const auto& info) { return std::string(info.param.name); });

// A power cut in the middle of the last record: every whole record reads
// back, and the cut line is told, not taken as a reading. Cut at every byte
// of the last record, in each layout, through a buffer as small as it goes.
class CutLog : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(CutLog, ShowsEveryWholeRecordAndTellsTheCutLine) {
    const LogFormat& format = GetParam().format;
    const auto logged = pumpDown();
    const std::string bytes = writeLog(format, logged);
    const std::string last = format.record(std::to_string(logged.back().value), logged.back().time);
    const std::size_t lastStarts = bytes.size() - last.size();
    const int lastLine = (format.useTimeStamp ? 7 : 6) + static_cast<int>(logged.size());
    const auto read = [](const std::string& log, std::size_t buffer) {
        std::string_view rest = log;
        return readDataLog(
            [&](char* into, std::size_t room) {
                const std::size_t count = std::min(room, rest.size());
                std::copy_n(rest.data(), count, into);
                rest.remove_prefix(count);
                return count;
            },
            100, {}, buffer);
    };
    // From one byte left to one byte missing; at 0 the log would simply be whole with ten records.
    // Even with all of 42 there, a record without its full line end counts as cut, as digits could
    // be lost: cut after the 4, it would read as 4.
    for (std::size_t cut = 1; cut < last.size(); ++cut) {
        const std::string cutBytes = bytes.substr(0, lastStarts + cut);
        for (const std::size_t buffer : {std::size_t{256}, kLogReadBuffer}) {
            const auto log = read(cutBytes, buffer);
            ASSERT_TRUE(log.has_value());
            ASSERT_EQ(log->history.size(), logged.size() - 1) << "cut after " << cut << " bytes";
            for (std::size_t i = 0; i + 1 < logged.size(); ++i)
                EXPECT_EQ(log->history.at(i).value, logged[i].value) << i;
            EXPECT_EQ(log->cutLine, lastLine) << "cut after " << cut << " bytes";
        }
    }
    const auto whole = read(bytes, 256);
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->history.size(), logged.size());
    EXPECT_EQ(whole->cutLine, 0) << "a whole log tells no cut";
}

INSTANTIATE_TEST_SUITE_P(Separators, CutLog,
                         ::testing::Values(RoundTrip{"Tab", {true, '\t', ':'}},
                                           RoundTrip{"TabNoTime", {false, '\t', ':'}},
                                           RoundTrip{"LocaleDotTime", {true, ',', '.'}},
                                           RoundTrip{"LineFeedSeparator", {true, '\n', ':'}},
                                           RoundTrip{"CarriageReturnSeparator", {true, '\r', ':'}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every path through the reader, whatever part of the file its buffer holds.
std::optional<DataLog> readInPieces(const std::string& bytes, std::size_t buffer,
                                    std::vector<std::uint64_t>* progress = nullptr,
                                    std::uint64_t stopAfter = ~std::uint64_t{0}) {
    std::size_t at = 0;
    const LogSource source = [&](char* into, std::size_t room) {
        // A source that gives less than asked, as a pipe does.
        const std::size_t count = std::min({room, bytes.size() - at, std::size_t{700}});
        std::copy_n(bytes.data() + at, count, into);
        at += count;
        return count;
    };
    return readDataLog(
        source, 100,
        [&](std::uint64_t read) {
            if (progress) progress->push_back(read);
            // False once stopAfter bytes are read, which makes the reader give up and return no
            // log. The default, the largest 64-bit number, lets it run to the end.
            return read < stopAfter;
        },
        buffer);
}

std::string longLog() {
    // Several readings a second, silences, a clock set back.
    std::vector<Logged> readings;
    QDateTime time(QDate(2024, 1, 31), QTime(23, 0, 0));
    for (int i = 0; i < 3000; ++i) {
        readings.push_back({time, (i * 37) % 1099 - 99});
        // The usual step is 250 ms. Silences of 60.25 s follow readings 499, 999, 1499, 1999 and
        // 2499, and the clock goes back 6.75 s after 899, 1799 and 2699. The step after 2999, the
        // last reading, is never logged, so 8 breaks remain.
        time = time.addMSecs(i % 500 == 499 ? 60250 : i % 900 == 899 ? -6750 : 250);
    }
    return writeLog({true, '\n', ':'}, readings);
}

TEST(DataLogReader, ReadsTheSameWhateverItsBufferHolds) {
    const std::string bytes = longLog();
    const ReadingHistory whole = readDataLog(bytes, 100);
    ASSERT_EQ(whole.size(), 3000u);
    // A record with a three-character value takes 25 bytes, and none of these sizes is a multiple
    // of that, so the buffer ends at changing places inside records.
    for (const std::size_t buffer : {std::size_t{256}, std::size_t{257}, std::size_t{4099}}) {
        const auto pieces = readInPieces(bytes, buffer);
        ASSERT_TRUE(pieces);
        EXPECT_EQ(pieces->serial, "PV000001");
        ASSERT_EQ(pieces->history.size(), whole.size());
        int gaps = 0;
        for (std::size_t i = 0; i < whole.size(); ++i) {
            const auto a = whole.at(i);
            const auto b = pieces->history.at(i);
            ASSERT_EQ(std::tie(a.position, a.value, a.state, a.gapBefore),
                      std::tie(b.position, b.value, b.state, b.gapBefore))
                << i << " with a buffer of " << buffer;
            gaps += a.gapBefore;
        }
        EXPECT_EQ(gaps, 8) << "5 silences and 3 clocks set back";
    }
    // A bad line deep in the file is named the same way.
    std::string bad = bytes;
    // 100 times 25 bytes is about a hundred records before the end, many buffers into the file.
    // Whichever byte of a record this hits, the x spoils it.
    bad.replace(bad.size() - 25 * 100, 1, "x");
    std::string message;
    // The expected message comes from reading the whole text at once; if nothing is thrown it
    // stays empty and the ASSERT below stops the test.
    try {
        readDataLog(bad, 100);
    } catch (const NotADataLog& error) {
        message = error.what();
    }
    ASSERT_NE(message.find("is not a reading"), std::string::npos) << message;
    for (const std::size_t buffer : {std::size_t{256}, std::size_t{300}})
        EXPECT_THROW(
            {
                try {
                    readInPieces(bad, buffer);
                } catch (const NotADataLog& error) {
                    EXPECT_EQ(error.what(), message);
                    // Thrown on, since EXPECT_THROW has to see the exception leave the block; the
                    // inner catch only compares the text.
                    throw;
                }
            },
            NotADataLog);
}

TEST(DataLogReader, TellsItsProgressAndStopsWhenTold) {
    const std::string bytes = longLog();
    std::vector<std::uint64_t> progress;
    ASSERT_TRUE(readInPieces(bytes, 4096, &progress));
    ASSERT_GT(progress.size(), 2u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), bytes.size());
    progress.clear();
    EXPECT_FALSE(readInPieces(bytes, 4096, &progress, 8192)) << "stopped";
    // At most 12288 bytes, one buffer of 4096 past the limit of 8192. The callback notes each
    // count before it answers, so the refused one is among them.
    EXPECT_LE(progress.back(), 3 * 4096u) << "soon after it was told";
}

// Runs with TZ=Europe/Berlin: each record reads back as the moment it was
// written, through the hour the clock skips and the hour it repeats: the
// log keeps the wall clock only, and the second pass through the repeated
// hour comes after the first in the log, so it is the later one.
TEST(DataLogReader, LocalTimesAcrossClockChanges) {
    for (const QDate night : {QDate(2024, 3, 30), QDate(2024, 10, 26)}) {
        std::vector<Logged> readings;
        const QDateTime start(night, QTime(22, 0, 0));
        // addSecs counts elapsed time, so the readings stay 427 or 367 s apart through the change.
        // In the log the clock does jump: 01:58:58 is followed by 03:05:05 in March, and 02:54:54
        // by 02:01:01 in October.
        for (int minutes = 0; minutes < 8 * 60; minutes += 7)
            readings.push_back({start.addSecs(minutes * 60 + minutes % 60), 500});
        // In a time zone without clock changes the checks below would pass and prove nothing.
        ASSERT_NE(readings.front().time.offsetFromUtc(), readings.back().time.offsetFromUtc())
            << "the clock changes in this night";
        const ReadingHistory history = readDataLog(writeLog({true, ';', ':'}, readings), 100);
        ASSERT_EQ(history.size(), readings.size());
        for (std::size_t i = 0; i < readings.size(); ++i) {
            EXPECT_EQ(history.at(i).position, readings[i].time.toMSecsSinceEpoch())
                << readings[i].time.toString(Qt::ISODate).toStdString();
            // The clock's jump is no silence: the March step looks like 3967 s on the wall clock,
            // over three times the median, but only 367 s passed.
            EXPECT_FALSE(history.at(i).gapBefore) << i;
        }
    }
}

}  // namespace
}  // namespace pravolix::test
