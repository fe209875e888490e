// The sample project: a module, three tiles, a sprite, a one-screen map and a title picture.
#include "DemoProject.h"

#include <memory>

#include "core/project/ProjectIO.h"
#include "core/project/ScriptedUserInterface.h"

namespace qor {

namespace {

// The module text uses CRLF line ends and tab indents, with no line end after WaitKey.
constexpr const char* kMainText =
    "Procedure MAIN:\r\n"
    "\tClearAll\r\n"
    "\tLocate 1,1,\"Hello\",4\r\n"
    "\tWaitKey";

// name goes to both the file and the tile, and size is the tile's square edge, 16 or 8 below.
void AddTile(Project& p, int n, const std::string& name, int16_t size) {
    ProjectFile& e = p.File(n);
    e.Name = name;
    e.Kind = FileKind::Tile;
    e.Tile.name = name;
    e.Tile.size = size;
}

// A 16 x 16 brick: black mortar lines, dark grey bricks offset on every other course.
void DrawBrick(TileData& t) {
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Rows 0 to 7 shift 0 and rows 8 to 15 shift 8, so the vertical mortar line is at x =
            // 15 on the first course and at x = 7 on the second.
            const int shift = (y / 8) % 2 == 0 ? 0 : 8;
            const bool mortar = y % 8 == 7 || (x + shift) % 16 == 15;
            t.At(x, y) = mortar ? ColorBlack : ColorDarkGrey;
        }
}

// A ball of radius r in the 8 x 8 square, black rim and light grey inside; squash flattens it.
void DrawBall(TileData& t, int squash) {
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Doubling the coordinates moves the centre 3.5 to 0, so dx and dy run over the odd
            // numbers from -7 to 7. With squash 2, dy is scaled by 6/4 under integer division,
            // which flattens the ball vertically.
            const int dx = 2 * x - 7, dy = (2 * y - 7) * (4 + squash) / 4;
            const int d = dx * dx + dy * dy;
            // In doubled units, d up to 36 is inside and up to 60 is rim; other pixels are left
            // unchanged. For x = 0, y = 3 and squash 0, dx = -7, dy = -1 and d = 50, so that pixel
            // is black.
            if (d <= 36)
                t.At(x, y) = ColorLightGrey;
            else if (d <= 60)
                t.At(x, y) = ColorBlack;
        }
}

// This is a one-screen map with one placement, Ball1, of sprite Player at 40, 96 doing Bounce.
std::string MapDescription() {
    return "MapInfo\r\nMapWidth\r\n 1\r\nMapHeight\r\n 1\r\nScrInitTop\r\n 0\r\nScrInitLeft\r\n "
           "0\r\n\r\n"
           "Sprite\r\n" +
           FixedText<20>("Ball1").Str() + "\r\nPlayer\r\n 40\r\n 96\r\n" +
           FixedText<20>("Bounce").Str() + "\r\nTrue\r\n\r\nBitmaps\r\n";
}

// File numbers 1 to 7 are fixed here. Bitmaps 1 to MapBlocks hold the map and bitmap 9 holds the
// title.
void BuildDemo(Project& p) {
    p.Settings.ProjectName = "demo";
    p.Settings.OnCalcName = "demo";
    p.Settings.ProjectComment = "QOR Studio demo";

    ProjectFile& main = p.File(1);
    main.Name = "Main";
    main.Kind = FileKind::Module;
    main.Text = kMainText;

    AddTile(p, 2, "Brick", 16);
    DrawBrick(p.File(2).Tile);
    AddTile(p, 3, "Ball", 8);
    DrawBall(p.File(3).Tile, 0);
    AddTile(p, 4, "Ball2", 8);
    DrawBall(p.File(4).Tile, 2);

    ProjectFile& sprite = p.File(5);
    sprite.Name = "Player";
    sprite.Kind = FileKind::Sprite;
    sprite.Sprite = SpriteData::New("Player");
    sprite.Sprite.actionNames[0].Set("Bounce");
    // The frames name the tiles Ball and Ball2, so these names must match the AddTile calls above.
    sprite.Sprite.frames[0] = SpriteFrame{1, FixedText<20>("Ball"), 3, 3};
    sprite.Sprite.frames[1] = SpriteFrame{1, FixedText<20>("Ball2"), 2, 4};

    // The map: a floor of bricks along the bottom of the first screen.
    ProjectFile& map = p.File(6);
    map.Name = "Level1";
    map.Kind = FileKind::Map;
    map.Text = MapDescription();
    // Link matches the bitmap index the data is written to: 1 for the map blocks here, 9 for the
    // title below.
    map.Link = 1;
    for (int k = 0; k < MapBlocks; ++k) {
        TiBitmapData& block = p.Bitmap(1 + k);
        block.width = ScreenWidth;
        block.height = ScreenHeight;
    }
    const TileData& brick = p.File(2).Tile;
    // Rows 112 to 127 of bitmap 1 repeat the brick every 16 pixels across, through x % 16.
    for (int x = 0; x < ScreenWidth; ++x)
        for (int y = 0; y < 16; ++y) p.Bitmap(1).At(x, 112 + y) = brick.At(x % 16, y);

    // The title picture: a black frame with a grey band across a TI-89 screen.
    ProjectFile& title = p.File(7);
    title.Name = "Title";
    title.Kind = FileKind::TiBitmap;
    title.Link = 9;
    TiBitmapData& picture = p.Bitmap(9);
    picture.width = 160;
    picture.height = 100;
    for (int x = 0; x < 160; ++x)
        for (int y = 0; y < 100; ++y) {
            // The frame is a 2-pixel black border. Inside it, rows 40 to 59 are light grey and the
            // rest is white.
            const bool frame = x < 2 || x >= 158 || y < 2 || y >= 98;
            picture.At(x, y) =
                frame ? ColorBlack : (y >= 40 && y < 60 ? ColorLightGrey : ColorWhite);
        }
}

}  // namespace

// A scripted UI drives SaveProjectAs: the input answers "demo", and the save paths give the
// project file followed by files 1 to 7 in number order.
Status WriteDemoProject(const std::string& parentFolder) {
    auto project = std::make_unique<Project>();
    BuildDemo(*project);
    ScriptedUserInterface ui;
    // WorkspaceHooks::None() is passed because no windows exist to act on.
    Workspace ws(ui, WorkspaceHooks::None(), parentFolder);
    const std::string folder = parentFolder + "/demo/";
    ui.inputs = {std::string("demo")};
    ui.savePaths = {folder + "demo.qpr"};
    for (const char* name : {"Main.qor", "Brick.til", "Ball.til", "Ball2.til", "Player.spr",
                             "Level1.map", "Title.tbp"})
        ui.savePaths.push_back(folder + name);
    const SaveOutcome outcome = SaveProjectAs(*project, ws);
    // Any message the UI received counts as failure and is returned before the outcome is checked.
    if (!ui.messages.empty()) return Error{ui.messages.front().text};
    if (outcome != SaveOutcome::Saved) return Error{"the demo project was not saved"};
    return Status::Success();
}

}  // namespace qor
