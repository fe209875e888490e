// Whole programs built by our compiler and assembler and run in the calculator simulator: a
// text-only game, PutTile of the three tile sizes, and the map macros with the map data file.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "core/assembler/Assembler.h"
#include "core/calc/VariableFile.h"
#include "core/compiler/Build.h"
#include "core/project/ScriptedUserInterface.h"
#include "sim/Calculator.h"
#include "support/RandomTile.h"

namespace qor::librarytest {
namespace {

// Joins the lines into one source text, each line ended by a carriage return and line feed, the
// last one included.
std::string Lines(std::initializer_list<std::string> lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

// Takes the project's next free entry, names it and sets its kind from the kind's name, then
// returns the entry number so the caller can fill in the text, tile or link.
int Add(Project& project, const std::string& name, const std::string& kind) {
    const int n = project.FreeEntry();
    project.File(n).Name = name;
    project.File(n).Kind = KindFromName(kind);
    return n;
}

// Holds one built program in a TI-92 Plus simulator, together with every line the simulator
// traces. built is true only when compiling, assembling and loading all succeeded, and each test
// asserts it before running.
struct Machine {
    sim::Calculator calc{sim::Model::Ti92Plus};
    std::vector<std::string> trace;
    bool built = false;

    // Compiles and assembles the project, loads the program and, when asked, the map's data file.
    Machine(const Project& project, bool withMapFile) {
        RecordingOutput out;
        const compiler::CompileResult r = compiler::CompileProject(project, out);
        EXPECT_FALSE(r.Failed) << out.All();
        if (r.Failed) return;
        const ProgramImage image = AssembleProgram(r.Text);
        for (const auto& m : image.messages) ADD_FAILURE() << m.text;
        if (!image.ok) return;
        VariableFileSpec spec;
        spec.name = project.Settings.OnCalcName;
        const std::string file = WriteVariableFile(CalcModel::Ti92Plus, spec, image.contents);
        // The callback holds this, so the Machine is used where it was built; a copy would keep
        // appending to the original's trace. It is installed before loading so that the whole run
        // is traced.
        calc.SetTrace([this](const std::string& line) { trace.push_back(line); });
        // The map's data file is added before the program is loaded, so it is already on the
        // simulated calculator when the program starts.
        if (withMapFile) {
            const MapVariable map = ConvertMap(project);
            EXPECT_TRUE(map.found) << map.error;
            VariableFileSpec mapSpec;
            mapSpec.name = map.name;
            mapSpec.type = 0x1C;
            const std::string mapFile =
                WriteVariableFile(CalcModel::Ti92Plus, mapSpec, map.contents);
            EXPECT_TRUE(
                calc.AddDataFile(std::vector<uint8_t>(mapFile.begin(), mapFile.end())).Ok());
        }
        const Status loaded = calc.LoadProgram(std::vector<uint8_t>(file.begin(), file.end()));
        EXPECT_TRUE(loaded.Ok()) << loaded.Message();
        built = loaded.Ok();
    }

    // Matches a whole traced line exactly; a prefix or a substring does not count.
    bool Traced(const std::string& line) const {
        for (const auto& t : trace)
            if (t == line) return true;
        return false;
    }
};

TEST(OnCalculator, ATextOnlyGameRunsToItsEnd) {
    Project project;
    project.File(Add(project, "Game", "Module")).Text = Lines({
        "Procedure MAIN",
        "Local s as String",
        "Local n as Integer",
        "Clear",
        "s = Left(\"hello world\", 5) & Mid(\"abcdef\", 2, 3) & Right(\"xyz\", 10)",
        "Locate 10, 20, s, 1",
        "n = ValInt(\"50\") + Len(s) + AbsInt(-5)",
        "Locate 10, 40, \"n=\" & Chr(n), 1",
        "s = Left(\"abc\", 200) & Chr(33) & Mid(\"abc\", 7, 2)",
        "Locate 10, 60, s, 1",
        "Wait 2",
        "n = GetKey()",
        "Locate 10, 80, \"key \" & Chr(n + 52), 1",
        "DisableInterrupts",
        "RestoreInterrupts",
    });
    Machine m(project, false);
    ASSERT_TRUE(m.built);
    // The key is queued before running, so GetKey finds it at once instead of leaving the program
    // waiting.
    m.calc.QueueKey(13, {});
    EXPECT_EQ(m.calc.Run(5000), sim::RunState::Returned) << m.calc.LastFault().Describe();
    // "hello" & "bcd" & "xyz" gives "hellobcdxyz", since Right with a count past the end returns
    // the whole string. n = 50 + 11 + 5 = 66, which is "B". Left past the end gives "abc" and Mid
    // starting past the end gives nothing, so the third line is "abc!". The queued key 13 plus 52
    // is 65, which is "A".
    for (const char* line : {"DrawStr 10 20 \"hellobcdxyz\" 1", "DrawStr 10 40 \"n=B\" 1",
                             "DrawStr 10 60 \"abc!\" 1", "DrawStr 10 80 \"key A\" 1"})
        EXPECT_TRUE(m.Traced(line)) << line;
}

// Sorts the picture's grey values by the colour code each pixel should show: every code must
// give one grey, and the four greys must be distinct and darker from white to black.
class GreyCheck {
public:
    // Remembers the first grey seen for each colour code. Any later pixel of that code with a
    // different grey fails, and only the first five such pixels are reported so that a wrong
    // picture does not flood the output.
    void Expect(int colour, uint8_t grey, int x, int y) {
        const auto [it, added] = greys_.emplace(colour, grey);
        if (!added && it->second != grey) {
            if (++errors_ <= 5)
                ADD_FAILURE() << "colour " << colour << " at " << x << "," << y << " shows "
                              << int(grey) << ", elsewhere " << int(it->second);
        }
    }
    void Finish() {
        ASSERT_EQ(greys_.size(), 4u) << "white, light grey, dark grey and black all shown";
        // Compares codes 1 to 4 in turn; each must show a higher grey byte than the next.
        EXPECT_GT(greys_[1], greys_[2]);
        EXPECT_GT(greys_[2], greys_[3]);
        EXPECT_GT(greys_[3], greys_[4]);
    }

private:
    std::map<int, uint8_t> greys_;
    int errors_ = 0;
};

TEST(OnCalculator, PutTileDrawsEachSizeInGrey) {
    Project project;
    // Three tiles, one of each size, placed so that none overlaps another and all lie inside the
    // 240 by 128 screen; for example, the 32-pixel tile at y 80 ends at row 111.
    const struct {
        const char* name;
        int size, x, y;
    } tiles[] = {{"ball8", 8, 16, 10}, {"ball16", 16, 100, 50}, {"ball32", 32, 13, 80}};
    std::string source = "Procedure MAIN\r\nGrayOn\r\nClearAll\r\n";
    for (const auto& t : tiles) {
        // Each tile's random content is seeded with its size, so the picture is the same on every
        // run.
        project.File(Add(project, t.name, "Tile")).Tile =
            test::RandomTile(t.size, static_cast<unsigned>(t.size));
        source +=
            "PutTile " + std::to_string(t.x) + ", " + std::to_string(t.y) + ", " + t.name + "\r\n";
    }
    source += "WaitKey\r\nGrayOff\r\n";
    project.File(Add(project, "Game", "Module")).Text = source;
    Machine m(project, false);
    ASSERT_TRUE(m.built);
    // The program must stop at WaitKey rather than return; only then is the grey screen read.
    EXPECT_EQ(m.calc.Run(3000), sim::RunState::WaitingForKey) << m.calc.LastFault().Describe();
    m.calc.Run(500);  // the grey driver alternates the planes while the program waits
    const std::vector<uint8_t> picture = m.calc.Picture();
    // The picture holds one byte per pixel, 240 columns by 128 rows.
    ASSERT_EQ(picture.size(), 240u * 128u);
    // Expected colour of every screen pixel: white, with the tiles' non-transparent pixels on top.
    std::vector<int> expected(240 * 128, ColorWhite);
    for (const auto& t : tiles) {
        const TileData& tile = project.File(project.FindByName(t.name)).Tile;
        for (int y = 0; y < t.size; ++y)
            for (int x = 0; x < t.size; ++x)
                if (tile.At(x, y) != ColorEmpty)
                    expected[static_cast<std::size_t>((t.y + y) * 240 + t.x + x)] = tile.At(x, y);
    }
    GreyCheck greys;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 240; ++x)
            greys.Expect(expected[static_cast<std::size_t>(y * 240 + x)],
                         picture[static_cast<std::size_t>(y * 240 + x)], x, y);
    greys.Finish();
    // Releasing WaitKey lets the program turn grey off and return.
    m.calc.QueueKey(13, {});
    EXPECT_EQ(m.calc.Run(2000), sim::RunState::Returned) << m.calc.LastFault().Describe();
}

// A 2 x 1 map with a sprite; the display macro shows the window at the camera start.
struct MapGame {
    Project project;
    int map = 0;
    MapGame(const std::string& mapName) {
        // The sprite's one frame points at this tile both by name and by entry number.
        const int tile = Add(project, "hero8", "Tile");
        project.File(tile).Tile = test::RandomTile(8, 99);
        const int sprite = Add(project, "hero_spr", "Sprite");
        SpriteData& s = project.File(sprite).Sprite;
        s.actionNames[0] = FixedText<20>("Walk");
        s.actionCount = 1;
        // Frame 0 belongs to action 1, the "Walk" action stored at index 0.
        s.frames[0].action = 1;
        s.frames[0].tileName = FixedText<20>("hero8");
        s.frames[0].tileNumber = static_cast<int16_t>(tile);
        s.frames[0].duration = 1;
        map = Add(project, mapName, "Map");
        project.File(map).Link = 1;
        // The fixed seed 4 keeps the eight 240 by 128 bitmaps the same on every run, with each
        // pixel drawn from 0 to 4.
        std::mt19937 rng(4);
        for (int block = 1; block <= 8; ++block) {
            TiBitmapData& b = project.Bitmap(block);
            b.width = 240;
            b.height = 128;
            for (auto& px : b.pixels) px = static_cast<int16_t>(rng() % 5);
        }
        // The map is 2 by 1 with its window starting at top 0 and left 37, and it has one sprite,
        // "hero", using hero_spr at (100, 50) with the action Walk. The blank-padded name is kept
        // as written.
        project.File(map).Text =
            Lines({"MapInfo", "MapWidth", " 2", "MapHeight", " 1", "ScrInitTop", " 0",
                   "ScrInitLeft", " 37", "", "Sprite", "hero                ", "hero_spr", " 100",
                   " 50", "Walk", "True", "", "Bitmaps"});
        // Both automation entries are linked to the map's entry number; MapDisplay runs
        // ScreenInit, then ScreenRender, then waits for a key.
        project.File(Add(project, "ScreenInit", "AutomationInit")).Link = static_cast<int16_t>(map);
        project.File(Add(project, "ScreenRender", "AutomationRender")).Link =
            static_cast<int16_t>(map);
        project.File(Add(project, "Game", "Module")).Text =
            Lines({"Procedure MAIN", "GrayOn", "ClearAll", "MapDisplay", "GrayOff",
                   "Procedure MapDisplay", "ScreenInit", "ScreenRender", "WaitKey"});
    }
};

// The initialisation macro declares the variables the display macro uses: the procedure call
// that runs it must keep them.
TEST(OnCalculator, MapMacrosShowTheMapWindowAndTheSprite) {
    MapGame g("dungeonlevel");  // longer than the 8 characters of a calculator name
    Machine m(g.project, true);
    ASSERT_TRUE(m.built);
    ASSERT_EQ(m.calc.Run(5000), sim::RunState::WaitingForKey) << m.calc.LastFault().Describe();
    m.calc.Run(500);
    const std::vector<uint8_t> picture = m.calc.Picture();
    const TileData& tile = g.project.File(g.project.FindByName("hero8")).Tile;
    GreyCheck greys;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 240; ++x) {
            // The window starts 37 pixels into the map, so column x reads map column 37 + x: x 202
            // reads bitmap 1 column 239, and x 203 reads bitmap 2 column 0.
            const int mx = 37 + x;
            int colour = g.project.Bitmap(1 + mx / 240).At(mx % 240, y);
            // The sprite's map position (100, 50) becomes screen position (63, 50), and its
            // non-transparent 8 by 8 pixels cover the map.
            const int sx = x - (100 - 37), sy = y - 50;
            if (sx >= 0 && sx < 8 && sy >= 0 && sy < 8 && tile.At(sx, sy) != ColorEmpty)
                colour = tile.At(sx, sy);
            // Transparent map pixels are expected to show white.
            greys.Expect(colour == ColorEmpty ? ColorWhite : colour,
                         picture[static_cast<std::size_t>(y * 240 + x)], x, y);
        }
    greys.Finish();
    m.calc.QueueKey(13, {});
    EXPECT_EQ(m.calc.Run(2000), sim::RunState::Returned) << m.calc.LastFault().Describe();
}

TEST(OnCalculator, WithoutTheMapFileTheProgramEndsCleanly) {
    MapGame g("level");
    Machine m(g.project, false);
    ASSERT_TRUE(m.built);
    // Without the data file the program must return on its own rather than reach WaitKey.
    EXPECT_EQ(m.calc.Run(5000), sim::RunState::Returned) << m.calc.LastFault().Describe();
    bool told = false;
    // rfind at position 0 tests only for the prefix.
    for (const auto& t : m.trace) told = told || t.rfind("ST_helpMsg", 0) == 0;
    EXPECT_TRUE(told) << "the status line says why";
}

}  // namespace
}  // namespace qor::librarytest
