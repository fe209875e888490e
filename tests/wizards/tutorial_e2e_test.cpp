// The tutorial "Your first game", followed from a terminal: its QOR-Basic is taken from the page
// itself, put where the page says into the Loop Wizard's module, built and played.
#include <regex>
#include <sstream>

#include "RunSupport.h"
#include "core/project/ProjectIO.h"

namespace qor {
namespace {

using namespace qor::testing;

// The code blocks of the page, in order, with CR LF line ends (a fence may name the block's
// language after its three backquotes).
std::vector<std::string> CodeBlocks(const std::string& page) {
    std::vector<std::string> blocks;
    for (size_t at = page.find("```"); at != std::string::npos; at = page.find("```", at)) {
        const size_t start = page.find('\n', at) + 1;
        const size_t end = page.find("```", start);
        std::string block = page.substr(start, end - start);
        blocks.push_back(std::regex_replace(block, std::regex("\n"), "\r\n"));
        at = end + 3;
    }
    return blocks;
}

void ReplaceOnce(std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

class TutorialRun : public ExampleRun {
protected:
    // The example game without the modules and macros the tutorial makes with the wizards.
    void SetUp() override {
        Copy("game", "game.qpr");
        auto content = ParseProjectFile(ReadBytes(dir_ / "game.qpr"));
        ASSERT_TRUE(content.Ok());
        ProjectSettings settings;
        settings.ProjectName = "coins";
        settings.OnCalcName = "coins";
        std::vector<ProjectFileMember> kept;
        for (const ProjectFileMember& m : content->members) {
            if (m.name == "Play" || m.name == "HIScore" || m.name == "ScreenInit" ||
                m.name == "ScreenRender")
                fs::remove(dir_.Path() / m.fileName);
            else
                kept.push_back(m);
        }
        WriteBytes(dir_ / "game.qpr", WriteProjectFile(settings, kept));
    }
};

TEST_F(TutorialRun, ThePagesCodeBuildsAndPlays) {
    const auto blocks = CodeBlocks(ReadBytes(std::string(QOR_SOURCE_DIR) + "/docs/first-game.md"));
    ASSERT_EQ(blocks.size(), 6u);
    std::string main = blocks[0];
    const std::string& keys = blocks[1];
    const std::string& camera = blocks[2];
    const std::string& locals = blocks[3];
    const std::string& coins = blocks[4];

    // The page adds the high-score call to MAIN once the wizard has made it.
    ReplaceOnce(main, "\tPlay\r\n", "\tPlay\r\n\tAddNewScore Score\r\n");
    WriteBytes(dir_ / "Main.qor", main);
    const QorRun loop =
        RunQor("wizard loop " + Project() +
                   " --map Meadow --module Play --keys KEY89_LEFT,KEY89_RIGHT,KEY89_UP,KEY89_DOWN",
               dir_);
    ASSERT_EQ(loop.status, 0) << loop.err;
    std::string play = ReadBytes(dir_ / "Play.qor");
    ReplaceOnce(play, "Procedure Play\r\n", "Procedure Play\r\n" + locals);
    ReplaceOnce(play,
                "\t\tIf KEY89_LEFT Then\r\n\t\t\t\r\n\t\tEndIf\r\n\t\tIf KEY89_RIGHT "
                "Then\r\n\t\t\t\r\n\t\tEndIf\r\n",
                keys);
    ReplaceOnce(play, "\t\t'TO DO: Place your gameplay code here\r\n", camera + coins);
    ReplaceOnce(play, "\tLoop While Not(KEY89_ESC)\r\n",
                "\tLoop While Not(KEY89_ESC) And coins < 3\r\n");
    WriteBytes(dir_ / "Play.qor", play);
    const QorRun hiscore = RunQor("wizard hiscore " + Project() + " --type Integer", dir_);
    ASSERT_EQ(hiscore.status, 0) << hiscore.err;

    // Walk right past three coins; the game ends, BO goes into the table, which waits for a key.
    const QorRun r =
        RunQor("run " + Project() +
                   " --trace --keys 'ENTER B O ENTER' --press KEY89_RIGHT@0.2+6 --timeout 15",
               dir_);
    EXPECT_EQ(r.status, 5) << r.err;
    EXPECT_NE(r.out.find("DrawStr 1 1 \"10\" 4\n"), std::string::npos)
        << "the score after the first coin";
    EXPECT_NE(r.out.find("DrawStr 1 1 \"30\" 4\n"), std::string::npos);
    EXPECT_NE(r.out.find("DrawStr 2 16 \"BO\" 1\nsprintf"), std::string::npos)
        << r.out.substr(r.out.size() - 500);
    EXPECT_NE(r.out.find("DrawStr 100 16 \"30\" 1\n"), std::string::npos);
}

// "From a terminal": the page's own commands, run one by one in the project's folder, give a
// game whose screen shows the meadow (the main procedure calls the wizard's loop).
TEST_F(TutorialRun, TheTerminalCommandsOfThePageBuildAPlayingGame) {
    const auto blocks = CodeBlocks(ReadBytes(std::string(QOR_SOURCE_DIR) + "/docs/first-game.md"));
    ASSERT_EQ(blocks.size(), 6u);
    std::istringstream commands(blocks[5]);
    int run = 0;
    for (std::string line; std::getline(commands, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        SCOPED_TRACE(line);
        line = std::regex_replace(line, std::regex("^qor "),
                                  std::string(QOR_BINARY_DIR) + "/src/cli/qor ");
        line = std::regex_replace(line, std::regex("coins\\.qpr"), "game.qpr");
        const std::string script = dir_ / "step.sh";
        WriteBytes(script, "cd '" + dir_.Path().string() + "' && " + line + "\n");
        const int raw = std::system(("bash '" + script + "' >/dev/null 2>&1").c_str());
        const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        // The run ends at its time limit (3): the game loop waits for ESC.
        EXPECT_EQ(status, line.find(" run ") != std::string::npos ? 3 : 0);
        ++run;
    }
    EXPECT_EQ(run, 4);
    int width = 0, height = 0;
    const std::vector<uint8_t> shot = ReadGreyPng(ReadBytes(dir_ / "play.png"), width, height);
    ASSERT_EQ(shot.size(), static_cast<size_t>(width * height));
    int ink = 0;
    for (uint8_t p : shot) ink += p != 255;
    EXPECT_GT(ink, width * height / 10) << "the meadow and the runner, not a blank screen";
}

}  // namespace
}  // namespace qor
