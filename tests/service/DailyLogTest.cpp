#include <gtest/gtest.h>
#include <sys/mount.h>

#include <QDir>
#include <filesystem>

#include "DailyLog.h"
#include "DataLogReader.h"
#include "TempDir.h"

namespace pravolix {
namespace {

using test::readFile;

const std::string kHeader =
    "ORVANE PRAVOLIX LOG FILE\r\n-------------------------------\r\n"
    "Application Version   : 1.0.2.7\r\nPravolix Serial Number   : PV000001\r\n"
    "-------------------------------\r\n\r\nDATE\tTIME\tmm Hg\r\n";

QDateTime at(const char* text) { return QDateTime::fromString(text, Qt::ISODate); }

struct Taken {
    const char* time;
    const char* value;
};

struct DayCase {
    const char* name;
    std::vector<Taken> readings;
    // File date (yymmdd) and its records after the header.
    std::vector<std::pair<std::string, std::string>> files;
};

class DailyLogDays : public ::testing::TestWithParam<DayCase> {};

TEST_P(DailyLogDays, EachReadingLandsOnceInItsDaysFile) {
    test::TempDir folder;
    DailyLog log(folder.path(), "PV000001", "1.0.2.7");
    for (const Taken& reading : GetParam().readings) log.write(reading.value, at(reading.time));
    log.close();
    const auto names = QDir(QString::fromStdString(folder.path())).entryList(QDir::Files);
    ASSERT_EQ(static_cast<std::size_t>(names.size()), GetParam().files.size())
        << names.join(' ').toStdString();
    for (const auto& [day, records] : GetParam().files)
        EXPECT_EQ(readFile(folder.file("PRAVOLIX_PV000001_" + day + ".txt")), kHeader + records);
}

INSTANTIATE_TEST_SUITE_P(
    , DailyLogDays,
    ::testing::Values(
        DayCase{"Midnight",
                {{"2026-12-16T23:59:58", "50"},
                 {"2026-12-16T23:59:59", "51"},
                 {"2026-12-17T00:00:00", "52"},
                 {"2026-12-17T00:00:01", "53"}},
                {{"261216", "16.12.2026\t23:59:58\t50\r\n16.12.2026\t23:59:59\t51\r\n"},
                 {"261217", "17.12.2026\t00:00:00\t52\r\n17.12.2026\t00:00:01\t53\r\n"}}},
        // Set back an hour after midnight: the closed day is not reopened.
        DayCase{"ClockSetBack",
                {{"2026-12-16T23:59:59", "50"},
                 {"2026-12-17T00:00:30", "51"},
                 {"2026-12-16T23:00:31", "52"},
                 {"2026-12-17T00:00:32", "53"}},
                {{"261216", "16.12.2026\t23:59:59\t50\r\n"},
                 {"261217",
                  "17.12.2026\t00:00:30\t51\r\n16.12.2026\t23:00:31\t52\r\n"
                  "17.12.2026\t00:00:32\t53\r\n"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DailyLogTest, ARestartTheSameDayAddsToTheFileWithoutASecondHeader) {
    test::TempDir folder;
    {
        DailyLog log(folder.path(), "PV000001", "1.0.2.7");
        log.write("50", at("2026-12-16T10:00:00"));
        log.close();
    }
    DailyLog again(folder.path(), "PV000001", "1.0.2.7");
    again.write("51", at("2026-12-16T10:00:05"));
    again.close();
    EXPECT_EQ(readFile(folder.file("PRAVOLIX_PV000001_261216.txt")),
              kHeader + "16.12.2026\t10:00:00\t50\r\n16.12.2026\t10:00:05\t51\r\n");
}

// One rule for a serial in every name: the daily log's and the picture's
// agree, and a name the service has written keeps its spelling.
TEST(DailyLogTest, ASerialIsMadeSafeTheSameWayInEveryName) {
    const struct {
        const char* serial;
        const char* inName;
    } cases[] = {{"PV000001", "PV000001"}, {"../PV 1", "___PV_1"}, {"PV.01", "PV_01"},
                 {"a-b_C9", "a-b_C9"},     {"", "_"},              {"\xc3\xa4\t", "___"}};
    const QDateTime at(QDate(2026, 1, 2), QTime(3, 4, 5));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        const std::string inName = c.inName;
        EXPECT_EQ(LogFormat::dailyFileName(c.serial, at.date()),
                  "PRAVOLIX_" + inName + "_260102.txt");
        EXPECT_EQ(LogFormat::stampedFileName(c.serial, at, "png"),
                  "PRAVOLIX_" + inName + "_260102_030405.png");
    }
    DailyLog log("/var/log/pravolix", "../PV 1", "1.0.2.7");
    EXPECT_EQ(log.pathFor(at.date()), "/var/log/pravolix/PRAVOLIX____PV_1_260102.txt");
    EXPECT_THROW(LogFormat::dailyFileName("PV000001", QDate()), std::runtime_error);
}

// A power cut while a record was written leaves it half there: the next start
// that day takes it back, so the next record has a line of its own; a header
// cut short is finished. Cut at every byte of a log of two records.
TEST(DailyLogTest, AnAppendAfterACutStartsOnALineOfItsOwn) {
    const std::string records = "16.12.2026\t10:00:00\t50\r\n16.12.2026\t10:00:01\t742\r\n";
    const std::string whole = kHeader + records;
    const std::string next = "16.12.2026\t10:00:05\t52\r\n";
    test::TempDir folder;
    const std::string path = folder.file("PRAVOLIX_PV000001_261216.txt");
    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
        test::writeFile(path, whole.substr(0, cut));
        DailyLog log(folder.path(), "PV000001", "1.0.2.7");
        log.write("52", at("2026-12-16T10:00:05"));
        log.close();
        // What stays: every line the cut left whole, the header at least.
        const std::size_t lineEnd = whole.rfind("\r\n", cut < 2 ? 0 : cut - 2);
        const std::size_t kept = cut < 2 || lineEnd == std::string::npos ? 0 : lineEnd + 2;
        const std::string expected = whole.substr(0, std::max(kept, kHeader.size())) + next;
        ASSERT_EQ(readFile(path), expected) << "cut after " << cut << " bytes";
        const ReadingHistory history = readDataLog(readFile(path), 100);
        ASSERT_FALSE(history.empty());
        EXPECT_EQ(history.at(history.size() - 1).value, 52) << "cut after " << cut << " bytes";
    }
}

// A real full disk: a small tmpfs of our own (needs root, as in CI).
TEST(DailyLogTest, AFullDiskLosesNoRecordHalfAndWritesOnOnceThereIsRoom) {
    test::TempDir folder;
    if (::mount("tmpfs", folder.path().c_str(), "tmpfs", 0, "size=8k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    struct Unmount {
        std::string path;
        // Detached: the sync worker may hold the log open a moment longer.
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{folder.path()};
    const std::string filler = folder.file("filler");
    {
        std::string block(8192, 'x');
        FILE* file = std::fopen(filler.c_str(), "wb");
        std::fwrite(block.data(), 1, block.size(), file);
        std::fclose(file);
    }
    DailyLog log(folder.path(), "PV000001", "1.0.2.7");
    int failures = 0;
    for (int i = 0; i < 3; ++i) {
        try {
            log.write("50", at("2026-12-16T10:00:00"));
        } catch (const std::runtime_error& error) {
            ++failures;
            EXPECT_NE(std::string(error.what()).find("No space left on device"), std::string::npos)
                << error.what();
        }
    }
    EXPECT_EQ(failures, 3);
    std::filesystem::remove(filler);
    log.write("51", at("2026-12-16T10:00:01"));
    log.close();
    EXPECT_EQ(readFile(folder.file("PRAVOLIX_PV000001_261216.txt")),
              kHeader + "16.12.2026\t10:00:01\t51\r\n");
}

}  // namespace
}  // namespace pravolix
