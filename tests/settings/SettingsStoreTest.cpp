/*
 * Checks SettingsStore against the text of an INI file, in both directions. The SettingsLoad
 * fixture writes a given text to one file in a temporary folder, loads it into fresh Settings and
 * keeps the interval handed to the callback; the table-driven suites build on it. Loading is
 * lenient: a number that does not convert leaves that key's default, and a bad separator is
 * reported only once the other keys are in. Further tests write through the store, then compare
 * the file's text or what loading gives back.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "SettingsStore.h"
#include "TempDir.h"

namespace pravolix {
namespace {

using test::readFile;
using test::writeFile;

// GoogleTest builds a new fixture for each test and each table row, so the folder and intervalSeen
// start empty every time.
class SettingsLoad : public ::testing::Test {
protected:
    Settings loadFrom(const std::string& content) {
        writeFile(path(), content);
        return load();
    }
    // Uses a new store and new Settings on each call, so the result can come only from the file
    // and the defaults.
    Settings load() {
        Settings settings;
        SettingsStore(path()).load(settings,
                                   [&](std::uint32_t interval) { intervalSeen = interval; });
        return settings;
    }
    std::string path() const { return dir.file("Pravolix.INI"); }

    test::TempDir dir;
    // Stays empty until load runs the callback, which tells a callback never made from one made
    // with 0.
    std::optional<std::uint32_t> intervalSeen;
};

TEST(SettingsPath, ReplacesTheLastExtensionOfTheFileName) {
    EXPECT_EQ(SettingsStore::iniPathFor("/opt/pravolix/Pravolix"), "/opt/pravolix/Pravolix.INI");
    EXPECT_EQ(SettingsStore::iniPathFor("C:\\Tools\\Pravolix.exe"), "C:\\Tools\\Pravolix.INI");
    // The dot belongs to the folder, not to the file name; cutting at the last dot alone would
    // give /opt/v1.INI.
    EXPECT_EQ(SettingsStore::iniPathFor("/opt/v1.2/pravolix"), "/opt/v1.2/pravolix.INI");
    // The backslash has to count as a folder separator as well, or the result would be C:\v1.INI.
    EXPECT_EQ(SettingsStore::iniPathFor("C:\\v1.2\\pravolix"), "C:\\v1.2\\pravolix.INI");
}

TEST_F(SettingsLoad, NoFileGivesTheDefaults) {
    const Settings s = load();
    EXPECT_EQ(s.MFTop, 50);
    EXPECT_EQ(s.MFLeft, 50);
    EXPECT_EQ(s.Interval, 1000u);
    // The callback runs with the default even when there is no file.
    EXPECT_EQ(intervalSeen, 1000u);
    EXPECT_TRUE(s.UseTimeStamp);
    EXPECT_EQ(s.Separator, '\t');
    EXPECT_EQ(s.Delay, 60);
    EXPECT_EQ(s.WLevel, 100);
    EXPECT_FALSE(s.UseEM);
    EXPECT_EQ(s.EMName, "");
    EXPECT_EQ(s.EMAdd, "");
}

TEST_F(SettingsLoad, WidthsAndLenientValues) {
    const Settings s = loadFrom(
        "[Window]\nMFTop=-20\nMFLeft=$10\n[System]\nInterval=-1\nUseTimeStamp=yes\n"
        "[Config]\nDelay=-1\nWLevel=70000\nUseEM=2\nEMName=Ann\nEMAdd=a@b.c\n");
    EXPECT_EQ(s.MFTop, -20);
    EXPECT_EQ(s.MFLeft, 16);
    // -1 converts as a signed number, and its 32 bits are then kept as unsigned.
    EXPECT_EQ(s.Interval, 0xFFFFFFFFu);
    EXPECT_TRUE(s.UseTimeStamp) << "yes does not convert: the default";
    // Delay and WLevel keep the low 16 bits: -1 becomes 65535, and 70000 becomes 70000 - 65536 =
    // 4464.
    EXPECT_EQ(s.Delay, 65535);
    EXPECT_EQ(s.WLevel, 4464);
    // Any number but 0 counts as true here; the table below has -1 as well.
    EXPECT_TRUE(s.UseEM);
    EXPECT_EQ(s.EMName, "Ann");
    EXPECT_EQ(s.EMAdd, "a@b.c");
}

// Expected values cover all four keys, so a row also shows that keys missing from its text keep
// 1000, true, 60 and false.
struct KeyCase {
    const char* content;
    std::uint32_t interval;
    bool useTimeStamp;
    std::uint16_t delay;
    bool useEM;
};

// PrintToString shows the line breaks in the text as escapes.
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(std::string(c.content));
}

// SettingsLoad already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SettingsKeys : public SettingsLoad, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(SettingsKeys, ReadLeniently) {
    const auto& c = GetParam();
    const Settings s = loadFrom(c.content);
    EXPECT_EQ(s.Interval, c.interval);
    EXPECT_EQ(s.UseTimeStamp, c.useTimeStamp);
    EXPECT_EQ(s.Delay, c.delay);
    EXPECT_EQ(s.UseEM, c.useEM);
}

// Interval=0 converts and is kept as 0, whereas an empty Delay= does not convert and falls back to
// 60.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsKeys,
    ::testing::Values(KeyCase{"[System]\nInterval=$1F4\n", 500, true, 60, false},
                      KeyCase{"[System]\nInterval=0x1F4\nUseTimeStamp=0\n", 500, false, 60, false},
                      KeyCase{"[System]\nInterval=0\n[Config]\nUseEM=-1\n", 0, true, 60, true},
                      KeyCase{"[Config]\nDelay=abc\nUseEM=yes\n", 1000, true, 60, false},
                      KeyCase{"[Config]\nDelay=\nUseEM=\n", 1000, true, 60, false},
                      KeyCase{"[config]\ndelay = 5 \n", 1000, true, 5, false}));

struct SeparatorCase {
    const char* value;
    char separator;
};

void PrintTo(const SeparatorCase& c, std::ostream* os) { *os << "'" << c.value << "'"; }

class SeparatorValues : public SettingsLoad, public ::testing::WithParamInterface<SeparatorCase> {};

TEST_P(SeparatorValues, Decode) {
    const Settings s = loadFrom(std::string("[System]\nSeparator=") + GetParam().value + "\n");
    EXPECT_EQ(s.Separator, GetParam().separator);
    EXPECT_EQ(s.Delay, 60) << "the load went on";
}

// Text after # is a character code cut to its low 8 bits, so #300 gives 300 - 256 = 44, the comma.
// Without # the first character counts, so ab gives a. An empty value keeps the tab, but #0 is a
// valid code and gives NUL.
INSTANTIATE_TEST_SUITE_P(Table, SeparatorValues,
                         ::testing::Values(SeparatorCase{";", ';'}, SeparatorCase{"#59", ';'},
                                           SeparatorCase{"#300", ','}, SeparatorCase{"ab", 'a'},
                                           SeparatorCase{"#9", '\t'}, SeparatorCase{"#$3B", ';'},
                                           SeparatorCase{"", '\t'}, SeparatorCase{"#0", '\0'},
                                           SeparatorCase{"#13", '\r'}));

TEST_F(SettingsLoad, BadSeparatorIsReportedAndEveryOtherKeyStillLoads) {
    // Covers a # followed by something that is no number and a # followed by nothing, whose
    // message quotes an empty text.
    for (const char* rest : {"x", ""}) {
        // Every other value differs from its default, so a key skipped because of the error would
        // show.
        writeFile(path(), std::string("[Window]\nMFTop=7\nMFLeft=8\n[System]\nInterval=250\n"
                                      "UseTimeStamp=0\nSeparator=#") +
                              rest + "\n[Config]\nDelay=5\nWLevel=6\nUseEM=1\nEMName=n\nEMAdd=a\n");
        // Declared outside the try block, so what load filled in before it raised can still be
        // inspected.
        Settings s;
        try {
            SettingsStore(path()).load(s, {});
            FAIL() << "loaded a bad separator";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "'" + std::string(rest) + "' is not a valid integer value");
        }
        EXPECT_EQ(s.MFTop, 7);
        EXPECT_EQ(s.MFLeft, 8);
        EXPECT_EQ(s.Interval, 250u);
        EXPECT_FALSE(s.UseTimeStamp);
        EXPECT_EQ(s.Separator, '\t') << "the default, not a NUL byte in every log line";
        EXPECT_EQ(s.Delay, 5);
        EXPECT_EQ(s.WLevel, 6);
        EXPECT_TRUE(s.UseEM);
        EXPECT_EQ(s.EMName, "n");
        EXPECT_EQ(s.EMAdd, "a");
    }
}

TEST_F(SettingsLoad, LongTextsAreCutAndGarbageGivesDefaults) {
    // The cut to 2047 characters belongs to loading the settings; IniFile itself returns longer
    // values whole.
    const Settings s = loadFrom("[Config]\nEMName=" + std::string(5000, 'n') + "\n");
    EXPECT_EQ(s.EMName, std::string(2047, 'n'));

    std::string binary = "\x00\xff[Config\n=\x01\x02\n[]\n==\n";
    binary.push_back('\0');
    const Settings g = loadFrom(binary);
    EXPECT_EQ(g.Delay, 60);
    EXPECT_EQ(g.WLevel, 100);
}

TEST_F(SettingsLoad, WritesLandInTheirSectionsAndReadBack) {
    SettingsStore store(path());
    // The top comes first, then the left.
    store.storeWindowPosition(-20, -5);
    EXPECT_EQ(readFile(path()), "[Window]\r\nMFTop=-20\r\nMFLeft=-5\r\n");

    store.writeDelay(4464);
    store.writeWLevel(100);
    store.writeUseEM(false);
    store.writeEMName("");
    // Blanks at the ends make the writer add quotes, which loading takes off again; the empty name
    // above needs none.
    store.writeEMAdd(" x@y.z ");
    EXPECT_EQ(readFile(path()),
              "[Window]\r\nMFTop=-20\r\nMFLeft=-5\r\n[Config]\r\nDelay=4464\r\nWLevel=100\r\n"
              "UseEM=0\r\nEMName=\r\nEMAdd=\" x@y.z \"\r\n");
    const Settings s = load();
    EXPECT_EQ(s.MFTop, -20);
    EXPECT_EQ(s.Delay, 4464);
    EXPECT_EQ(s.EMAdd, " x@y.z ");
}

TEST_F(SettingsLoad, MailServerKeysRoundTrip) {
    SettingsStore store(path());
    EXPECT_EQ(store.loadMailServer().EMPort, 25);
    EXPECT_EQ(store.loadMailServer().EMTls, MailTls::Auto);
    // The fields are filled by position: host, port, user, sender, TLS. User and sender differ, so
    // a swap of the two would show below.
    store.storeMailServer(
        {"smtp.example.org", 587, "user@example.org", "pv@example.org", MailTls::Required});
    const auto mail = store.loadMailServer();
    EXPECT_EQ(mail.EMHost, "smtp.example.org");
    EXPECT_EQ(mail.EMPort, 587);
    EXPECT_EQ(mail.EMUser, "user@example.org");
    EXPECT_EQ(mail.EMFrom, "pv@example.org");
    EXPECT_EQ(mail.EMTls, MailTls::Required);
    // Without its first letter the word matches both Password and password.
    EXPECT_EQ(readFile(path()).find("assword"), std::string::npos);
}

// The port follows the TLS choice until one is written; an empty prefix is the default.
TEST_F(SettingsLoad, PlantNetworkDefaultsFollowTheFile) {
    struct Case {
        std::string file;
        bool useMQ;
        std::uint16_t port;
        MailTls tls;
        std::string prefix;
    } cases[] = {
        {"", false, 8883, MailTls::Auto, "pravolix"},
        {"[MQTT]\r\nMQTls=off\r\n", false, 1883, MailTls::Off, "pravolix"},
        {"[MQTT]\r\nUseMQ=1\r\nMQTls=off\r\nMQPort=1999\r\nMQPrefix=\r\n", true, 1999, MailTls::Off,
         "pravolix"},
        {"[MQTT]\r\nMQTls=implicit\r\nMQPrefix=plant/oven\r\n", false, 8883, MailTls::Implicit,
         "plant/oven"},
    };
    for (const Case& c : cases) {
        writeFile(path(), c.file);
        const PlantNetworkSettings network = SettingsStore(path()).loadPlantNetwork();
        EXPECT_EQ(network.UseMQ, c.useMQ) << c.file;
        // With MQTls=off the default port is 1883, with auto and implicit it is 8883, and a
        // written MQPort=1999 overrides the choice.
        EXPECT_EQ(network.MQPort, c.port) << c.file;
        EXPECT_EQ(network.MQTls, c.tls) << c.file;
        EXPECT_EQ(network.MQPrefix, c.prefix) << c.file;
    }
}

TEST_F(SettingsLoad, PlantNetworkKeysRoundTripWithoutPassword) {
    SettingsStore store(path());
    // Port 8884 is neither of the two default ports, so a port that was not stored would show on
    // reading back.
    store.storePlantNetwork(
        {true, "broker.plant", 8884, MailTls::Required, "oven7", "Oven 7", "floor"});
    const auto network = store.loadPlantNetwork();
    EXPECT_TRUE(network.UseMQ);
    EXPECT_EQ(network.MQHost, "broker.plant");
    EXPECT_EQ(network.MQPort, 8884);
    EXPECT_EQ(network.MQTls, MailTls::Required);
    EXPECT_EQ(network.MQUser, "oven7");
    EXPECT_EQ(network.MQStation, "Oven 7");
    EXPECT_EQ(network.MQPrefix, "floor");
    EXPECT_NE(readFile(path()).find("[MQTT]"), std::string::npos);
    EXPECT_EQ(readFile(path()).find("assword"), std::string::npos);
}

TEST_F(SettingsLoad, TrendKeysLiveInTheirOwnSection) {
    // WLevel=120 differs from the default of 100, so the last check proves that this line is still
    // read after the trend is stored.
    writeFile(path(), "[Config]\r\nWLevel=120\r\n");
    SettingsStore store(path());
    EXPECT_TRUE(store.loadTrend().Geometry.empty());
    EXPECT_FALSE(store.loadTrend().LogAxis);
    // The geometry ends in an equals sign, so reading must split the line at the first one and
    // keep the last as part of the value.
    store.storeTrend({"AdnQywADAAA=", true});
    EXPECT_EQ(readFile(path()),
              "[Config]\r\nWLevel=120\r\n[Trend]\r\nGeometry=AdnQywADAAA=\r\nLogAxis=1\r\n");
    EXPECT_EQ(store.loadTrend().Geometry, "AdnQywADAAA=");
    EXPECT_TRUE(store.loadTrend().LogAxis);
    EXPECT_EQ(load().WLevel, 120);
}

}  // namespace
}  // namespace pravolix
