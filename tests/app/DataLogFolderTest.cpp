/*
 * Checks that the log folder is the current one, returned as an empty string, while the given
 * folder can be written to, and otherwise the documents folder, which is not created until chosen.
 */
#include <gtest/gtest.h>

#include <QFileInfo>

#include "DataLogFolder.h"
#include "TempDir.h"

namespace pravolix {
namespace {

using test::TempDir;

TEST(DataLogFolder, TheCurrentFolderWhenWritableElseTheDocumentsFolder) {
    TempDir home;
    const std::string documents = home.path() + "/Documents";
    EXPECT_EQ(dataLogFolder(home.path(), documents), "") << "the current folder";
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(documents)));
    EXPECT_EQ(dataLogFolder(test::unwritableFolder(), documents), documents);
    EXPECT_TRUE(QFileInfo(QString::fromStdString(documents)).isDir()) << "made when missing";
}

}  // namespace
}  // namespace pravolix
