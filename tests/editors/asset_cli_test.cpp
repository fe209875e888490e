// qor asset for tiles: PNG pictures made and read back by Qt's own codec, the demo project copied.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QColor>
#include <QImage>
#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/project/ProjectIO.h"
#include "core/project/ScriptedUserInterface.h"

namespace qor::test {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes; if the file cannot be opened, nothing is inserted and the result
// is an empty string.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test works on its own copy of examples/demo inside a QTemporaryDir, so imports and refusals
// write only there and the copy is removed with the directory when the fixture is destroyed.
class AssetCli : public ::testing::Test {
protected:
    void SetUp() override {
        // A directory that could not be created stops the test here, before any path under root is
        // used.
        ASSERT_TRUE(dir.isValid());
        root = dir.path().toStdString();
        fs::copy(fs::path(QOR_SOURCE_DIR) / "examples/demo", root / "demo");
        project = (root / "demo/demo.qpr").string();
    }
    struct Run {
        int status;
        std::string out, err;
    };
    // Runs the built qor binary through the shell, with stdout and stderr sent to files in root
    // and then read back. The status is the exit code, or -1 when the process did not end
    // normally. Callers wrap paths in single quotes so the shell keeps them as single arguments.
    Run qor(const std::string& args) {
        const std::string out = (root / "out.txt").string(), err = (root / "err.txt").string();
        const std::string command = std::string(QOR_BINARY_DIR) + "/src/cli/qor " + args + " >'" +
                                    out + "' 2>'" + err + "'";
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Read(out), Read(err)};
    }
    // A picture of side x side: transparent, with the four greys and a red pixel on row 0.
    std::string picture(int w, int h, const char* name) {
        // ARGB32 keeps an alpha channel, so the pixels left unpainted are saved as transparent.
        QImage img(w, h, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        const QColor row[] = {Qt::white, QColor(170, 170, 170), QColor(85, 85, 85), Qt::black,
                              Qt::red};
        // Paints at most the first five columns of row 0, and never beyond the width: an 8 x 8
        // picture gets all five colours, and columns 5 and up stay transparent.
        for (int x = 0; x < 5 && x < w; ++x) img.setPixelColor(x, 0, row[x]);
        const std::string path = (root / name).string();
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(img.save(QString::fromStdString(path)));
        return path;
    }
    // Loads the saved project from disk into a fresh Project. An empty message list shows the
    // files the CLI wrote load without any complaint to the user.
    std::unique_ptr<Project> reopen() {
        auto p = std::make_unique<Project>();
        ScriptedUserInterface ui;
        Workspace ws{ui};
        EXPECT_TRUE(OpenProject(*p, ws, project, "demo.qpr").Ok());
        EXPECT_TRUE(ui.messages.empty());
        return p;
    }

    QTemporaryDir dir;
    fs::path root;
    std::string project;
};

TEST_F(AssetCli, ImportAddsATileMemberAndExportGivesThePictureBack) {
    const std::string png = picture(16, 16, "hero.png");
    const Run r = qor("asset import '" + project + "' '" + png + "' --tile Hero");
    ASSERT_EQ(r.status, 0) << r.err;
    // The report line gives the member's name, its kind and its size.
    EXPECT_EQ(r.out, "Hero: Tile 16 x 16\n");
    // In demo.qpr each member is a name line followed by a file line, and members are separated by
    // a blank CR LF line; Hero must come right after Player.
    EXPECT_NE(
        Read(root / "demo/demo.qpr").find("\r\nPlayer\r\nPlayer.spr\r\n\r\nHero\r\nHero.til\r\n"),
        std::string::npos)
        << "the member line follows the others";
    const auto p = reopen();
    const int n = p->FindByName("Hero");
    ASSERT_NE(n, 0);
    const TileData& t = p->File(n).Tile;
    EXPECT_EQ(t.size, 16);
    // White and the three greys map directly. The red pixel in column 4 is expected as
    // ColorDarkGrey, and column 5, never painted, as ColorEmpty.
    const int16_t expected[] = {ColorWhite, ColorLightGrey, ColorDarkGrey,
                                ColorBlack, ColorDarkGrey,  ColorEmpty};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(t.At(x, 0), expected[x]) << "column " << x;
    EXPECT_NE(p->FindByName("Ball"), 0) << "the other members stay";

    const std::string out = (root / "hero-out.png").string();
    // Export writes the tile back as a PNG, which Qt's codec reads below.
    ASSERT_EQ(qor("asset export '" + project + "' Hero -o '" + out + "'").status, 0);
    const QImage back(QString::fromStdString(out));
    ASSERT_EQ(back.size(), QSize(16, 16));
    EXPECT_EQ(back.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(back.pixelColor(1, 0), QColor(170, 170, 170));
    EXPECT_EQ(back.pixelColor(2, 0), QColor(85, 85, 85));
    EXPECT_EQ(back.pixelColor(3, 0), QColor(Qt::black));
    // Column 4 is not checked; column 5 shows an empty tile pixel coming back with alpha 0.
    EXPECT_EQ(back.pixelColor(5, 0).alpha(), 0) << "transparent stays transparent";
}

TEST_F(AssetCli, RefusalsAndReplace) {
    // 8 x 8 is one of the allowed tile sides (8, 16, 32); 24 x 24 is not, so it gives the size
    // refusal.
    const std::string ok = picture(8, 8, "ok.png");
    const std::string odd = picture(24, 24, "odd.png");
    const std::string before = Read(root / "demo/demo.qpr");
    struct Case {
        std::string args;
        int status;
        std::string err;
    };
    // Status 1 goes with refusals of well-formed commands, each with its message. Status 2 goes
    // with the cases whose arguments are wrong in themselves: a picture given as the project,
    // --tile with no name, export with no -o.
    const Case cases[] = {
        {"import '" + project + "' '" + odd + "' --tile Odd", 1,
         "qor asset: " + odd +
             ": The picture is 24 x 24 pixels; a tile must be a square of 8, 16 or 32 pixels\n"},
        {"import '" + project + "' '" + ok + "' --tile Ball", 1,
         "qor asset: There is another file named Ball in the current project\n"},
        {"import '" + project + "' '" + ok + "' --tile Main --replace", 1,
         "qor asset: Main is a Module, not a Tile: it cannot be replaced by a tile\n"},
        {"import '" + project + "' '" + ok + "' --tile ../Out", 1, ""},
        {"import '" + project + "' '" + (root / "none.png").string() + "' --tile X", 1,
         "qor asset: cannot read the picture " + (root / "none.png").string() + "\n"},
        {"import '" + ok + "' '" + ok + "' --tile X", 2, ""},
        {"import '" + project + "' '" + ok + "' --tile", 2, ""},
        {"export '" + project + "' Nobody -o x.png", 1,
         "qor asset: there is no file named Nobody in the project\n"},
        {"export '" + project + "' Main -o x.png", 1,
         "qor asset: Main is a Module; only tiles and TiBitmaps are pictures\n"},
        {"export '" + project + "' Ball", 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Run r = qor("asset " + c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        // An empty expected text only skips the exact comparison; the check after it still
        // requires some message on stderr.
        if (!c.err.empty()) {
            EXPECT_EQ(r.err, c.err);
        }
        EXPECT_FALSE(r.err.empty());
    }
    // The project file is compared byte for byte, so no refusal may have rewritten it. The
    // "../Out" name would have put Out.til in root, outside the demo folder.
    EXPECT_EQ(Read(root / "demo/demo.qpr"), before) << "a refusal changes nothing";
    EXPECT_FALSE(fs::exists(root / "Out.til"));

    // --replace onto Ball, which is already a tile, is allowed, unlike the refused replacement of
    // the module Main.
    ASSERT_EQ(qor("asset import '" + project + "' '" + ok + "' --tile Ball --replace").status, 0);
    EXPECT_EQ(Read(root / "demo/demo.qpr"), before) << "a replaced member keeps its line";
    const auto p = reopen();
    const TileData& ball = p->File(p->FindByName("Ball")).Tile;
    // The replaced tile takes the new picture's size and pixels: 8 x 8, black in column 3 of row
    // 0, and an empty row 1.
    EXPECT_EQ(ball.size, 8);
    EXPECT_EQ(ball.At(3, 0), ColorBlack);
    EXPECT_EQ(ball.At(0, 1), ColorEmpty);
}

}  // namespace
}  // namespace qor::test
