/*
 * Drives the main window through its monitor and log buttons with made-up serial replies and a
 * clock that the tests move by hand, then reads the log file back and compares its bytes. Creation
 * that fails, closing while logging and a failed write are covered the same way. Other tests call
 * the log file and format classes directly, to supply locales, invalid dates and unprintable
 * bytes.
 */
#include <sys/resource.h>

#include <csignal>

#include "DataLogFile.h"
#include "LogFormat.h"
#include "MainFormFixture.h"

namespace pravolix::test {
namespace {

std::string fixture(const std::string& name) {
    return readFile(std::string(PRAVOLIX_FIXTURES) + "/" + name);
}

struct LogCase {
    const char* name;
    const char* settings;
    const char* expectedFile;
};

void PrintTo(const LogCase& c, std::ostream* os) { *os << c.name; }

class LogBytes : public MainFormTest, public ::testing::WithParamInterface<LogCase> {};

TEST_P(LogBytes, MatchTheExpectedFile) {
    attach({monitor("FT123456")});
    start(GetParam().settings);
    form->BitBtn1Click();
    form->sb5Click();
    EXPECT_EQ(session().logFileName(), "PRAVOLIX_240131_142501.txt");
    receive("PRAVOLIX SIM 1.0\r");
    // The log was opened at 14:25:01, as its name says, so the two steps stamp the reading
    // 14:25:03 and the fault 14:25:04.
    clock = clock.addSecs(2);
    receive("mmHg:742\r");
    clock = clock.addSecs(1);
    receive("mmHg:009\r");
    EXPECT_EQ(warningText(), "Monitor Error") << "a fault reading is logged too";
    form->sb6Click();
    EXPECT_EQ(readFile(logPath()), fixture(GetParam().expectedFile));
}

INSTANTIATE_TEST_SUITE_P(
    Files, LogBytes,
    ::testing::Values(LogCase{"Defaults", "", "log_default.txt"},
                      LogCase{"NoTimeStamp", "[System]\nUseTimeStamp=0\n", "log_no_timestamp.txt"},
                      LogCase{"Semicolon", "[System]\nSeparator=;\n", "log_semicolon.txt"}));

TEST_F(MainFormTest, LogButtonsAndAnEmptyLog) {
    attach({monitor("FT1")});
    start();
    form->sb5Click();
    EXPECT_TRUE(session().logging());
    EXPECT_FALSE(c().sb5->isEnabled());
    EXPECT_TRUE(c().sb6->isEnabled());
    EXPECT_EQ(c().sb5->toolTip().toStdString(),
              "Collect vacuum data to disk (Ctrl+L)\nWriting " + logPath())
        << "the full path, while the status bar keeps its texts";
    form->sb6Click();
    EXPECT_FALSE(session().logging());
    EXPECT_EQ(c().sb5->toolTip().toStdString(), "Collect vacuum data to disk (Ctrl+L)");
    EXPECT_TRUE(c().sb5->isEnabled());
    EXPECT_FALSE(c().sb6->isEnabled());
    const std::string log = readFile(logPath());
    EXPECT_EQ(log.substr(log.size() - 17), "DATE\tTIME\tmm Hg\r\n") << "only the header";
}

// File names resolve to one second and the clock stands still here, so both logs get the same
// name. The second creation must empty the file, or the 500 of the first log would still be found.
TEST_F(MainFormTest, SecondLogInTheSameSecondReplacesTheFirst) {
    attach({monitor("FT1")});
    start("[Config]\nDelay=0\n");
    form->sb5Click();
    receive("mmHg:500\r");
    form->sb6Click();
    form->sb5Click();
    form->sb6Click();
    EXPECT_EQ(readFile(logPath()).find("500"), std::string::npos);
}

TEST_F(MainFormTest, CloseWhileLoggingLeavesEveryRecord) {
    attach({monitor("FT1")});
    start();
    form->BitBtn1Click();
    form->sb5Click();
    for (int i = 0; i < 50; ++i) receive("mmHg:" + std::to_string(100 + i) + "\r");
    const std::string path = logPath();
    EXPECT_NE(readFile(path).find("\t149\r\n"), std::string::npos) << "written as it arrives";
    form->close();
    const std::string log = readFile(path);
    // A record takes 10 + 1 + 8 + 1 + 3 + 2 = 25 bytes. The clock has not moved, so the last of
    // the values 100 to 149 carries the starting time.
    EXPECT_EQ(log.substr(log.size() - 25), "31.01.2024\t14:25:01\t149\r\n");
}

TEST_F(MainFormTest, LogThatCannotBeCreatedLeavesTheButtons) {
    attach({monitor("FT1")});
    start();
    // A folder of that name is in the way.
    QDir().mkpath(QString::fromStdString(dir.file("logs/PRAVOLIX_240131_142501.txt")));
    form->sb5Click();
    // The error is queued rather than shown inside the click, so it is looked for only after this
    // call.
    showDeferredBoxes();
    ASSERT_EQ(boxes->errors.size(), 1u);
    EXPECT_NE(boxes->errors[0].find("PRAVOLIX_240131_142501.txt"), std::string::npos);
    EXPECT_FALSE(session().logging());
    EXPECT_TRUE(c().sb5->isEnabled());
    EXPECT_FALSE(c().sb6->isEnabled());
}

TEST(DataLogFile, SecondWriterIsKeptOutAndTheFileIsNotEmptied) {
    TempDir dir;
    DataLogFile first;
    first.create(dir.file("log.txt"));
    first.write("kept\r\n");
    DataLogFile second;
    // The first writer still holds the file, and its text must survive: the refusal has to come
    // before any truncation.
    EXPECT_THROW(second.create(dir.file("log.txt")), std::runtime_error);
    EXPECT_EQ(readFile(dir.file("log.txt")), "kept\r\n");
    first.close();
    EXPECT_THROW(DataLogFile().create(unwritableFolder() + "/log.txt"), std::runtime_error);
}

// The file-size limit makes writes fail like a full disk, also for root.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // By default SIGXFSZ ends the process; once it is ignored, a write past the limit fails
        // with EFBIG instead, the "File too large" looked for below.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        // Lowering just the soft limit leaves the hard one alone, so the destructor may raise it
        // again without privileges.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

private:
    rlimit saved_{};
};

TEST_F(MainFormTest, FailedRecordIsShownAndLaterRecordsAreWritten) {
    attach({monitor("FT1")});
    start("[System]\nUseTimeStamp=0\n[Config]\nDelay=0\n");
    form->BitBtn1Click();
    form->sb5Click();
    receive("mmHg:101\r");
    const auto before = readFile(logPath()).size();
    {
        // The record 102 with its CR LF needs 5 bytes and 2 still fit, so the write stops half
        // way. The limit ends with this block, before the box is shown and the next record is
        // written.
        FileSizeLimit limit(before + 2);
        receive("mmHg:102\r");
    }
    showDeferredBoxes();
    ASSERT_EQ(boxes->errors.size(), 1u);
    EXPECT_NE(boxes->errors[0].find("File too large"), std::string::npos) << boxes->errors[0];
    EXPECT_EQ(valueText(), "102");
    EXPECT_EQ(c().lbWarning->text().toStdString(), "Vacuum Warning")
        << "the unrecorded reading is judged too";
    receive("mmHg:103\r");
    form->sb6Click();
    const std::string log = readFile(logPath());
    // These 10 bytes are two whole records; had the 2 bytes of the failed one stayed, 103 would
    // not directly follow the line end of 101.
    EXPECT_EQ(log.substr(log.size() - 10), "101\r\n103\r\n") << "no half record left behind";
}

TEST(LogFormat, TimeSeparatorComesFromTheLocale) {
    EXPECT_EQ(timeSeparatorOf(QLocale(QLocale::English, QLocale::UnitedStates)), ':');
    EXPECT_EQ(timeSeparatorOf(QLocale(QLocale::Finnish, QLocale::Finland)), '.');
    const LogFormat format{true, '\t', '.'};
    EXPECT_EQ(format.record("742", QDateTime(QDate(2024, 1, 31), QTime(14, 25, 3))),
              "31.01.2024\t14.25.03\t742\r\n");
    EXPECT_EQ(LogFormat::fileName(QDateTime(QDate(2009, 12, 5), QTime(7, 8, 9))),
              "PRAVOLIX_091205_070809.txt");
}

TEST(LogFormat, InvalidDatesAreRefusedInTheNameAndTheRecord) {
    const LogFormat format{true, '\t', ':'};
    // A null date and 30 February are invalid to Qt. The years -44 and 10000 are valid there but
    // do not fit the four-digit year of a record.
    for (const QDateTime& date :
         {QDateTime(), QDateTime(QDate(2024, 2, 30), QTime(9, 0)),
          QDateTime(QDate(-44, 3, 15), QTime(9, 0)), QDateTime(QDate(10000, 1, 1), QTime(9, 0))}) {
        EXPECT_THROW(LogFormat::fileName(date), std::runtime_error)
            << date.toString().toStdString();
        EXPECT_THROW(format.record("742", date), std::runtime_error);
    }
    const LogFormat withoutTime{false, '\t', ':'};
    EXPECT_EQ(withoutTime.record("742", QDateTime()), "742\r\n")
        << "without time stamps the clock does not matter";
}

TEST(LogFormat, OddSeparatorsAndSerialBytesAreWrittenAsTheyAre) {
    for (const char separator : {'\r', '\n', '\0'}) {
        const LogFormat format{true, separator, ':'};
        const std::string header = format.header("1.0.2.7", std::string("S\xE9\x01N", 4));
        // Adding the separator as a char keeps a zero byte in the expected text, where a C string
        // literal would be cut short at it.
        EXPECT_NE(header.find(std::string("DATE") + separator + "TIME" + separator + "mm Hg\r\n"),
                  std::string::npos);
        EXPECT_NE(header.find(std::string("Number   : S\xE9\x01N\r\n")), std::string::npos);
    }
}

}  // namespace
}  // namespace pravolix::test
