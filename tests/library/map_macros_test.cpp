// The map display macros: the variables they declare, the text of the scroll and of the sprite
// blocks, and both macros run on a 68000 with a small stand-in for the calculator's routines:
// the window must show the map at the camera with the sprites animated, call after call.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "DrawReference.h"
#include "LineCheck.h"
#include "TestBuild.h"
#include "core/compiler/RegisterCheck.h"
#include "core/library/MapDescription.h"
#include "support/M68k.h"
#include "support/RandomTile.h"

namespace qor::librarytest {
namespace {

using test::RandomTile;

// Tests the map display macros ScreenInit and ScreenRender. They read a map file's text
// description with library::ReadMapDescription and emit assembly that declares one stack record
// per sprite placement, plus a camera. MapProject builds a project of five tiles, two sprites, the
// map and the two automation entries linked to it, and the static tests inspect the generated text
// and the Locals table. MapRun assembles init followed by a render loop with GNU as and loads it
// into a test::M68k whose ROM routines are replaced by C++ handlers. A hook at the loop's marker
// then compares both planes and the frame counters after every render with the model in
// ReferenceFrame.
struct Placement {
    std::string name, sprite;
    int x, y;
    std::string action;
    bool visible;
};

// Builds the map file's text. Each value sits on its own line after a space, a blank line closes
// each block, and every sprite name is padded to 20 characters; the Bitmaps line comes last.
std::string Description(int w, int h, int top, int left, const std::vector<Placement>& placements) {
    std::string t = "MapInfo\r\nMapWidth\r\n " + std::to_string(w) + "\r\nMapHeight\r\n " +
                    std::to_string(h) + "\r\nScrInitTop\r\n " + std::to_string(top) +
                    "\r\nScrInitLeft\r\n " + std::to_string(left) + "\r\n\r\n";
    for (const Placement& p : placements) {
        std::string padded = p.name;
        // resize cuts names longer than 20 characters and fills shorter ones with spaces.
        padded.resize(20, ' ');
        t += "Sprite\r\n" + padded + "\r\n" + p.sprite + "\r\n " + std::to_string(p.x) + "\r\n " +
             std::to_string(p.y) + "\r\n" + p.action + "\r\n" + (p.visible ? "True" : "False") +
             "\r\n\r\n";
    }
    return t + "Bitmaps\r\n";
}

// A project with four tiles, two sprites, one map and its two macros.
struct MapProject {
    Project project;
    int map = 0;
    std::vector<int> tiles;  // t1..t3 (8 px), t4 (16 px), t5 (32 px)

    // Adds files in a fixed order: t1 to t5, hero_spr, big_spr, the map, then ScreenInit and
    // ScreenRender. File numbers are therefore the same in every test, and both automation entries
    // point at the map through Link.
    MapProject(int w, int h, int top, int left, const std::vector<Placement>& placements,
               const std::string& mapName = "levelmap") {
        const int sizes[] = {8, 8, 8, 16, 32};
        for (int k = 0; k < 5; ++k) {
            const int n = AddEntry(project, "t" + std::to_string(k + 1), "Tile");
            // Each tile gets random pixels from its own seed, k + 11, so its data is the same on
            // every run.
            project.File(n).Tile = RandomTile(sizes[k], static_cast<unsigned>(k + 11));
            tiles.push_back(n);
        }
        const int hero = AddEntry(project, "hero_spr", "Sprite");
        SpriteData& s = project.File(hero).Sprite;
        s.actionNames[0] = FixedText<20>("Walk");
        s.actionNames[1] = FixedText<20>("Jump");
        s.actionCount = 2;
        // hero_spr's Walk (action 1) has three frames on t1 to t3 that last 2, 1 and 4 calls. Its
        // Jump (action 2) is one 16-pixel frame on t4 that lasts 3.
        const int durations[] = {2, 1, 4};
        for (int f = 0; f < 3; ++f)
            s.frames[static_cast<std::size_t>(f)] =
                Frame(1, tiles[static_cast<std::size_t>(f)], durations[f]);
        s.frames[3] = Frame(2, tiles[3], 3);
        const int big = AddEntry(project, "big_spr", "Sprite");
        SpriteData& b = project.File(big).Sprite;
        b.actionNames[0] = FixedText<20>("Idle");
        b.actionCount = 1;
        // big_spr has a single 32-pixel Idle frame, so its frame number stays at 1.
        b.frames[0] = Frame(1, tiles[4], 1);
        map = AddEntry(project, mapName, "Map");
        project.File(map).Text = Description(w, h, top, left, placements);
        project.File(AddEntry(project, "ScreenInit", "AutomationInit")).Link =
            static_cast<int16_t>(map);
        project.File(AddEntry(project, "ScreenRender", "AutomationRender")).Link =
            static_cast<int16_t>(map);
    }

    // A frame refers to its tile both by name and by file number; the reference model draws from
    // tileNumber.
    SpriteFrame Frame(int action, int tile, int duration) {
        SpriteFrame f;
        f.action = static_cast<int16_t>(action);
        f.tileName = FixedText<20>(project.File(tile).Name);
        f.tileNumber = static_cast<int16_t>(tile);
        f.duration = static_cast<int16_t>(duration);
        return f;
    }
};

const std::vector<Placement> Hero = {{"hero", "hero_spr", 50, 40, "Walk", true}};

TEST(MapDescription, ReadsBlocksByPosition) {
    MapProject p(
        2, 1, 10, 20,
        {{"hero", "hero_spr", 50, 40, "Walk", true}, {"b", "big_spr", -3, 7, "Nothing", false}});
    const library::MapDescription m =
        library::ReadMapDescription(p.project, p.project.File(p.map).Text);
    ASSERT_TRUE(m.hasInfo);
    EXPECT_EQ(m.width, 2);
    EXPECT_EQ(m.height, 1);
    EXPECT_EQ(m.initTop, 10);
    EXPECT_EQ(m.initLeft, 20);
    ASSERT_EQ(m.placements.size(), 2u);
    EXPECT_EQ(m.placements[0].name, "hero");
    // Actions are 1-based positions in the sprite's actionNames, so Walk is 1.
    EXPECT_EQ(m.placements[0].action, 1);
    EXPECT_TRUE(m.placements[0].visible);
    EXPECT_EQ(m.placements[1].x, -3);
    EXPECT_EQ(m.placements[1].action, 2) << "an unknown action is actionCount + 1";
    EXPECT_FALSE(m.placements[1].visible);
    // A block whose closing line is missing is not taken.
    const std::string cut =
        "MapInfo\r\nMapWidth\r\n 3\r\nMapHeight\r\n 2\r\nScrInitTop\r\n 0\r\nScrInitLeft\r\n 0\r\n";
    // Without the blank line after ScrInitLeft's value the MapInfo block is ignored, and hasInfo
    // stays false.
    EXPECT_FALSE(library::ReadMapDescription(p.project, cut).hasInfo);
    EXPECT_TRUE(library::ReadMapDescription(p.project, cut + "\r\n").hasInfo);
    // LineValue rounds halves to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    EXPECT_EQ(library::LineValue(" 2.5"), 2);
    EXPECT_EQ(library::LineValue(" 3.5"), 4);
    EXPECT_EQ(library::LineValue("-7"), -7);
    // The variable name keeps the first 8 characters of the map's name.
    EXPECT_EQ(library::MapVariableName("levelmapping"), "levelmap");
}

// Init then render inside one procedure; returns both texts.
struct Macros {
    std::string init, render;
};

// Init must come first, because it declares the placement and camera locals that ScreenRender
// looks up; ErrorsAreReported shows render alone failing.
Macros Generate(LibraryBuild& t) {
    Macros m;
    m.init = t.Code("ScreenInit:");
    m.render = t.Code("ScreenRender:");
    return m;
}

// Each plane of a W × H map holds 3840 × W × H bytes and a map row is 30 × W bytes. For W = 2, H =
// 1 that gives 7680 and 60, and the row step 28 fits 30 × W − 32.
TEST(MapMacros, TwoScreensWideOneHighScroll) {
    MapProject p(2, 1, 0, 20, Hero);
    LibraryBuild t(p.project);
    const Macros m = Generate(t);
    ASSERT_FALSE(t.b.CompileFailed) << t.out.All();
    for (const char* line : {"\tadd.l\t#7680,a0\r\n", "\tmuls.w\t#60,d1\r\n", "\tadd.l\t#28,a0\r\n",
                             "\tadd.l\t#28,a1\r\n"})
        EXPECT_NE(m.render.find(line), std::string::npos) << line;
    // With W = 1 the same formula gives 30 − 32 = −2, which is emitted as sub.l #2.
    MapProject narrow(1, 1, 0, 0, Hero);
    LibraryBuild n(narrow.project);
    const Macros one = Generate(n);
    EXPECT_NE(one.render.find("\tsub.l\t#2,a0\r\n"), std::string::npos)
        << "a 1 x 1 map steps back 2 bytes per row";
}

TEST(MapMacros, PlacementVariablesAndTheSpriteArray) {
    MapProject p(
        1, 1, 5, 7,
        {{"hero", "hero_spr", 50, 40, "Jump", true}, {"box", "big_spr", 3, 4, "Idle", false}});
    LibraryBuild t(p.project);
    const std::string init = t.Code("ScreenInit:");
    ASSERT_FALSE(t.b.CompileFailed) << t.out.All();
    const auto& L = t.b.Locals;
    // Each placement gets seven word-sized owned locals named placement.field.
    for (const char* field : {"x", "y", "action", "visible", "frCtr", "frNo", "lstAct"})
        for (const char* who : {"hero", "box"}) {
            const int i = L.FindFromTop(std::string(who) + "." + field);
            ASSERT_LT(i, L.Top()) << who << "." << field;
            EXPECT_EQ(L[i].size, 2);
            EXPECT_TRUE(L[i].owned);
        }
    // The placement's own name is a zero-size marker local, typed with the sprite's name.
    const int marker = L.FindFromTop("hero");
    EXPECT_EQ(L[marker].size, 0);
    EXPECT_EQ(L[marker].typeName, "hero_spr");
    const int arr = L.FindFromTop("mapsprites");
    EXPECT_TRUE(L[arr].isArray && L[arr].indirect && L[arr].owned);
    EXPECT_EQ(L[arr].dims, 1);
    // mapsprites holds a 4-byte pointer followed by two words, so the first record starts 8 bytes
    // in. Records are seven words, 14 bytes, apart.
    EXPECT_EQ(L.StackOffset(L.FindFromTop("hero.x")), L.StackOffset(arr) + 8)
        << "mapsprites[0] is the first placement";
    EXPECT_EQ(L.StackOffset(L.FindFromTop("box.x")), L.StackOffset(arr) + 8 + 14);
    // lstAct is the last of the seven fields, six words after x. The pushes run from lstAct down
    // to x, so x lands lowest. Box's −1, 1, 0, 0, 1, 4, 3 are lstAct, frNo, frCtr, visible, action
    // (Idle is 1), y and x. After the count and dimension words, a6 = a7 + 4 points at hero.x and
    // is pushed as the array's pointer.
    EXPECT_EQ(L.StackOffset(L.FindFromTop("hero.lstAct")),
              L.StackOffset(L.FindFromTop("hero.x")) + 12);
    // The records' pushes: box first (deepest), then hero; then the count and the dimension.
    EXPECT_NE(
        init.find(Asm({"move.w #-1,-(a7)", "move.w #1,-(a7)", "move.w #0,-(a7)", "move.w #0,-(a7)",
                       "move.w #1,-(a7)", "move.w #4,-(a7)", "move.w #3,-(a7)", "move.w #-1,-(a7)",
                       "move.w #1,-(a7)", "move.w #0,-(a7)", "move.w #1,-(a7)", "move.w #2,-(a7)",
                       "move.w #40,-(a7)", "move.w #50,-(a7)", "move.w #2,-(a7)", "move.w #1,-(a7)",
                       "move.l a7,a6", "add.l #4,a6", "move.l a6,-(a7)"})),
        std::string::npos)
        << init;
    EXPECT_NE(init.find(Asm({"move.w #7,(a7)"})), std::string::npos)
        << "cam.x starts at ScrInitLeft";
    EXPECT_NE(init.find(Asm({"move.w #5,(a7)"})), std::string::npos)
        << "cam.y starts at ScrInitTop";
    // The map's name also goes into MapNamesText as a zero-terminated dc.b string for the lookup.
    EXPECT_NE(t.b.MapNamesText.find("FileName5\tdc.b\t\"levelmap\",0\r\n"), std::string::npos)
        << t.b.MapNamesText;
}

// A long map name is cut to 8 characters in the lookup string, and the full name never appears.
TEST(MapMacros, TheLookUpUsesTheNameOfTheMapFile) {
    MapProject p(1, 1, 0, 0, Hero, "dungeonlevel");
    LibraryBuild t(p.project);
    t.Code("ScreenInit:");
    EXPECT_NE(t.b.MapNamesText.find("\t\"dungeonl\",0\r\n"), std::string::npos) << t.b.MapNamesText;
    EXPECT_EQ(t.b.MapNamesText.find("dungeonlevel"), std::string::npos);
}

// Called as statements of a procedure: the call of the initialisation macro keeps the variables it
// declares, so the display macro and the procedure's own statements find them.
TEST(MapMacros, CalledFromAProcedureTheVariablesStay) {
    MapProject p(1, 1, 0, 0, Hero);
    const int game = AddEntry(p.project, "Game", "Module");
    p.project.File(game).Text =
        "Procedure MAIN\r\nScreenInit\r\nScreenRender\r\nhero.x = hero.x + 1\r\nScreenRender\r\n";
    RecordingOutput out;
    const compiler::CompileResult r = compiler::CompileProject(p.project, out);
    EXPECT_FALSE(r.Failed) << out.All();
    // The macros' text must also pass the register check over the whole compiled program.
    for (const auto& problem : compiler::CheckRegisters(r.Text, compiler::ResultsOf(r.Functions)))
        ADD_FAILURE() << "register check: " << problem.Describe();
}

TEST(MapMacros, TwoCallsHaveTheirOwnLabels) {
    MapProject p(
        2, 2, 0, 0,
        {{"hero", "hero_spr", 50, 40, "Walk", true}, {"box", "big_spr", 3, 4, "Idle", true}});
    LibraryBuild t(p.project);
    std::string all = t.Code("ScreenInit:") + t.Code("ScreenRender:");
    // Clearing Locals starts a new procedure, so ScreenInit can declare its variables again. Label
    // numbers keep counting, so every label in the five texts must be unique.
    t.b.Locals.Clear();  // the next procedure
    all += t.Code("ScreenInit:") + t.Code("ScreenRender:") + t.Code("ScreenRender:");
    std::set<std::string> labels;
    for (const std::string& line : SplitLines(all))
        if (!line.empty() && line.back() == ':') {
            EXPECT_TRUE(labels.insert(line).second) << "twice: " << line;
        }
    for (const std::string& problem : CheckText(all)) ADD_FAILURE() << problem;
}

TEST(MapMacros, ErrorsAreReported) {
    {
        MapProject p(1, 1, 0, 0, {{"ghost", "no_such_sprite", 1, 1, "Walk", true}});
        LibraryBuild t(p.project);
        // An unknown sprite stops ScreenInit: it yields no text, one message and a failed build.
        EXPECT_EQ(t.Code("ScreenInit:"), "");
        EXPECT_TRUE(t.out.Has("No such as sprite in project:no_such_sprite", 1)) << t.out.All();
        EXPECT_TRUE(t.b.CompileFailed);
    }
    {
        MapProject p(1, 1, 0, 0, Hero);
        LibraryBuild t(p.project);
        // ScreenRender alone fails, because the locals ScreenInit declares are missing.
        t.Code("ScreenRender:");
        EXPECT_TRUE(t.b.CompileFailed)
            << "the display macro needs the initialisation macro's variables";
    }
    {
        MapProject p(1, 1, 0, 0, Hero);
        LibraryBuild t(p.project);
        // An unknown Screen name yields no text and is not an error.
        EXPECT_EQ(t.Code("ScreenSomething:"), "");
        EXPECT_FALSE(t.b.CompileFailed);
    }
}

// ---- Running both macros ----

constexpr uint32_t CodeBase = 0x1000;
// Memory layout of the simulated machine. Code sits at CodeBase, DerefSym's entries at SymBase and
// the map variable at MapVar. The bump heap starts at HeapStart, followed by the two display
// planes and ScreenBlock, and the stack grows down from StackTop.
constexpr uint32_t SymBase = 0x13000;
constexpr uint32_t MapVar = 0x14000;
constexpr uint32_t HeapStart = 0x1C000;
constexpr uint32_t LightPlane = 0x24000;
constexpr uint32_t DarkPlane = 0x26000;
constexpr uint32_t ScreenBlock = 0x28000;
constexpr uint32_t StackTop = 0x36000;
// DerefSym writes this handle into the symbol entry, and it is the only handle HeapDeref resolves.
constexpr uint16_t MapHandle = 9;

// Emits each tile as three GNU labels, name_light, name_dark and name_mask. Each row becomes one
// .byte, .word or .long for a tile width of 8, 16 or 32.
std::string GnuTileData(const Project& project) {
    std::string t;
    for (int n = 1; n <= MaxFiles; ++n) {
        const ProjectFile& f = project.File(n);
        if (f.Kind != FileKind::Tile) continue;
        const TileRows rows = RowsOf(f.Tile);
        const char* directive = rows.width == 8 ? ".byte" : rows.width == 16 ? ".word" : ".long";
        for (const auto& [suffix, values] :
             {std::pair{"_light", &rows.light}, {"_dark", &rows.dark}, {"_mask", &rows.mask}}) {
            t += "\t.even\n" + f.Name + suffix + ":\n";
            for (uint32_t v : *values)
                t += std::string("\t") + directive + " " + std::to_string(v) + "\n";
        }
    }
    return t;
}

class MapRun {
public:
    // Checks the generated text with CheckText and CheckRegisters, then records the stack offsets
    // of cam.x, cam.y and each placement's frNo for the marker hook. It wraps the text in a GNU
    // program: entry saves the registers and the stack pointer in _sysmainsp, runs init once, then
    // loops render until stopflag is set at marker. GrayOff and _sysnoarray are stubs, and the
    // plane pointers hold LightPlane and DarkPlane.
    MapRun(MapProject& p, bool mapOnCalculator, uint32_t heapLimit = 0x40000) : p_(p) {
        LibraryBuild t(p.project);
        const Macros m = Generate(t);
        EXPECT_FALSE(t.b.CompileFailed) << t.out.All();
        for (const std::string& problem : CheckText(m.init + m.render)) ADD_FAILURE() << problem;
        for (const auto& problem :
             compiler::CheckRegisters("_main:\r\n" + m.init + m.render + "\trts\r\n"))
            ADD_FAILURE() << "register check: " << problem.Describe();
        camX_ = t.b.Locals.StackOffset(t.b.Locals.FindFromTop("cam.x"));
        camY_ = t.b.Locals.StackOffset(t.b.Locals.FindFromTop("cam.y"));
        for (const auto& pl :
             library::ReadMapDescription(p.project, p.project.File(p.map).Text).placements)
            frNo_.push_back(t.b.Locals.StackOffset(t.b.Locals.FindFromTop(pl.name + ".frNo")));
        // Only the sprite routines 4 to 6 that the build marked as needed are appended.
        std::string routines;
        for (int k = 4; k <= 6; ++k)
            if (t.b.SpriteRoutineNeeded[static_cast<std::size_t>(k)])
                routines += library::SpriteRoutineText(k);
        const std::string gnu =
            "entry:\n\tmovem.l d3-d7/a2-a6,-(a7)\n\tmove.l a7,_sysmainsp\n" + ToGnuSyntax(m.init) +
            "again:\n" + ToGnuSyntax(m.render) +
            "marker:\n\tnop\n\ttst.w stopflag\n\tbeq again\n\tmove.l _sysmainsp,a7\n" +
            "\tmovem.l "
            "(a7)+,d3-d7/a2-a6\n\trts\nGrayOff:\n\tnop\n\trts\n_sysnoarray:\n\tillegal\n" +
            ToGnuSyntax(routines) +
            "\t.even\n_sysmainsp:\n\t.long 0\nstopflag:\n\t.word 0\n__D_plane:\n\t.long " +
            std::to_string(DarkPlane) + "\n__L_plane:\n\t.long " + std::to_string(LightPlane) +
            "\n" + GnuTileData(p.project) + ToGnuSyntax(t.b.MapNamesText);
        const test::GnuObject image = GnuAssemble(gnu, CodeBase);
        EXPECT_EQ(image.errors, "");
        // The image is loaded at CodeBase and its symbols are kept. InstallSystem comes last
        // because the GrayOff hook looks up its symbol.
        cpu.Write(CodeBase, image.Bytes());
        symbols = image.symbols;
        heapLimit_ = heapLimit;
        InstallSystem(mapOnCalculator);
    }

    // Map planes as the data file holds them: light plane then dark plane, rows of 30 x W bytes.
    void PutMap(const std::vector<uint8_t>& light, const std::vector<uint8_t>& dark) {
        // A size word comes first, computed from one plane's size. The dark plane follows the
        // light plane with no gap.
        cpu.WriteWord(MapVar, static_cast<uint16_t>(light.size() * 2 + 7));
        cpu.Write(MapVar + 2, light);
        cpu.Write(MapVar + 2 + static_cast<uint32_t>(light.size()), dark);
    }

    test::M68k cpu;
    std::map<std::string, uint32_t> symbols;
    std::string helpMessage;
    int grayOffCalls = 0;
    // Offsets of the camera and frNo locals, added to a7 as it stands at marker.
    int camX_ = 0, camY_ = 0;
    std::vector<int> frNo_;

private:
    // Reads a zero-terminated string byte by byte, with no length limit.
    std::string ReadText(uint32_t at) {
        std::string s;
        for (uint8_t c; (c = cpu.Read(at++, 1)[0]) != 0;) s += static_cast<char>(c);
        return s;
    }

    void InstallSystem(bool mapOnCalculator) {
        // arg(n) reads the long n bytes past the return address at a7, so arg(0), arg(4) and
        // arg(8) are the first three long arguments.
        auto arg = [this](int offset) {
            return cpu.ReadLong(cpu.Reg(15) + 4 + static_cast<uint32_t>(offset));
        };
        // Each handler runs for the routine at its address and returns results in register 0 or
        // register 8.
        cpu.RomRoutine(0x9B0, [=, this] {  // strcpy
            const uint32_t d = arg(0);
            const std::string s = ReadText(arg(4));
            std::vector<uint8_t> bytes(s.begin(), s.end());
            bytes.push_back(0);
            cpu.Write(d, bytes);
            cpu.SetReg(8, d);
        });
        // Returns the length of the string at the first argument in register 0.
        cpu.RomRoutine(
            0x9F8, [=, this] { cpu.SetReg(0, static_cast<uint32_t>(ReadText(arg(0)).size())); });
        cpu.RomRoutine(0x180,
                       [=, this] {  // SymFind: the name ends at the pointer, after a zero byte
                           // Walks back from the pointer to the zero byte before the name. Only
                           // levelmap, and only when mapOnCalculator is true, gets a nonzero
                           // handle, so every other lookup fails.
                           uint32_t end = arg(0), start = end;
                           while (cpu.Read(start - 1, 1)[0] != 0) --start;
                           const std::string name = ReadText(start);
                           cpu.SetReg(0, mapOnCalculator && name == "levelmap" ? 0x00020010u : 0u);
                       });
        // Returns SymBase plus the handle's low word as the entry's address and puts MapHandle in
        // the word 12 bytes into it; for 0x00020010 the entry is 0x13010.
        cpu.RomRoutine(0x1E4, [=, this] {  // DerefSym
            const uint32_t hsym = arg(0);
            cpu.WriteWord(SymBase + (hsym & 0xFFFF) + 12, MapHandle);
            cpu.SetReg(8, SymBase + (hsym & 0xFFFF));
        });
        cpu.RomRoutine(0x268,
                       [=, this] { cpu.SetReg(0, cpu.ReadWord(cpu.Reg(15) + 4)); });  // HeapLock
        // HeapLock hands back its word argument. HeapDeref resolves only MapHandle, to MapVar, and
        // gives 0 for any other handle.
        cpu.RomRoutine(0x258, [=, this] {                                             // HeapDeref
            cpu.SetReg(8, cpu.ReadWord(cpu.Reg(15) + 4) == MapHandle ? MapVar : 0);
        });
        // A bump allocator. Blocks are zero-filled, and the next address is rounded up to a
        // multiple of 4, so a 7-byte request advances it by 8. A request past heapLimit_ returns 0
        // and moves nothing.
        cpu.RomRoutine(0x288, [=, this] {  // HeapAllocPtr
            const uint32_t size = arg(0);
            if (heapNext_ + size > heapLimit_) {
                cpu.SetReg(8, 0);
                return;
            }
            cpu.Write(heapNext_, std::vector<uint8_t>(size, 0));
            cpu.SetReg(8, heapNext_);
            heapNext_ += (size + 3) & ~3u;
        });
        // Freeing does nothing, so freed blocks are never handed out again.
        cpu.RomRoutine(0x28C, [] {});  // HeapFreePtr
        // memcpy takes destination, source and count in that argument order.
        cpu.RomRoutine(0x9A8,
                       [=, this] { cpu.Write(arg(0), cpu.Read(arg(4), arg(8))); });  // memcpy
        cpu.RomRoutine(0x398, [=, this] { helpMessage = ReadText(arg(0)); });        // ST_helpMsg
        // Calls to the GrayOff stub are counted through its symbol, so tests can tell whether the
        // exit path ran.
        cpu.OnExecute(symbols.at("GrayOff"), [this] { ++grayOffCalls; });
    }

    MapProject& p_;
    uint32_t heapNext_ = HeapStart;
    uint32_t heapLimit_;
};

// What one display call must show: the map window at the camera, then the sprites in placement
// order, each with the frame its animation has reached.
struct ReferenceSprite {
    int x, y;
    const SpriteData* sprite;
    int action;
    bool visible;
    // These start values match the init pushes (frame counter 0, frame 1, last action −1). The
    // first call therefore always sees an action change and loads the first frame's duration.
    int frCtr = 0, frNo = 1, lstAct = -1;
};

// Draws one expected display into an off-screen pair of planes 38 bytes (304 px) wide and 192 rows
// high, with the 240 × 128 window at (32, 32) so a 32-pixel sprite can hang off any edge. It then
// cuts the window back out as two 3840-byte planes. Along the way it advances each sprite's
// animation as one render call does and records the frame each sprite showed.
void ReferenceFrame(const Project& project, int w, const std::vector<uint8_t>& mapLight,
                    const std::vector<uint8_t>& mapDark, int camX, int camY,
                    std::vector<ReferenceSprite>& sprites, std::vector<uint8_t>& light,
                    std::vector<uint8_t>& dark, std::vector<int>& framesShown) {
    // Off-screen planes 304 x 192 with the window at (32, 32).
    std::vector<uint8_t> offLight(38 * 192), offDark(38 * 192);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 240; ++x) {
            // Map pixel (mx, my) is bit 7 − mx % 8 of byte my × 30 × w + mx / 8. For example, camX
            // 37 and x 0 read byte 4, bit 2, of the row.
            const int mx = camX + x, my = camY + y;
            const auto bit = [&](const std::vector<uint8_t>& plane) {
                return (plane[static_cast<std::size_t>(my * 30 * w + mx / 8)] >> (7 - mx % 8)) & 1;
            };
            const std::size_t at = static_cast<std::size_t>((32 + y) * 38 + (32 + x) / 8);
            const uint8_t mask = static_cast<uint8_t>(0x80 >> ((32 + x) % 8));
            if (bit(mapLight)) offLight[at] |= mask;
            if (bit(mapDark)) offDark[at] |= mask;
        }
    framesShown.clear();
    for (ReferenceSprite& s : sprites) {
        int first = 0, count = 0;
        // The frames of the current action are taken as one run: first is the index of the first
        // match and count is the number of matches. Later frames are reached as first + frNo − 1,
        // and the scan stops at the first frame whose action is 0.
        for (int f = 0;
             f < MaxSpriteFrames && s.sprite->frames[static_cast<std::size_t>(f)].action != 0; ++f)
            if (s.sprite->frames[static_cast<std::size_t>(f)].action == s.action) {
                if (count == 0) first = f;
                ++count;
            }
        // A sprite whose action has no frames shows 0 and keeps its counters.
        if (count == 0) {
            framesShown.push_back(0);
            continue;
        }
        // On an action change the animation restarts at frame 1 with that frame's duration.
        if (s.action != s.lstAct) {
            s.frCtr = s.sprite->frames[static_cast<std::size_t>(first)].duration;
            s.frNo = 1;
            s.lstAct = s.action;
        }
        const int sx = s.x - camX, sy = s.y - camY;
        // A sprite is drawn only when it is visible and its top-left corner, relative to the
        // camera, lies from −32 up to the window's width and height. Its counters advance either
        // way.
        const bool drawn = s.visible && sx >= -32 && sx <= 240 && sy >= -32 && sy <= 128;
        framesShown.push_back(s.frNo);  // the frame of this call, drawn or not
        if (drawn) {
            const SpriteFrame& frame =
                s.sprite->frames[static_cast<std::size_t>(first + s.frNo - 1)];
            const TileData& tile = project.File(frame.tileNumber).Tile;
            const TileRows rows = RowsOf(tile);
            ReferenceDraw(offLight, 38, sx + 32, sy + 32, tile.size, tile.size, rows.light,
                          rows.mask);
            ReferenceDraw(offDark, 38, sx + 32, sy + 32, tile.size, tile.size, rows.dark,
                          rows.mask);
        }
        // After the frame is shown the counter drops. At zero the next frame starts with its own
        // duration, wrapping to 1 after count. Hero's Walk gives 1, 1, 2, 3, 3, 3, 3 and then
        // repeats.
        if (--s.frCtr == 0) {
            if (++s.frNo > count) s.frNo = 1;
            s.frCtr = s.sprite->frames[static_cast<std::size_t>(first + s.frNo - 1)].duration;
        }
    }
    light.assign(3840, 0);
    dark.assign(3840, 0);
    // Bytes 4 to 33 of each off-screen row cover x 32 to 271, the window's 30 bytes.
    for (int y = 0; y < 128; ++y)
        for (int b = 0; b < 30; ++b) {
            light[static_cast<std::size_t>(y * 30 + b)] =
                offLight[static_cast<std::size_t>((32 + y) * 38 + 4 + b)];
            dark[static_cast<std::size_t>(y * 30 + b)] =
                offDark[static_cast<std::size_t>((32 + y) * 38 + 4 + b)];
        }
}

TEST(MapMacrosRun, ScrollsTheMapAndAnimatesTheSprites) {
    // A walking hero, an invisible ghost that still animates, and kid and box, which start outside
    // the window at camera (20, 0), on a 2 × 2 map.
    const std::vector<Placement> placements = {{"hero", "hero_spr", 50, 40, "Walk", true},
                                               {"box", "big_spr", 300, 100, "Idle", true},
                                               {"ghost", "hero_spr", 60, 60, "Jump", false},
                                               {"kid", "hero_spr", 260, 150, "Jump", true}};
    MapProject p(2, 2, 0, 20, placements);
    MapRun run(p, true);
    // If building the run already failed, there is nothing meaningful to execute.
    ASSERT_FALSE(::testing::Test::HasFailure());
    std::mt19937 rng(3);
    // The map is 2 × 2 screens of random bytes per plane, from a fixed seed so the run repeats.
    std::vector<uint8_t> mapLight(2 * 2 * 3840), mapDark(2 * 2 * 3840);
    for (auto& b : mapLight) b = static_cast<uint8_t>(rng());
    for (auto& b : mapDark) b = static_cast<uint8_t>(rng());
    run.PutMap(mapLight, mapDark);

    std::vector<ReferenceSprite> sprites;
    const auto read = library::ReadMapDescription(p.project, p.project.File(p.map).Text);
    for (const auto& pl : read.placements)
        sprites.push_back(
            {pl.x, pl.y, &p.project.File(pl.spriteEntry).Sprite, pl.action, pl.visible});

    // Camera positions for the calls after the first (which shows the start position 20, 0).
    const std::pair<int, int> cameras[] = {{20, 0},    {0, 0},    {5, 3},    {37, 128},
                                           {240, 100}, {100, 64}, {63, 17},  {239, 1},
                                           {16, 127},  {1, 0},    {200, 90}, {15, 15}};
    constexpr int Calls = sizeof cameras / sizeof cameras[0];
    int call = 0;
    std::vector<int> heroFrames;
    // The hook runs at marker after each render. It checks both planes and every frNo against the
    // model, then writes the next camera into cam.x and cam.y on the stack. After the last call it
    // sets stopflag instead, so the loop ends.
    run.cpu.OnExecute(run.symbols.at("marker"), [&] {
        SCOPED_TRACE("display call " + std::to_string(call + 1));
        std::vector<uint8_t> light, dark;
        std::vector<int> shown;
        ReferenceFrame(p.project, 2, mapLight, mapDark, cameras[call].first, cameras[call].second,
                       sprites, light, dark, shown);
        heroFrames.push_back(shown[0]);
        EXPECT_EQ(run.cpu.Read(LightPlane, 3840), light);
        EXPECT_EQ(run.cpu.Read(DarkPlane, 3840), dark);
        const uint32_t a7 = run.cpu.Reg(15);
        for (std::size_t k = 0; k < sprites.size(); ++k)
            EXPECT_EQ(run.cpu.ReadWord(a7 + static_cast<uint32_t>(run.frNo_[k])), sprites[k].frNo)
                << "frNo of " << k;
        if (++call == Calls) {
            run.cpu.WriteWord(run.symbols.at("stopflag"), 1);
            return;
        }
        run.cpu.WriteWord(a7 + static_cast<uint32_t>(run.camX_),
                          static_cast<uint16_t>(cameras[call].first));
        run.cpu.WriteWord(a7 + static_cast<uint32_t>(run.camY_),
                          static_cast<uint16_t>(cameras[call].second));
    });
    // Register 4 holds ScreenBlock and the stack starts at StackTop; Call is expected to return
    // empty text within the step budget.
    run.cpu.SetReg(4, ScreenBlock);
    run.cpu.SetReg(15, StackTop);
    ASSERT_EQ(run.cpu.Call(CodeBase, 50'000'000), "");
    EXPECT_EQ(call, Calls);
    // The stack must be back at StackTop once the exit code restores it from _sysmainsp.
    EXPECT_EQ(run.cpu.Reg(15), StackTop);
    // Frame durations 2, 1, 4: frame 1 for two calls, frame 2 for one, frame 3 for four, then again
    // (the planes above show that the frame of each call is the one drawn).
    EXPECT_EQ(heroFrames, (std::vector<int>{1, 1, 2, 3, 3, 3, 3, 1, 1, 2, 3, 3}));
    // A successful run never reaches the GrayOff stub.
    EXPECT_EQ(run.grayOffCalls, 0);
}

TEST(MapMacrosRun, MissingMapDataEndsTheProgramCleanly) {
    MapProject p(1, 1, 0, 0, Hero);
    // With mapOnCalculator false, SymFind returns 0 and init must give up.
    MapRun run(p, false);
    // Register 4 holds ScreenBlock, filled with 0x77, while 0x4C00 starts at zero. On the way out
    // the 0x77 pattern is expected at 0x4C00.
    run.cpu.Write(ScreenBlock, std::vector<uint8_t>(3840, 0x77));
    run.cpu.Write(0x4C00, std::vector<uint8_t>(3840, 0));
    run.cpu.SetReg(4, ScreenBlock);
    // Registers 3 to 14, apart from register 4, are seeded with distinct values. All of them but
    // a0 and a1 must come back unchanged.
    for (int r = 3; r <= 14; ++r)
        if (r != 4 && r != 15) run.cpu.SetReg(r, 0x1000u * static_cast<uint32_t>(r));
    run.cpu.SetReg(15, StackTop);
    ASSERT_EQ(run.cpu.Call(CodeBase, 5'000'000), "");
    EXPECT_EQ(run.cpu.Reg(15), StackTop) << "back to the system with the stack it gave";
    for (int r = 5; r <= 14; ++r)
        if (r != 8 && r != 9) {
            EXPECT_EQ(run.cpu.Reg(r), 0x1000u * static_cast<uint32_t>(r)) << "register " << r;
        }
    // The lookup failure shows the map name in a help message and calls GrayOff once.
    EXPECT_EQ(run.helpMessage, "Map not found: levelmap");
    EXPECT_EQ(run.grayOffCalls, 1);
    EXPECT_EQ(run.cpu.Read(0x4C00, 3840), std::vector<uint8_t>(3840, 0x77))
        << "the screen is given back";
}

TEST(MapMacrosRun, NoMemoryForThePlanesEndsTheProgramCleanly) {
    MapProject p(1, 1, 0, 0, Hero);
    // HeapAllocPtr returns 0 for the allocation that would cross the limit. The macro must then
    // report it, call GrayOff and return with the stack it was given.
    MapRun run(p, true, HeapStart + 8000);  // room for one plane only
    run.cpu.SetReg(4, ScreenBlock);
    run.cpu.SetReg(15, StackTop);
    ASSERT_EQ(run.cpu.Call(CodeBase, 5'000'000), "");
    EXPECT_EQ(run.cpu.Reg(15), StackTop);
    EXPECT_EQ(run.helpMessage, "Not enough memory for the map");
    EXPECT_EQ(run.grayOffCalls, 1);
}

}  // namespace
}  // namespace qor::librarytest
