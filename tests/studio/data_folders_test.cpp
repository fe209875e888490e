// The shipped docs and examples are found beside the program, installed or in a build tree.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "studio/app/DataFolders.h"

namespace qor::studio::test {
namespace {

TEST(DataFolders, FoundBesideAnInstalledProgramOrInABuildTree) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString base = root.path();
    ASSERT_TRUE(QDir().mkpath(base + "/usr/bin"));
    ASSERT_TRUE(QDir().mkpath(base + "/usr/share/qor-studio/docs"));
    ASSERT_TRUE(QDir().mkpath(base + "/build/src/studio"));
    ASSERT_TRUE(QDir().mkpath(base + "/build/share/qor-studio/examples"));

    EXPECT_EQ(FindDataFolder(base + "/usr/bin", "docs"), base + "/usr/share/qor-studio/docs");
    EXPECT_EQ(FindDataFolder(base + "/build/src/studio", "examples"),
              base + "/build/share/qor-studio/examples");
    // Missing data is reported as missing, never replaced by some other folder.
    EXPECT_EQ(FindDataFolder(base + "/usr/bin", "examples"), QString());
    EXPECT_EQ(FindDataFolder(base + "/build/src/studio", "docs"), QString());
}

TEST(DataFolders, TheBuildTreeOfTheseTestsHasTheDocs) {
    EXPECT_TRUE(QFileInfo::exists(DataFolder("docs") + "/index.md"));
    EXPECT_TRUE(QFileInfo::exists(DataFolder("examples") + "/game/game.qpr"));
}

}  // namespace
}  // namespace qor::studio::test
