/*
 * Runs IniFile against real files in a temporary folder, so that both the values read back and the
 * exact bytes on disk are checked. A test seeds a file or starts without one, calls read or write,
 * then compares the whole text through readFile. A read gives an optional: nullopt for a key that
 * is absent, an empty string for one that is there without a value. A write that cannot be carried
 * out is expected to raise std::runtime_error.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "IniFile.h"
#include "TempDir.h"

namespace pravolix {
namespace {

using test::readFile;
using test::writeFile;

TEST(IniFile, ReadsKeysWithoutRegardToCaseAndBlanks) {
    test::TempDir dir;
    const auto path = dir.file("P.INI");
    writeFile(path,
              "; comment\r\n[window]\r\n  mftop =  -20  \r\n[Config]\r\nEMName=\"  Bob  \"\r\n"
              "Delay=\r\n[Config]\r\nDelay=99\r\n");
    IniFile ini(path);
    EXPECT_EQ(ini.read("Window", "MFTop"), "-20");
    EXPECT_EQ(ini.read("Config", "EMName"), "  Bob  ");
    // Delay= in the first [Config] hides Delay=99 in the second, and gives an empty string, not
    // nullopt, because the key is present.
    EXPECT_EQ(ini.read("Config", "Delay"), "") << "the first section of a name wins";
    EXPECT_EQ(ini.read("Config", "WLevel"), std::nullopt);
    EXPECT_EQ(ini.read("System", "Interval"), std::nullopt);
    // A file that does not exist reads like one without keys; nothing is thrown.
    EXPECT_EQ(IniFile(dir.file("missing.INI")).read("Window", "MFTop"), std::nullopt);
}

TEST(IniFile, WriteChangesOneKeyAndKeepsEveryOtherLine) {
    test::TempDir dir;
    const auto path = dir.file("P.INI");
    writeFile(path,
              "; kept comment\r\n[Window]\r\nMFTop=1\r\nMFLeft=2\r\n\r\n[System]\r\n"
              "Separator=;\r\n# another comment\r\n");
    IniFile ini(path);
    // The replaced line takes the caller's spelling, so MFTop=1 becomes mftop=-20, while the
    // header [Window] keeps its own.
    ini.write("window", "mftop", "-20");
    // A new key goes behind the last key of its section, ahead of the blank line before [System].
    ini.write("Window", "Extra", "x");
    ini.write("Config", "Delay", "60");
    EXPECT_EQ(readFile(path),
              "; kept comment\r\n[Window]\r\nmftop=-20\r\nMFLeft=2\r\nExtra=x\r\n\r\n[System]\r\n"
              "Separator=;\r\n# another comment\r\n[Config]\r\nDelay=60\r\n");
}

TEST(IniFile, CreatesFileAndKeepsItsLineEnds) {
    test::TempDir dir;
    IniFile created(dir.file("new.INI"));
    created.write("Window", "MFTop", "50");
    EXPECT_EQ(readFile(dir.file("new.INI")), "[Window]\r\nMFTop=50\r\n");

    // The last line has no line end, so the write must close k=1 before it adds j=2, and with \n
    // as in the rest of the file.
    writeFile(dir.file("unix.INI"), "[A]\nk=1");
    IniFile unix(dir.file("unix.INI"));
    unix.write("A", "j", "2");
    EXPECT_EQ(readFile(dir.file("unix.INI")), "[A]\nk=1\nj=2\n");
}

TEST(IniFile, ValuesReadBackUnchanged) {
    test::TempDir dir;
    IniFile ini(dir.file("P.INI"));
    for (const std::string value :
         {"", " lead", "trail ", "\"quoted\"", "'q'", "a=b;c", "\"", "x y"}) {
        ini.write("Config", "EMName", value);
        EXPECT_EQ(ini.read("Config", "EMName"), value) << "value: [" << value << "]";
    }
    const std::string longValue(100000, 'n');
    ini.write("Config", "EMAdd", longValue);
    EXPECT_EQ(ini.read("Config", "EMAdd"), longValue);
}

TEST(IniFile, FailedWriteRaisesAndLeavesFileAlone) {
    const std::string path = test::unwritableFolder() + "/Pravolix.INI";
    try {
        IniFile(path).write("Window", "MFTop", "1");
        FAIL() << "write succeeded";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
    }

    // A "folder" that is a file: the write fails even for root.
    test::TempDir dir;
    writeFile(dir.file("notafolder"), "x");
    EXPECT_THROW(IniFile(dir.file("notafolder/P.INI")).write("A", "b", "c"), std::runtime_error);
}

TEST(IniFile, LineBreaksInAValueAreRefusedBeforeWriting) {
    test::TempDir dir;
    const auto path = dir.file("P.INI");
    writeFile(path, "[Config]\nEMName=old\n");
    // Stored as it stands, the first value would add a line that reads as a key of its own.
    for (const char* value : {"a\nMFTop=1", "a\rb", "\r\n"}) {
        try {
            IniFile(path).write("Config", "EMName", value);
            FAIL() << "stored a line break";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(
                std::string(e.what()),
                "The value for EMName holds a line break, which the settings file cannot keep");
        }
    }
    EXPECT_EQ(readFile(path), "[Config]\nEMName=old\n");
}

TEST(IniFile, GarbageFileSurvivesAWrite) {
    test::TempDir dir;
    const auto path = dir.file("P.INI");
    std::string garbage;
    // 131 is odd, so 256 steps in a row give every byte value once (7, 138, 13 and so on), NUL,
    // line ends and brackets among them.
    for (int i = 0; i < 4096; ++i) garbage.push_back(static_cast<char>((i * 131 + 7) % 256));
    writeFile(path, garbage);
    IniFile ini(path);
    EXPECT_NO_THROW(ini.read("Window", "MFTop"));
    ini.write("Window", "MFTop", "5");
    const std::string after = readFile(path);
    EXPECT_EQ(ini.read("Window", "MFTop"), "5");
    EXPECT_EQ(after.substr(0, garbage.size()), garbage) << "the old bytes stay in place";
}

}  // namespace
}  // namespace pravolix
