// Which files of a log folder are a monitor's daily logs, by the one naming
// rule the service writes them with: the window's own logs, pictures and
// other programs' files share the folder and the prefix.
#include <gtest/gtest.h>

#include <QDir>
#include <string>
#include <vector>

#include "DailyLogNames.h"
#include "LogFormat.h"
#include "TempDir.h"

namespace pravolix::test {
namespace {

struct NameCase {
    const char* fileName;
    // Empty when it is no daily log.
    const char* serial;
    const char* day;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.fileName; }

class DailyLogNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(DailyLogNameTest, TellsSerialAndDayOfADailyLogOnly) {
    const NameCase& c = GetParam();
    const auto name = dailyLogName(c.fileName);
    if (std::string(c.serial).empty()) {
        EXPECT_FALSE(name) << name->serial;
        return;
    }
    ASSERT_TRUE(name);
    EXPECT_EQ(name->serial, c.serial);
    EXPECT_EQ(name->day, QDate::fromString(QString::fromLatin1(c.day), Qt::ISODate));
    // What the writer names that day, read back.
    EXPECT_EQ(LogFormat::dailyFileName(name->serial, name->day), c.fileName);
}

INSTANTIATE_TEST_SUITE_P(
    Names, DailyLogNameTest,
    testing::Values(NameCase{"PRAVOLIX_PV000001_261021.txt", "PV000001", "2026-10-21"},
                    NameCase{"PRAVOLIX_PV_01-A_261231.txt", "PV_01-A", "2026-12-31"},
                    NameCase{"PRAVOLIX_PV000001_240229.txt", "PV000001", "2024-02-29"},
                    // The serial the writer gives a monitor that told none.
                    NameCase{"PRAVOLIX___261021.txt", "_", "2026-10-21"},
                    // Six digits of a serial, and a "day" that is no time of day.
                    NameCase{"PRAVOLIX_123456_261021.txt", "123456", "2026-10-21"},
                    // The window's own log: its date and time, no serial.
                    NameCase{"PRAVOLIX_261021_080000.txt", "", ""},
                    NameCase{"PRAVOLIX_PV000001_261021_080000.png", "", ""},
                    NameCase{"PRAVOLIX_PV000001_261021_080000.txt", "", ""},
                    NameCase{"PRAVOLIX_PV000001_260229.txt", "", ""},
                    NameCase{"PRAVOLIX_PV000001_261321.txt", "", ""},
                    NameCase{"PRAVOLIX_PV000001_26102.txt", "", ""},
                    NameCase{"PRAVOLIX_PV000001_261021.TXT", "", ""},
                    NameCase{"PRAVOLIX_PV000001_261021.txt.bak", "", ""},
                    NameCase{"PRAVOLIX_PV 01_261021.txt", "", ""},
                    NameCase{"PRAVOLIX__261021.txt", "", ""},
                    NameCase{"PRAVOLIX_261021.txt", "", ""},
                    NameCase{"pravolix_PV000001_261021.txt", "", ""},
                    NameCase{"notes.txt", "", ""}));

TEST(SerialsOfAFolder, EachMonitorOnceWithItsFirstAndLastDayAmongForeignFiles) {
    TempDir dir;
    const std::vector<std::string> files = {
        "PRAVOLIX_PV000002_261027.txt", "PRAVOLIX_PV000001_261021.txt",
        "PRAVOLIX_PV000001_261027.txt", "PRAVOLIX_PV000001_261024.txt",
        "PRAVOLIX_261021_080000.txt",   "PRAVOLIX_PV000001_261021_080000.png",
        "PRAVOLIX_PV000003_261321.txt", "readme.txt"};
    for (const std::string& file : files) writeFile(dir.file(file), "x");
    // A folder named like a log is no log.
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(dir.file("PRAVOLIX_PV000004_261021.txt"))));

    const std::vector<SerialDays> serials = serialsInFolder(dir.path());
    ASSERT_EQ(serials.size(), 2u);
    EXPECT_EQ(serials[0].serial, "PV000001");
    EXPECT_EQ(serials[0].first, QDate(2026, 10, 21));
    EXPECT_EQ(serials[0].last, QDate(2026, 10, 27));
    EXPECT_EQ(serials[0].days, 3);
    EXPECT_EQ(serials[1].serial, "PV000002");
    EXPECT_EQ(serials[1].first, QDate(2026, 10, 27));
    EXPECT_EQ(serials[1].days, 1);
    EXPECT_TRUE(serialsInFolder(dir.file("none")).empty());
}

}  // namespace
}  // namespace pravolix::test
