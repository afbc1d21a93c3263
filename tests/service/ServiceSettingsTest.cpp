/*
 * Loads settings files in the test's own process, without starting the service, and checks the
 * values read, the defaults and the errors. A bad value must throw BadSetting with the file, the
 * line and the key, both as fields and in its text. Passwords are checked apart from the other
 * keys, as they come from files in the folder that CREDENTIALS_DIRECTORY names and not from the
 * settings.
 */
#include <gtest/gtest.h>

#include "ServiceConfig.h"
#include "SettingsStore.h"
#include "TempDir.h"

namespace pravolix::service {
namespace {

struct BadCase {
    const char* name;
    const char* text;
    // Counted from 1 over all lines, section names and comments included.
    int line;
    const char* key;
};

class BadSettings : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadSettings, StopTheStartNamingFileLineAndKey) {
    test::TempDir folder;
    const std::string path = folder.file("pravolix.ini");
    test::writeFile(path, GetParam().text);
    // A plain try instead of EXPECT_THROW, because the fields of the error are checked too.
    try {
        loadServiceConfig(path);
        // FAIL ends the test here, so settings that load by mistake do not pass unnoticed.
        FAIL() << "loaded";
    } catch (const BadSetting& error) {
        EXPECT_EQ(error.file, path);
        EXPECT_EQ(error.line, GetParam().line);
        EXPECT_EQ(error.key, GetParam().key);
        // The text must name all three by itself, for a reader who sees only the message.
        const std::string text = error.what();
        EXPECT_NE(text.find(path), std::string::npos) << text;
        EXPECT_NE(text.find("line " + std::to_string(GetParam().line)), std::string::npos) << text;
        EXPECT_NE(text.find(GetParam().key), std::string::npos) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    , BadSettings,
    ::testing::Values(
        BadCase{"WordForLevel", "[System]\nInterval=1000\n[Config]\nDelay=5\nWLevel=abc\n", 5,
                "[Config] WLevel"},
        BadCase{"LevelAboveAnyReading", "[Config]\r\nWLevel=1000\r\n", 2, "[Config] WLevel"},
        BadCase{"IntervalZero", "; comment\n[System]\nInterval=0\n", 3, "[System] Interval"},
        BadCase{"FlagTwo", "[Config]\nUseEM=2\n", 2, "[Config] UseEM"},
        BadCase{"SeparatorCode", "[System]\nSeparator=#x\n", 2, "[System] Separator"},
        BadCase{"MailTls", "[Mail]\nEMHost=a\nEMTls=sometimes\n", 3, "[Mail] EMTls"},
        BadCase{"BrokerPort", "[MQTT]\nUseMQ=1\nMQPort=70000\n", 3, "[MQTT] MQPort"},
        BadCase{"ReArmNegative", "[Service]\nReArm=-1\n", 2, "[Service] ReArm"},
        BadCase{"StopRemindWord", "[Service]\nReArm=5\nStopRemind=soon\n", 3,
                "[Service] StopRemind"},
        BadCase{"RelativeLogDir", "[Service]\nLogDir=logs\n", 2, "[Service] LogDir"},
        BadCase{"RelativeSocket", "[Service]\nSocket=pravolixd.sock\n", 2, "[Service] Socket"},
        BadCase{"SlowFactorComma", "[Config]\nWLevel=100\n[Runs]\nSlowFactor=1,2\n", 4,
                "[Runs] SlowFactor"},
        BadCase{"BaselineOfFourRuns", "[Runs]\nTailLeast=2\nBaselineRuns=4\n", 3,
                "[Runs] BaselineRuns"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ServiceSettingsTest, AMissingFileStopsTheStartToo) {
    test::TempDir folder;
    EXPECT_THROW(loadServiceConfig(folder.file("none.ini")), BadSetting);
}

TEST(ServiceSettingsTest, TheServiceSectionAndTheWindowsKeysAreRead) {
    test::TempDir folder;
    const std::string path = folder.file("pravolix.ini");
    test::writeFile(path,
                    "[System]\nInterval=250\n[Config]\nWLevel=120\nDelay=3\n"
                    "[Service]\nSerials= PV000001 ,PV000003,\nLogDir=/srv/logs\nReArm=30\n"
                    "Socket=/run/elsewhere/p.sock\nStopRemind=0\n");
    const ServiceConfig config = loadServiceConfig(path);
    EXPECT_EQ(config.monitoring.Interval, 250u);
    EXPECT_EQ(config.monitoring.WLevel, 120);
    EXPECT_EQ(config.monitoring.Delay, 3);
    // The blanks around PV000001 are cut off, and the comma at the end adds no empty serial.
    EXPECT_EQ(config.service.Serials, (std::vector<std::string>{"PV000001", "PV000003"}));
    EXPECT_EQ(config.service.LogDir, "/srv/logs");
    EXPECT_EQ(config.service.ReArm, 30u);
    // A 0 that is written stays 0 and does not turn into the default of 30.
    EXPECT_EQ(config.service.StopRemind, 0u);
    EXPECT_EQ(config.service.Socket, "/run/elsewhere/p.sock");

    // The same file, now without a [Service] section, so the values below are the defaults.
    test::writeFile(path, "[Config]\nWLevel=120\n");
    const ServiceConfig defaults = loadServiceConfig(path);
    EXPECT_TRUE(defaults.service.Serials.empty());
    EXPECT_EQ(defaults.service.LogDir, "/var/lib/pravolix");
    EXPECT_EQ(defaults.service.ReArm, 10u);
    EXPECT_EQ(defaults.service.StopRemind, 30u);
    EXPECT_EQ(defaults.service.Socket, "");
}

TEST(ServiceSettingsTest, PasswordsComeFromTheCredentialsFolderOnly) {
    test::TempDir folder;
    const std::string path = folder.file("pravolix.ini");
    // The password in this file must not be taken, neither with the credentials folder nor without
    // it.
    test::writeFile(path, "[Mail]\nEMUser=u\nEMPassword=fromfile\n");
    test::writeFile(folder.file("mail-password"), "s3cret\n");
    qputenv("CREDENTIALS_DIRECTORY", QByteArray::fromStdString(folder.path()));
    const ServiceConfig config = loadServiceConfig(path);
    // The environment belongs to the whole test process, so the variable goes before the last load
    // here and before other tests.
    qunsetenv("CREDENTIALS_DIRECTORY");
    // The line break at the end of the credential file is not part of the password.
    EXPECT_EQ(config.mailPassword, "s3cret");
    EXPECT_EQ(config.mqttPassword, std::nullopt);
    // Without the folder there is no password at all, though EMPassword still stands in the
    // settings.
    EXPECT_EQ(loadServiceConfig(path).mailPassword, std::nullopt);
}

}  // namespace
}  // namespace pravolix::service
