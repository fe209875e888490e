// The example game "Coin Run": walk and jump along a scrolling meadow and take the six coins
// before the time runs out, then enter your name in the high-score table.
#include "GameProject.h"

#include <memory>

#include "core/graphics/CalculatorFonts.h"
#include "core/project/ProjectIO.h"
#include "core/project/ScriptedUserInterface.h"
#include "core/wizards/HiScoreWizard.h"
#include "core/wizards/LoopWizard.h"

namespace qor {

namespace {

// Number of map screens across. MapDescription writes it as MapWidth, and AddMap and PaintTile
// paint and clip to kMapScreens * ScreenWidth columns.
constexpr int kMapScreens = 3;  // 720 x 128 pixels
constexpr int kGroundTop = 84;  // the TI-89 shows rows 0 to 99, so the game happens above row 100
// Top row of the 16-pixel player standing on the grass: 84 - 16 = 68. The BASIC in kUpKey and
// kGameplay writes 68 as a literal, so the three must change together.
constexpr int kPlayerGround = kGroundTop - 16;

// Text of the Main module, with CRLF line ends and tab indents like all the BASIC here. Play and
// AddNewScore are the modules that AddGameModules has the loop and high-score wizards write.
constexpr const char* kMainText =
    "'Coin Run: walk with the arrow keys, jump with UP and take the six coins\r\n"
    "'before the time runs out. ESC ends the game at once.\r\n"
    "\r\n"
    "Public Score as Integer\t'the points of this game, read by the high-score table\r\n"
    "\r\n"
    "Procedure MAIN:\r\n"
    "\tGrayOn\t'four grey levels from here on\r\n"
    "\tClearAll\r\n"
    "\tDrawBitmap Title\t'the title picture\r\n"
    "\tWaitKey\r\n"
    "\tPlay\t'the game itself: the module Play\r\n"
    "\tAddNewScore Score\t'the high-score table: the module HIScore\r\n"
    "\tGrayOff\r\n";

// The declarations put in front of the wizard's loop.
constexpr const char* kPlayLocals =
    "\t'Coin Run's game loop. The Loop Wizard wrote its skeleton; the game fills it in.\r\n"
    "\tLocal speedY as Integer\t'vertical speed while jumping, 0 on the ground\r\n"
    "\tLocal timeLeft as Integer\t'frames left before the game ends\r\n"
    "\tLocal coins as Integer\t'coins taken so far\r\n"
    "\tLocal moving as Integer\t'1 while an arrow key is held\r\n"
    "\tLocal i as Integer\r\n";

// Goes after the wizard's display setup line, before its loop, so each game starts with zero
// points, 300 frames of time, no coins and no jump.
constexpr const char* kPlayStart =
    "\tScore = 0\r\n"
    "\ttimeLeft = 300\r\n"
    "\tcoins = 0\r\n"
    "\tspeedY = 0\r\n";

// The arrows sit in different places on the two keyboards, so each test asks for both names.
constexpr const char* kLeftKey =
    "\t\tIf KEY89_LEFT Or KEY92_LEFT Then\r\n"
    "\t\t\tIf Player1.x > 0 Then\r\n"
    "\t\t\t\tPlayer1.x = Player1.x - 2\r\n"
    "\t\t\tEndIf\r\n"
    "\t\t\tmoving = 1\r\n";
// Left stops at x 0 and right at 624. Both set moving, which kGameplay turns into the Walk action
// and then clears every frame.
constexpr const char* kRightKey =
    "\t\tIf KEY89_RIGHT Or KEY92_RIGHT Then\r\n"
    "\t\t\tIf Player1.x < 624 Then\r\n"
    "\t\t\t\tPlayer1.x = Player1.x + 2\r\n"
    "\t\t\tEndIf\r\n"
    "\t\t\tmoving = 1\r\n";
// A jump starts only while speedY is 0 and the player is at row 68, so holding UP does not push it
// again in the air.
constexpr const char* kUpKey =
    "\t\tIf KEY89_UP Or KEY92_UP Then\r\n"
    "\t\t\tIf speedY = 0 And Player1.y = 68 Then\r\n"
    "\t\t\t\tspeedY = -6\t'jump: up fast, then slower and slower\r\n"
    "\t\t\tEndIf\r\n";

// Replaces the wizard's TO DO line, so it runs once per pass of the loop. The camera keeps the
// player 72 pixels from the left edge of the view: at x 200 the view starts at 128, and it is
// clamped to 0..480. A coin counts when it is closer than 12 pixels across and 14 down, and hiding
// it stops it from counting twice.
constexpr const char* kGameplay =
    "\t\t'The player's look: action 2 of the sprite is Walk, action 1 is Stand\r\n"
    "\t\tIf moving = 1 Then\r\n"
    "\t\t\tPlayer1.action = 2\r\n"
    "\t\tElse\r\n"
    "\t\t\tPlayer1.action = 1\r\n"
    "\t\tEndIf\r\n"
    "\t\tmoving = 0\r\n"
    "\r\n"
    "\t\t'Jumping: gravity adds 1 to the speed every frame until the player lands\r\n"
    "\t\tIf speedY <> 0 Then\r\n"
    "\t\t\tPlayer1.y = Player1.y + speedY\r\n"
    "\t\t\tspeedY = speedY + 1\r\n"
    "\t\t\tIf Player1.y >= 68 Then\r\n"
    "\t\t\t\tPlayer1.y = 68\r\n"
    "\t\t\t\tspeedY = 0\r\n"
    "\t\t\tEndIf\r\n"
    "\t\tEndIf\r\n"
    "\r\n"
    "\t\t'The camera follows the player and stays on the map (720 pixels wide)\r\n"
    "\t\tcam.x = Player1.x - 72\r\n"
    "\t\tIf cam.x < 0 Then\r\n"
    "\t\t\tcam.x = 0\r\n"
    "\t\tEndIf\r\n"
    "\t\tIf cam.x > 480 Then\r\n"
    "\t\t\tcam.x = 480\r\n"
    "\t\tEndIf\r\n"
    "\r\n"
    "\t\t'Coins: mapsprites[0] is the player, mapsprites[1] to [6] the coins\r\n"
    "\t\tFor i = 1 To 6\r\n"
    "\t\t\tIf mapsprites[i].visible = 1 Then\r\n"
    "\t\t\t\tIf AbsInt(mapsprites[i].x - Player1.x) < 12 And AbsInt(mapsprites[i].y - Player1.y) < "
    "14 Then\r\n"
    "\t\t\t\t\tmapsprites[i].visible = 0\r\n"
    "\t\t\t\t\tcoins = coins + 1\r\n"
    "\t\t\t\t\tScore = Score + 10\r\n"
    "\t\t\t\tEndIf\r\n"
    "\t\t\tEndIf\r\n"
    "\t\tNext\r\n"
    "\r\n"
    "\t\t'The score and the time, written in both planes so they show black\r\n"
    "\t\ttimeLeft = timeLeft - 1\r\n"
    "\t\tFont 0\r\n"
    "\t\tDarkPlane\r\n"
    "\t\tLocate 1, 1, \"SCORE\", 4\r\n"
    "\t\tLocate 26, 1, Score, 4\r\n"
    "\t\tLocate 110, 1, \"TIME\", 4\r\n"
    "\t\tLocate 132, 1, timeLeft, 4\r\n"
    "\t\tLightPlane\r\n"
    "\t\tLocate 1, 1, \"SCORE\", 4\r\n"
    "\t\tLocate 26, 1, Score, 4\r\n"
    "\t\tLocate 110, 1, \"TIME\", 4\r\n"
    "\t\tLocate 132, 1, timeLeft, 4\r\n";

// Replaces the wizard's loop condition, which tested only ESC, so the game also ends when the time
// reaches 0 or all six coins are taken.
constexpr const char* kGameLoopEnd =
    "\tLoop While Not(KEY89_ESC) And timeLeft > 0 And coins < 6\r\n";

// ---- Pixel art ----

void Disk(TileData& t, int cx2, int cy2, int r2, int16_t fill, int16_t rim) {
    // Centre and radius in half pixels, so even-sized tiles get a centred disk.
    for (int y = 0; y < t.size; ++y)
        for (int x = 0; x < t.size; ++x) {
            // Pixel (x, y) has its centre at 2x+1, 2y+1 in half pixels, so with cx2 16 on a
            // 16-pixel tile the centre falls between columns 7 and 8.
            const int dx = 2 * x + 1 - cx2, dy = 2 * y + 1 - cy2;
            const int d = dx * dx + dy * dy;
            // Squared distances up to (r2-2)^2 are filled, and those up to r2^2 form a one-pixel
            // rim. Pixels outside both are not written, so what the tile already held shows
            // through.
            if (d <= (r2 - 2) * (r2 - 2))
                t.At(x, y) = fill;
            else if (d <= r2 * r2)
                t.At(x, y) = rim;
        }
}

// Both corners are inclusive: Rect(t, 0, 14, 15, 15) covers the bottom two rows of a 16-pixel
// tile.
void Rect(TileData& t, int x0, int y0, int x1, int y1, int16_t c) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) t.At(x, y) = c;
}

// Rows 0 to 2 are white with a black blade where (x + y) % 3 is 0, and row 3 is the black edge of
// the ground. The rest is dark grey, with light-grey specks from row 6 down.
void DrawGrass(TileData& t) {
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool blade = y < 3 && (x + y) % 3 == 0;
            t.At(x, y) =
                y < 3 ? (blade ? ColorBlack : ColorWhite) : (y == 3 ? ColorBlack : ColorDarkGrey);
            if (y > 5 && (x * 7 + y * 5) % 11 == 0) t.At(x, y) = ColorLightGrey;
        }
}

void DrawDirt(TileData& t) {
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            t.At(x, y) = (x * 5 + y * 3) % 7 == 0 ? ColorDarkGrey : ColorLightGrey;
}

void DrawCloud(TileData& t) {
    // Fill and rim are the same grey, so the two overlapping disks show no outline.
    Disk(t, 10, 18, 9, ColorLightGrey, ColorLightGrey);
    Disk(t, 20, 14, 11, ColorLightGrey, ColorLightGrey);
}

void DrawBush(TileData& t) {
    // Centre (7.5, 10.5) with radius 7 reaches past the tile's bottom. Clearing rows 14 and 15
    // leaves a flat base on row 13, which AddMap puts at map row 70 + 13 = 83, just above the
    // grass.
    Disk(t, 16, 22, 14, ColorDarkGrey, ColorBlack);
    Rect(t, 0, 14, 15, 15, ColorEmpty);
}

// A little runner: round head, body, arms and legs; step 0 stands, steps 1 and 2 walk.
void DrawHero(TileData& t, int step) {
    Disk(t, 16, 7, 6, ColorWhite, ColorBlack);
    Rect(t, 7, 6, 8, 10, ColorBlack);
    Rect(t, 5, 7, 10, 7, ColorDarkGrey);
    // spread widens the stride. At y 15 the left leg reaches 5 * spread / 3, which is 1 when
    // standing, 5 in step 1 and 3 in step 2; in step 2 the right leg moves only half as far.
    const int spread = step == 0 ? 1 : (step == 1 ? 3 : 2);
    for (int y = 11; y < 16; ++y) {
        const int reach = (y - 10) * spread / 3;
        t.At(7 - reach, y) = ColorBlack;
        t.At(8 + (step == 2 ? reach / 2 : reach), y) = ColorBlack;
    }
}

void DrawCoin(TileData& t, int width2) {
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // width2 scales the horizontal distance. With 8 the coin stays round, and with 4 dx
            // doubles, so the second Spin frame is half as wide. The fill reaches 2.5 pixels from
            // the centre (d up to 25 in half pixels) and the black rim reaches 3.5.
            const int dx = (2 * x - 7) * 8 / width2, dy = 2 * y - 7;
            const int d = dx * dx + dy * dy;
            if (d <= 25)
                t.At(x, y) = ColorLightGrey;
            else if (d <= 49)
                t.At(x, y) = ColorBlack;
        }
}

// One tile of the example: its entry name, its side in pixels and the function that draws it.
struct TileArt {
    const char* name;
    int16_t size;
    void (*draw)(TileData&);
};

// AddSprite, AddMap and AddTitle look these entry names up with FindByName, so renaming a tile
// means renaming its uses too.
const TileArt kTiles[] = {
    {"Grass", 16, DrawGrass},
    {"Dirt", 16, DrawDirt},
    {"Cloud", 16, DrawCloud},
    {"Bush", 16, DrawBush},
    {"HeroStand", 16, [](TileData& t) { DrawHero(t, 0); }},
    {"HeroWalk1", 16, [](TileData& t) { DrawHero(t, 1); }},
    {"HeroWalk2", 16, [](TileData& t) { DrawHero(t, 2); }},
    {"Coin1", 8, [](TileData& t) { DrawCoin(t, 8); }},
    {"Coin2", 8, [](TileData& t) { DrawCoin(t, 4); }},
};

// Writes the tiles into consecutive entries, starting at the first free one and in kTiles order,
// and returns that first entry number.
int AddTiles(Project& p) {
    int n = p.FreeEntry();
    const int first = n;
    for (const TileArt& art : kTiles) {
        ProjectFile& e = p.File(n++);
        e.Name = art.name;
        e.Kind = FileKind::Tile;
        e.Tile.name = art.name;
        // The size is set before drawing because Disk loops over t.size.
        e.Tile.size = art.size;
        art.draw(e.Tile);
    }
    return first;
}

// Action names are stored from index 0, but each frame carries its action's number from 1, because
// action is incremented before its frames are written. For Hero, Stand is action 1 with frame 0
// and Walk is action 2 with frames 1 and 2, which is what kGameplay's comment expects. Each frame
// keeps the entry number of its tile, so the tiles must already exist.
void AddSprite(Project& p, const char* name,
               std::initializer_list<std::pair<const char*, std::vector<const char*>>> actions,
               int16_t duration) {
    const int n = p.FreeEntry();
    ProjectFile& e = p.File(n);
    e.Name = name;
    e.Kind = FileKind::Sprite;
    e.Sprite = SpriteData::New(name);
    int16_t action = 0;
    size_t frame = 0;
    for (const auto& [actionName, tiles] : actions) {
        e.Sprite.actionNames[static_cast<size_t>(action)].Set(actionName);
        ++action;
        for (const char* tile : tiles)
            e.Sprite.frames[frame++] = SpriteFrame{action, FixedText<20>(tile), duration,
                                                   static_cast<int16_t>(p.FindByName(tile))};
    }
    e.Sprite.actionCount = action;
}

std::string Placement(const std::string& name, const char* sprite, int x, int y,
                      const char* action) {
    // One placement record of the map text, line by line: the word Sprite, the placement name, the
    // sprite, x and y each after a space, the action, and True.
    return "Sprite\r\n" + FixedText<20>(name).Str() + "\r\n" + sprite + "\r\n " +
           std::to_string(x) + "\r\n " + std::to_string(y) + "\r\n" + FixedText<20>(action).Str() +
           "\r\nTrue\r\n\r\n";
}

// The coins, by x: on the ground or up in the air where only a jump reaches them.
constexpr std::pair<int, int> kCoins[] = {{120, 72}, {200, 52}, {290, 72},
                                          {380, 52}, {470, 72}, {560, 56}};

// The header gives the map as kMapScreens screens by 1, starting at the top left. Player1 is
// placed first and Coin1 to Coin6 after it, the order kGameplay relies on when it reads
// mapsprites[0] as the player and 1 to 6 as the coins.
std::string MapDescription() {
    std::string text = "MapInfo\r\nMapWidth\r\n " + std::to_string(kMapScreens) +
                       "\r\nMapHeight\r\n 1\r\nScrInitTop\r\n 0\r\nScrInitLeft\r\n 0\r\n\r\n";
    text += Placement("Player1", "Hero", 16, kPlayerGround, "Stand");
    for (size_t c = 0; c < std::size(kCoins); ++c)
        text += Placement("Coin" + std::to_string(c + 1), "Coin", kCoins[c].first, kCoins[c].second,
                          "Spin");
    return text + "Bitmaps\r\n";
}

// Paints a tile into the map picture at (x, y); transparent pixels leave the picture as it is.
void PaintTile(Project& p, int link, const TileData& t, int x0, int y0) {
    // The map picture is a run of bitmaps, each ScreenWidth wide. Column mx goes to bitmap link +
    // mx / ScreenWidth at column mx % ScreenWidth, so one tile may span two bitmaps. Pixels
    // outside the map are dropped.
    for (int y = 0; y < t.size; ++y)
        for (int x = 0; x < t.size; ++x) {
            const int mx = x0 + x, my = y0 + y;
            if (t.At(x, y) == ColorEmpty || mx < 0 || my < 0 || mx >= kMapScreens * ScreenWidth ||
                my >= ScreenHeight)
                continue;
            p.Bitmap(link + mx / ScreenWidth).At(mx % ScreenWidth, my) = t.At(x, y);
        }
}

// Claims a free entry and a free run of map bitmaps and sizes all MapBlocks bitmaps of the run. It
// then paints tiles found by name, so AddTiles must have run first.
void AddMap(Project& p) {
    const int n = p.FreeEntry();
    const int link = p.FreeMapRun();
    ProjectFile& map = p.File(n);
    map.Name = "Meadow";
    map.Kind = FileKind::Map;
    map.Text = MapDescription();
    map.Link = static_cast<int16_t>(link);
    for (int k = 0; k < MapBlocks; ++k) {
        p.Bitmap(link + k).width = ScreenWidth;
        p.Bitmap(link + k).height = ScreenHeight;
    }
    const auto tile = [&](const char* name) -> const TileData& {
        return p.File(p.FindByName(name)).Tile;
    };
    // Grass goes along row 84, then dirt every 16 rows below it, as long as a row starts inside
    // the screen height.
    for (int x = 0; x < kMapScreens * ScreenWidth; x += 16) {
        PaintTile(p, link, tile("Grass"), x, kGroundTop);
        for (int y = kGroundTop + 16; y < ScreenHeight; y += 16)
            PaintTile(p, link, tile("Dirt"), x, y);
    }
    for (int x : {40, 150, 260, 330, 450, 600, 690})
        PaintTile(p, link, tile("Cloud"), x, 12 + (x / 10) % 20);
    for (int x : {64, 240, 344, 520, 656}) PaintTile(p, link, tile("Bush"), x, kGroundTop - 14);
}

// The title: the name in large letters over a grey band, a coin and the runner, and a prompt.
void AddTitle(Project& p) {
    // Draws a 2-pixel black frame around a 160 by 100 area and a light-grey band over rows 22 to
    // 51, then the text, the runner and the coin on top.
    const int n = p.FreeEntry();
    const int slot = p.FreeBitmapSlot();
    ProjectFile& e = p.File(n);
    e.Name = "Title";
    e.Kind = FileKind::TiBitmap;
    e.Link = static_cast<int16_t>(slot);
    TiBitmapData& b = p.Bitmap(slot);
    b.width = ScreenWidth;
    b.height = ScreenHeight;
    for (int x = 0; x < ScreenWidth; ++x)
        for (int y = 0; y < ScreenHeight; ++y) {
            const bool frame = x < 2 || y < 2 || (x >= 158 && x < 160) || (y >= 98 && y < 100);
            const bool band = y >= 22 && y < 52;
            b.At(x, y) = frame && x < 160 && y < 100 ? ColorBlack
                         : band                      ? ColorLightGrey
                                                     : ColorWhite;
        }
    const auto text = [&](const graphics::FontTable& font, const char* s, int y, int scale,
                          int16_t ink) {
        // Centres the text within 160 columns: a 50-pixel text at scale 2 starts at (160 - 100) /
        // 2 = 30. DrawText reports each glyph pixel, and every inked one becomes a scale by scale
        // block.
        const int x0 = (160 - graphics::TextWidth(font, s) * scale) / 2;
        graphics::DrawText(font, s, 0, 0, [&](int x, int yy, bool on) {
            if (!on) return;
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx)
                    b.At(x0 + x * scale + dx, y + yy * scale + dy) = ink;
        });
    };
    text(graphics::LargeFont(), "COIN RUN", 27, 2, ColorBlack);
    text(graphics::SmallFont(), "Take the six coins!", 62, 1, ColorDarkGrey);
    text(graphics::SmallFont(), "Press a key", 84, 1, ColorBlack);
    const TileData& hero = p.File(p.FindByName("HeroWalk1")).Tile;
    const TileData& coin = p.File(p.FindByName("Coin1")).Tile;
    // Copies the HeroWalk1 and Coin1 tiles onto the picture and skips their transparent pixels.
    // The coin tile is 8 pixels, hence the x < 8 and y < 8 test.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            if (hero.At(x, y) != ColorEmpty) b.At(20 + x, 60 + y) = hero.At(x, y);
            if (x < 8 && y < 8 && coin.At(x, y) != ColorEmpty)
                b.At(132 + x, 66 + y) = coin.At(x, y);
        }
}

// Replaces only the first match. A missing line returns an error that names it, so a change in the
// wizard's text stops the build instead of leaving the game half filled in.
Status Replace(std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at == std::string::npos) return Error{"the loop module has no line " + from};
    text.replace(at, from.size(), to);
    return Status::Success();
}

// The Loop Wizard's module for the map, with the arrows of the TI-89 ticked, then the game's code
// put into its key tests, its gameplay place and its loop condition.
Status AddGameModules(Project& p) {
    // Both wizards share this scripted interface, so when either one fails, the first message it
    // collected is reported.
    ScriptedUserInterface ui;
    wizards::LoopWizardSettings loop;
    loop.mapName = "Meadow";
    loop.moduleName = "Play";
    loop.keys[0] = loop.keys[1] = loop.keys[2] = true;  // KEY89_LEFT, KEY89_RIGHT, KEY89_UP
    const wizards::LoopWizardOutcome made = wizards::GenerateLoopModule(p, ui, loop);
    if (!made.done)
        return Error{ui.messages.empty() ? "the loop wizard did nothing" : ui.messages[0].text};
    std::string& play = p.File(made.moduleEntry).Text;
    // The wizard leaves each ticked key test with an empty body, a line of three tabs. The
    // replacements are applied in order to the same text. Each one swaps an If line and its empty
    // body for a test of both keyboards' names and leaves the wizard's following lines in place.
    const std::string blank = "\t\t\t\r\n";
    for (const auto& [from, to] : std::initializer_list<std::pair<std::string, std::string>>{
             {"Procedure Play\r\n", std::string("Procedure Play\r\n") + kPlayLocals},
             {"initializes the display\r\n",
              std::string("initializes the display\r\n") + kPlayStart},
             {"\t\tIf KEY89_LEFT Then\r\n" + blank, kLeftKey},
             {"\t\tIf KEY89_RIGHT Then\r\n" + blank, kRightKey},
             {"\t\tIf KEY89_UP Then\r\n" + blank, kUpKey},
             {"\t\t'TO DO: Place your gameplay code here\r\n\t\t\r\n", kGameplay},
             {"\tLoop While Not(KEY89_ESC)\r\n", kGameLoopEnd}}) {
        if (Status s = Replace(play, from, to); !s) return s;
    }
    wizards::HiScoreSettings scores;
    scores.title = "BEST COIN RUNNERS";
    scores.congrats = "New record! Well done!";
    scores.type = wizards::ScoreType::Integer;
    // Integer scores match Main's Public Score as Integer, the value it passes to AddNewScore.
    if (wizards::CreateHiScoreModule(p, ui, scores).outcome != wizards::HiScoreOutcome::Created)
        return Error{ui.messages.empty() ? "the high-score wizard did nothing"
                                         : ui.messages[0].text};
    return Status::Success();
}

}  // namespace

// Order matters: sprites look up their tiles, the map and the title paint tiles, and the loop
// wizard is given the map named Meadow, so the modules come last.
Status BuildGameProject(Project& p) {
    p.Settings.ProjectName = "game";
    p.Settings.OnCalcName = "coinrun";
    p.Settings.ProjectComment = "Coin Run, a QOR Studio example";
    ProjectFile& main = p.File(1);
    main.Name = "Main";
    main.Kind = FileKind::Module;
    main.Text = kMainText;
    AddTiles(p);
    AddSprite(p, "Hero", {{"Stand", {"HeroStand"}}, {"Walk", {"HeroWalk1", "HeroWalk2"}}}, 3);
    AddSprite(p, "Coin", {{"Spin", {"Coin1", "Coin2"}}}, 4);
    AddMap(p);
    AddTitle(p);
    return AddGameModules(p);
}

Status WriteGameProject(const std::string& parentFolder) {
    auto project = std::make_unique<Project>();
    if (Status s = BuildGameProject(*project); !s) return s;
    ScriptedUserInterface ui;
    Workspace ws(ui, WorkspaceHooks::None(), parentFolder);
    const std::string folder = parentFolder + "/game/";
    // The scripted interface gets one input, the name game, and a queue of paths: the project file
    // first, then one path per used entry in entry order, skipping automation entries.
    ui.inputs = {std::string("game")};
    ui.savePaths = {folder + "game.qpr"};
    const Project& view = *project;
    for (int n = 1; n <= MaxFiles; ++n) {
        const ProjectFile& e = view.File(n);
        if (e.IsFree() || e.Kind == FileKind::AutomationInit ||
            e.Kind == FileKind::AutomationRender)
            continue;
        ui.savePaths.push_back(folder + e.Name + std::string(KindExtension(e.Kind)));
    }
    const SaveOutcome outcome = SaveProjectAs(*project, ws);
    // Any message from the save counts as failure, even when the outcome says the project was
    // saved.
    if (!ui.messages.empty()) return Error{ui.messages.front().text};
    if (outcome != SaveOutcome::Saved) return Error{"the game project was not saved"};
    return Status::Success();
}

}  // namespace qor
