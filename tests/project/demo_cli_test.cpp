// The sample project in examples/demo and the qor info command.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdlib>
#include <map>

#include "DemoProject.h"
#include "TestSupport.h"

namespace qor {
namespace {

using namespace qor::testing;

const std::string kDemoFolder = std::string(QOR_SOURCE_DIR) + "/examples/demo";

std::map<std::string, std::string> FolderFiles(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(folder))
        files[e.path().filename().string()] = ReadBytes(e.path().string());
    return files;
}

TEST(DemoProject, CommittedFilesAreWhatTheWritersProduce) {
    TempDir dir;
    const Status s = WriteDemoProject(dir.Path().string());
    ASSERT_TRUE(s.Ok()) << s.Message();
    const auto made = FolderFiles(dir.Path() / "demo");
    const auto committed = FolderFiles(kDemoFolder);
    ASSERT_EQ(made.size(), committed.size());
    for (const auto& [name, bytes] : made) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(committed.count(name));
        EXPECT_TRUE(committed.at(name) == bytes) << "run qor_make_demo examples to refresh";
    }
}

struct QorRun {
    int status;
    std::string out, err;
};

QorRun RunQor(const std::string& args, const TempDir& dir) {
    const std::string out = dir / "out.txt", err = dir / "err.txt";
    const std::string command =
        std::string(QOR_BINARY_DIR) + "/src/cli/qor " + args + " >'" + out + "' 2>'" + err + "'";
    const int raw = std::system(command.c_str());
    return QorRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadBytes(out), ReadBytes(err)};
}

TEST(QorInfo, PrintsSettingsAndMembers) {
    TempDir dir;
    const QorRun r = RunQor("info '" + kDemoFolder + "/demo.qpr'", dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(
        r.out,
        "ProjectName: demo\nOnCalcName: demo\nProjectComment: QOR Studio demo\nCompFor89: 1\n"
        "CompFor92: "
        "1\n1\tMain\tModule\tMain.qor\n2\tBrick\tTile\tBrick.til\n3\tBall\tTile\tBall.til\n"
        "4\tBall2\tTile\tBall2.til\n5\tLevel1\tMap\tLevel1.map\n6\tTitle\tTiBitmap\tTitle.tbp\n"
        "7\tPlayer\tSprite\tPlayer.spr\n");
}

TEST(QorInfo, BadFilesExitWithStatus2AndOneLine) {
    TempDir dir;
    struct Case {
        std::string args, err;
    } cases[] = {
        {"info '" + DataFile("wrongcase.qpr") + "'",
         "qor info: " + DataFile("wrongcase.qpr") + ": This is not a Qor project file\n"},
        {"info '" + (dir / "none.qpr") + "'",
         "qor info: Can't open the project " + (dir / "none.qpr") + ": file not found\n"},
        {"info '" + dir.Path().string() + "'",
         "qor info: Can't open the project " + dir.Path().string() + ": not a regular file\n"},
        {"info", "usage: qor info PROJECT.qpr\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const QorRun r = RunQor(c.args, dir);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
}

TEST(QorInfo, FailedMembersGoToStandardErrorAndTheRestIsListed) {
    TempDir dir;
    fs::copy_file(DataFile("members.qpr"), dir / "members.qpr");
    WriteBytes(dir / "Good.til", WriteTile(TileData{}));
    const QorRun r = RunQor("info '" + (dir / "members.qpr") + "'", dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("ProjectName: Broken members\n"), std::string::npos);
    EXPECT_NE(r.out.find("\n1\tGood\tTile\tGood.til\n"), std::string::npos);
    EXPECT_NE(r.err.find("Can't load Missing from "), std::string::npos);
    EXPECT_NE(r.err.find("Can't load Evil: "), std::string::npos);
}

}  // namespace
}  // namespace qor
