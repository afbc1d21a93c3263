/*
 * Checks the order in which socketPath chooses: a path from the environment, then the Socket key
 * of the settings' [Service] section, then kDefaultSocketPath.
 */
#include <gtest/gtest.h>

#include "SocketPath.h"
#include "TempDir.h"
#include "ViewerMessages.h"

namespace pravolix::ctl {
namespace {

struct Case {
    const char* name;
    const char* environment;  // nullptr: not set
    const char* settings;     // nullptr: no settings file
    std::string expected;
};

class SocketPathChoice : public ::testing::TestWithParam<Case> {};

TEST_P(SocketPathChoice, TakesEnvironmentThenSettingsThenDefault) {
    pravolix::test::TempDir folder;
    const std::string settingsFile = folder.file("pravolix.ini");
    // With no settings given the file is not written, so socketPath gets the path of a file that
    // does not exist.
    if (GetParam().settings) pravolix::test::writeFile(settingsFile, GetParam().settings);
    EXPECT_EQ(socketPath(GetParam().environment, settingsFile), GetParam().expected);
}

// An empty value counts as not set at either level: "" in the environment falls through to
// /srv/file.sock, and an empty Socket= to the default. The names become test name suffixes, so
// they must be unique and free of spaces and dashes.
INSTANTIATE_TEST_SUITE_P(
    , SocketPathChoice,
    ::testing::Values(
        Case{"EnvironmentFirst", "/tmp/a/env.sock", "[Service]\nSocket=/srv/file.sock\n",
             "/tmp/a/env.sock"},
        Case{"EmptyEnvironmentIsNone", "", "[Service]\nSocket=/srv/file.sock\n", "/srv/file.sock"},
        Case{"SettingsFile", nullptr, "[System]\nInterval=100\n[Service]\nSocket=/srv/file.sock\n",
             "/srv/file.sock"},
        Case{"NoSettingsFile", nullptr, nullptr, kDefaultSocketPath},
        Case{"NoSocketKey", nullptr, "[Service]\nLogDir=/var/lib/pravolix\n", kDefaultSocketPath},
        Case{"EmptySocketKey", nullptr, "[Service]\nSocket=\n", kDefaultSocketPath},
        Case{"KeyInAnotherSection", nullptr, "[System]\nSocket=/srv/file.sock\n",
             kDefaultSocketPath}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pravolix::ctl
