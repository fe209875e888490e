// End to end: a sprite built with the sprite editor's operations and a map painted and peopled with
// the map editor's operations are built with the demo project and run in the simulator; the
// screenshots show the animation and the scrolling.
#include <gtest/gtest.h>

#include "SpriteFixture.h"
#include "core/build/BuildProject.h"
#include "core/graphics/MapPicture.h"
#include "core/graphics/ScreenPicture.h"
#include "core/project/ProjectIO.h"
#include "core/project/ScriptedUserInterface.h"
#include "core/sprites/MapSprites.h"
#include "core/sprites/SpriteEditing.h"
#include "sim/Calculator.h"
#include "support/Output.h"

namespace qor::testing {
namespace {

std::vector<uint8_t> Bytes(const std::string& bytes) { return {bytes.begin(), bytes.end()}; }

std::string Lines(std::initializer_list<const char*> lines) {
    std::string s;
    for (const char* l : lines) s += std::string(l) + "\r\n";
    return s;
}

class SpriteMapRun : public ::testing::Test {
protected:
    void SetUp() override {
        ScriptedUserInterface ui;
        Workspace ws{ui};
        const Status s = OpenProject(
            p_, ws, std::string(QOR_SOURCE_DIR) + "/examples/demo/demo.qpr", "demo.qpr");
        ASSERT_TRUE(s.Ok()) << s.Message();
        for (int n = 1; n <= MaxFiles && map_ == 0; ++n)
            if (p_.File(n).Kind == FileKind::Map) map_ = n;
        ASSERT_NE(map_, 0);
        const char* automation[2][2] = {{"AutomationInit", "ScreenInit"},
                                        {"AutomationRender", "ScreenRender"}};
        for (const auto& a : automation) {
            const int n = p_.FreeEntry();
            p_.File(n).Kind = KindFromName(a[0]);
            p_.File(n).Name = a[1];
            p_.File(n).Link = static_cast<int16_t>(map_);
        }
    }
    // A sprite of two frames (Ball, Brick) made with the editor's drops.
    int MakeBlinkingSprite() {
        const int n = p_.FreeEntry();
        p_.File(n).Name = "Blink";
        p_.File(n).Kind = FileKind::Sprite;
        p_.File(n).Sprite = SpriteData::New("Blink");
        sprites::SpriteEditorModel editor(p_, n);
        editor.Open();
        ScriptedUserInterface ui;
        EXPECT_TRUE(editor.DropTile(0, "Ball", ui));
        EXPECT_TRUE(editor.DropTile(1, "Brick", ui));
        return n;
    }

    // Builds with Main = source and runs the TI-92 Plus program until it waits with no key left.
    std::vector<uint8_t> Screenshot(const std::string& source, int keys) {
        for (int n = 1; n <= MaxFiles; ++n)
            if (p_.File(n).Kind == FileKind::Module) p_.File(n).Text = source;
        p_.Settings.OnCalcName = "e2e";
        RecordingOutput out;
        const BuildArtefacts build = BuildProject(p_, out);
        EXPECT_TRUE(build.Compiled) << test::Log(out);
        EXPECT_EQ(test::ErrorLines(out), 0) << test::Log(out);
        const OutputFile* program = build.ProgramFile(CalcModel::Ti92Plus);
        if (program == nullptr) {
            ADD_FAILURE() << "no program file\n" << test::Log(out);
            return {};
        }
        auto owned = std::make_unique<sim::Calculator>(sim::Model::Ti92Plus);
        sim::Calculator& calc = *owned;
        for (const OutputFile* data : build.DataFiles(CalcModel::Ti92Plus))
            EXPECT_TRUE(calc.AddDataFile(Bytes(data->bytes)).Ok()) << data->name;
        EXPECT_TRUE(calc.LoadProgram(Bytes(program->bytes)).Ok());
        for (int k = 0; k < keys; ++k) calc.QueueKey(13, {});
        EXPECT_EQ(calc.Run(4000), sim::RunState::WaitingForKey);
        width_ = calc.ScreenWidth();
        return calc.Picture();
    }
    int Pixel(const std::vector<uint8_t>& shot, int x, int y) const {
        return shot[static_cast<size_t>(y * width_ + x)];
    }

    Project p_;
    int map_ = 0;
    int width_ = 240;
};

TEST_F(SpriteMapRun, ASpriteBuiltInTheEditorAnimatesInTheGame) {
    const int blink = MakeBlinkingSprite();
    sprites::MapSprites placed;  // the demo's own placement is left out: it animates too
    const int first = sprites::FirstFrameOf(p_.File(blink).Sprite, 1);
    ASSERT_TRUE(placed.AddSprite("Blink1", blink, 1, first, first, 40, 30, true));
    sprites::StoreMap(p_, map_, graphics::ReadMapBlocks(p_, p_.File(map_).Link), {1, 1, 0, 0},
                      placed);

    // One display call shows frame 1, the second frame 2.
    const auto once = Screenshot(Lines({"Procedure MAIN:", "\tGrayOn", "\tScreenInit",
                                        "\tScreenRender", "\tWaitKey", "\tGrayOff"}),
                                 0);
    const auto twice =
        Screenshot(Lines({"Procedure MAIN:", "\tGrayOn", "\tScreenInit", "\tScreenRender",
                          "\tScreenRender", "\tWaitKey", "\tGrayOff"}),
                   0);
    ASSERT_EQ(once.size(), twice.size());
    int inside = 0, outside = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 240; ++x) {
            const bool differs = Pixel(once, x, y) != Pixel(twice, x, y);
            const bool inSprite = x >= 40 && x < 56 && y >= 30 && y < 46;
            (inSprite ? inside : outside) += differs;
        }
    EXPECT_GT(inside, 0) << "the frame changed where the sprite is";
    EXPECT_EQ(outside, 0) << "nothing else changed";
}

TEST_F(SpriteMapRun, APaintedMapShowsAtTheCameraAndScrollsWithAKey) {
    // Paint with the map control's tools: a black frame line at row 20 from x 1 to 480, a filled
    // box from (60, 40) to (99, 59) closed by lines, filled dark grey from its inside.
    graphics::ScreenPicture picture(graphics::MapPictureWidth, graphics::MapPictureHeight);
    picture.MutablePixels() = graphics::ReadMapBlocks(p_, p_.File(map_).Link);
    picture.SetSize(graphics::MapPictureWidth, graphics::MapPictureHeight);
    auto line = [&](int x1, int y1, int x2, int y2) {
        picture.MouseDown(graphics::Button::Left, x1, y1, graphics::ToolLine, ColorBlack);
        picture.MouseMove(graphics::Button::Left, x2, y2, graphics::ToolLine, ColorBlack);
        picture.MouseUp(graphics::Button::Left, x2, y2, graphics::ToolLine, ColorBlack);
    };
    for (int x = 1; x <= 480; x += 8) picture.Set(x, 20, ColorBlack);  // a dotted ruler
    line(60, 40, 99, 40);
    line(99, 40, 99, 59);
    line(99, 59, 60, 59);
    line(60, 59, 60, 40);
    picture.MouseDown(graphics::Button::Left, 70, 50, graphics::ToolFill, ColorDarkGrey);
    picture.MouseUp(graphics::Button::Left, 70, 50, graphics::ToolFill, ColorDarkGrey);
    const int blink = MakeBlinkingSprite();
    sprites::MapSprites placed;  // the demo's own placement is left out: it animates too
    ASSERT_TRUE(placed.AddSprite("Blink1", blink, 1, 1, 1, 120, 40, true));
    sprites::StoreMap(p_, map_, picture.Pixels(), {2, 1, 0, 16}, placed);

    const std::string program =
        Lines({"Procedure MAIN:", "\tGrayOn", "\tScreenInit", "\tScreenRender", "\tWaitKey",
               "\tcam.x = cam.x + 16", "\tScreenRender", "\tWaitKey", "\tGrayOff"});
    const auto start = Screenshot(program, 0);
    // Camera left 16: map pixel (x, y) from 1 shows at screen (x - 17, y - 1).
    EXPECT_EQ(Pixel(start, 60 - 17, 40 - 1), 0) << "the box's black edge";
    EXPECT_NE(Pixel(start, 70 - 17, 50 - 1), 0) << "its dark-grey inside";
    EXPECT_NE(Pixel(start, 70 - 17, 50 - 1), 255);
    EXPECT_EQ(Pixel(start, 100 - 17, 50 - 1), 255) << "white past the box";
    EXPECT_EQ(Pixel(start, 17 - 17, 20 - 1), 0) << "the ruler dot at x 17";
    int spriteInk = 0;
    for (int y = 40; y < 48; ++y)
        for (int x = 120 - 16; x < 128 - 16; ++x) spriteInk += Pixel(start, x, y) != 255;
    EXPECT_GT(spriteInk, 0) << "the sprite at its place less the camera";

    const auto moved = Screenshot(program, 1);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x + 16 < 240; ++x) {
            if (y >= 40 && y < 56 && x >= 88 && x < 136)
                continue;  // the sprite, drawn at its map place
            ASSERT_EQ(Pixel(moved, x, y), Pixel(start, x + 16, y))
                << "scrolled by 16 at " << x << "," << y;
        }
}

}  // namespace
}  // namespace qor::testing
