// The wizards from the command line, end to end: qor wizard adds the module to a copy of the demo
// project, qor run builds it and plays it in the simulator with scripted keys; the trace and the
// screenshot show what the generated code did.
#include <gtest/gtest.h>

#include "RunSupport.h"
#include "core/project/ProjectIO.h"

namespace qor {
namespace {

using namespace qor::testing;

// A copy of the demo project; its Main module is replaced.
class WizardRun : public ExampleRun {
protected:
    void SetUp() override { Copy("demo", "demo.qpr"); }
};

TEST_F(WizardRun, HiScoreModuleKeepsTheBestScoresWithTheirNames) {
    const QorRun made =
        RunQor("wizard hiscore " + Project() + " --items 2 --congrats 'Well done'", dir_);
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_NE(made.out.find("A new HIScore module was successfull created"), std::string::npos);
    SetMain(
        "Procedure MAIN:\r\n\tGrayOn\r\n\tAddNewScore 120\r\n\tAddNewScore 50\r\n\tAddNewScore "
        "10\r\n"
        "\tAddNewScore 80\r\n\tGrayOff\r\n");
    // Each new score: the congratulation, the name (a LEFT arrow and a BACKSPACE among the
    // letters), the table. The third score is too low for a table of two.
    const QorRun r = RunQor("run " + Project() +
                                " --trace --keys 'ENTER B O B ENTER ENTER  ENTER A X BACKSPACE L "
                                "ENTER ENTER  ENTER  ENTER C LEFT Y ENTER ENTER'",
                            dir_);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> drawn;
    for (const std::string& l : TraceLines(r.out))
        if (l.rfind("DrawStr ", 0) == 0 && l.find("\"   ") == std::string::npos) drawn.push_back(l);
    const std::vector<std::string> lastTable(drawn.end() - 6, drawn.end());
    EXPECT_EQ(lastTable,
              (std::vector<std::string>{"DrawStr 35 2 \"HI-SCORE TABLE\" 4",
                                        "DrawStr 35 2 \"HI-SCORE TABLE\" 4",
                                        "DrawStr 2 16 \"BOB\" 1", "DrawStr 100 16 \"120\" 1",
                                        "DrawStr 2 24 \"CY\" 1", "DrawStr 100 24 \"80\" 1"}))
        << r.out;
    const auto has = [&](const std::string& line) {
        return std::count(drawn.begin(), drawn.end(), line);
    };
    // Each end message is written in both grey planes, so that it shows black.
    EXPECT_EQ(has("DrawStr 1 1 \"Well done\" 4"), 2 * 3);
    EXPECT_EQ(has("DrawStr 1 1 \"You didn't entered in the high-score table\" 4"), 2 * 1);
    EXPECT_EQ(has("DrawStr 2 24 \"AL\" 1"), 1) << "AL is shown once, then pushed out by CY";
    EXPECT_EQ(has("DrawStr 30 50 \" CY\" 4"), 2) << "the arrow key added nothing";
}

TEST_F(WizardRun, RefusalsExitWithOne) {
    EXPECT_EQ(RunQor("wizard hiscore " + Project() + " --names Score --scores SCORE", dir_).err,
              "Variable names are the same!!\n");
    ASSERT_EQ(RunQor("wizard hiscore " + Project(), dir_).status, 0);
    const QorRun again = RunQor("wizard hiscore " + Project(), dir_);
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "There is already a module named HIScore\n");
    const QorRun taken = RunQor("wizard loop " + Project() + " --module Main", dir_);
    EXPECT_EQ(taken.status, 1);
    EXPECT_EQ(taken.err, "There is already a file named Main in your project\n");
    EXPECT_EQ(RunQor("wizard loop " + Project() + " --map Nowhere", dir_).status, 1);
    EXPECT_EQ(RunQor("wizard loop " + Project() + " --keys KEY89_F1", dir_).status, 2);
    EXPECT_EQ(RunQor("wizard loop '" + (dir_ / "none.qpr") + "'", dir_).status, 2);
}

// The demo map widened to two screens, white up to x 159 and black from there on; the loop module
// moves the camera while KEY89_RIGHT is held.
TEST_F(WizardRun, LoopModuleScrollsTheMapWhileRightIsHeldAndEndsOnEsc) {
    auto map = ReadMap(ReadBytes(dir_ / "Level1.map"));
    ASSERT_TRUE(map.Ok());
    std::string& text = map->text;
    text.replace(text.find("MapWidth\r\n 1"), 12, "MapWidth\r\n 2");
    for (int block = 0; block < 2; ++block)
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 240; ++x)
                map->blocks[block].At(x, y) = block * 240 + x >= 160 ? ColorBlack : 0;
    WriteBytes(dir_ / "Level1.map", WriteMap(map->text, map->blocks.data()));

    const QorRun made =
        RunQor("wizard loop " + Project() + " --map Level1 --keys KEY89_RIGHT", dir_);
    ASSERT_EQ(made.status, 0) << made.err;
    std::string loop = ReadBytes(dir_ / "MapDisplay.qor");
    const std::string right = "\t\tIf KEY89_RIGHT Then\r\n\t\t\t\r\n";
    ASSERT_NE(loop.find(right), std::string::npos) << loop;
    loop.replace(
        loop.find(right), right.size(),
        "\t\tIf KEY89_RIGHT Then\r\n\t\t\tIf cam.x < 200 Then\r\n\t\t\t\tcam.x = cam.x + 4\r\n"
        "\t\t\tEndIf\r\n");
    WriteBytes(dir_ / "MapDisplay.qor", loop);
    SetMain("Procedure MAIN:\r\n\tGrayOn\r\n\tMapDisplay\r\n\tGrayOff\r\n");

    const auto inkInTopRows = [&](const std::string& presses) {
        const QorRun r = RunQor("run " + Project() + " " + presses + " --timeout 3 --screenshot '" +
                                    (dir_ / "shot.png") + "'",
                                dir_);
        EXPECT_EQ(r.status, 3) << r.err;  // still looping
        int width = 0, height = 0;
        const std::vector<uint8_t> pixels =
            ReadGreyPng(ReadBytes(dir_ / "shot.png"), width, height);
        EXPECT_EQ(width, 160);
        int ink = 0;
        for (int y = 0; y < 64 && !pixels.empty(); ++y)
            for (int x = 0; x < width; ++x) ink += pixels[static_cast<size_t>(y * width + x)] < 128;
        return ink;
    };
    EXPECT_EQ(inkInTopRows(""), 0) << "the camera starts at the white left edge";
    const int scrolled = inkInTopRows("--press KEY89_RIGHT@0.5+1.5");
    EXPECT_GT(scrolled, 0) << "the black part scrolled in from the right";
    EXPECT_EQ(scrolled % 64, 0) << "whole columns";

    const QorRun esc = RunQor(
        "run " + Project() + " --press KEY89_RIGHT@0.5+0.5 --press KEY89_ESC@1.5 --timeout 5",
        dir_);
    EXPECT_EQ(esc.status, 0) << "ESC ends the loop and the program returns: " << esc.err;
}

}  // namespace
}  // namespace qor
