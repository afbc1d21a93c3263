/*
 * Checks where the settings file is placed and that a store can create it there. settingsFilePath
 * puts it beside the executable when the flag is true and that folder can be written, and
 * otherwise in a Pravolix folder under the user's config folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "SettingsLocation.h"
#include "SettingsStore.h"
#include "TempDir.h"

namespace pravolix {
namespace {

using test::TempDir;

TEST(SettingsLocation, BesideAWritableExecutableElseInTheUsersConfigFolder) {
    TempDir portable;
    TempDir config;
    const std::string userFile = config.path() + "/Pravolix/Pravolix.INI";
    EXPECT_EQ(settingsFilePath(portable.file("Pravolix"), config.path(), true),
              portable.file("Pravolix.INI"))
        << "a portable copy";
    // The executable's name is in lower case here, yet the user's file is still Pravolix.INI.
    EXPECT_EQ(settingsFilePath(test::unwritableFolder() + "/pravolix", config.path(), true),
              userFile)
        << "an installed copy in a folder nobody can write";
    EXPECT_EQ(settingsFilePath(portable.file("pravolix"), config.path(), false), userFile)
        << "the package's build, even where root could write beside it";
    // Hidden files are listed too, so a leftover whose name starts with a dot would show.
    EXPECT_TRUE(QDir(QString::fromStdString(portable.path()))
                    .entryList(QDir::Hidden | QDir::Files)
                    .isEmpty())
        << "the writability probe leaves nothing behind";
}

TEST(SettingsLocation, TheUsersFileIsCreatedFolderAndAllOnFirstWrite) {
    TempDir config;
    const SettingsStore store(config.path() + "/Pravolix/Pravolix.INI");
    store.writeDelay(30);
    store.storeWindowPosition(7, 9);
    Settings settings;
    store.load(settings, [](std::uint32_t) {});
    EXPECT_EQ(settings.Delay, 30);
    EXPECT_EQ(settings.MFTop, 7);
    EXPECT_EQ(settings.MFLeft, 9);
}

}  // namespace
}  // namespace pravolix
