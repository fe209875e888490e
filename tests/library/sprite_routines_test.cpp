// The six masked drawing routines: their lines are ones our assembler encodes, GNU as agrees, and
// run on a 68000 they draw exactly what the plain C++ reference draws, keeping their registers.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "DrawReference.h"
#include "LineCheck.h"
#include "core/library/Library.h"
#include "support/M68k.h"
#include "support/RandomTile.h"

namespace qor::librarytest {
namespace {

using test::RandomTile;

using library::SpriteRoutineText;

// Memory layout of the simulated 68000: code at 0x1000, each plane inside a 0x3000-byte area
// starting 0x400 in, sprite data at 0x10000, and the stack growing down from 0x3F000. The largest
// plane, 38 * 192 = 7296 bytes, still leaves guard bytes after it.
constexpr uint32_t CodeBase = 0x1000;
constexpr uint32_t LightPlane = 0x8000;
constexpr uint32_t DarkPlane = 0xC000;
constexpr uint32_t PlaneArea = 0x3000;   // the plane plus guard bytes around it
constexpr uint32_t PlaneOffset = 0x400;  // where the plane starts inside its area
constexpr uint32_t DataBase = 0x10000;
constexpr uint32_t StackTop = 0x3F000;

// One routine under test: k selects its text, entry is its first label, and width, rowBytes and
// rows give the tile width and the plane it draws into.
struct Shape {
    int k;
    const char* entry;
    int width;
    int rowBytes;
    int rows;
};
// The plain routines draw onto 128 rows of 30 bytes (240 pixels); the Spec ones draw onto 192 rows
// of 38 bytes (304 pixels).
constexpr Shape Shapes[] = {
    {1, "GraySprite8_MASK", 8, 30, 128},       {2, "GraySprite16_MASK", 16, 30, 128},
    {3, "GraySprite32_MASK_R", 32, 30, 128},   {4, "GraySprite8_MASKSpec", 8, 38, 192},
    {5, "GraySprite16_MASKSpec", 16, 38, 192}, {6, "GraySprite32_MASK_RSpec", 32, 38, 192},
};

// Lets gtest print a Shape by its entry label in failure messages.
void PrintTo(const Shape& s, std::ostream* os) { *os << s.entry; }

TEST(SpriteRoutines, EveryLineIsOneOurAssemblerEncodes) {
    for (const Shape& s : Shapes) {
        SCOPED_TRACE(s.entry);
        const std::string text = SpriteRoutineText(s.k);
        ASSERT_EQ(text.rfind(std::string(s.entry) + ":\r\n", 0), 0u)
            << "starts with its entry label";
        // The last six characters are a tab, rts and the line end.
        EXPECT_EQ(text.substr(text.size() - 6), "\trts\r\n");
        for (const std::string& problem : CheckText(text)) ADD_FAILURE() << problem;
    }
    // Any k outside 1 to 6 gives empty text.
    EXPECT_EQ(SpriteRoutineText(0), "");
    EXPECT_EQ(SpriteRoutineText(7), "");
}

TEST(SpriteRoutines, AllSixTogetherAssembleWithGnuAsAndLabelsAreDistinct) {
    std::string all;
    std::set<std::string> labels;
    for (const Shape& s : Shapes) {
        const std::string text = SpriteRoutineText(s.k);
        // Lines that do not start with a tab are labels. All six routines are assembled into one
        // image, so a label defined twice anywhere fails.
        for (const std::string& line : SplitLines(text))
            if (!line.empty() && line[0] != '\t') {
                EXPECT_TRUE(labels.insert(line).second) << "twice: " << line;
            }
        all += text;
    }
    // GNU as must accept the combined text with no errors, and each entry label must appear as a
    // symbol.
    const test::GnuObject image = GnuAssemble(ToGnuSyntax(all), CodeBase);
    ASSERT_EQ(image.errors, "");
    for (const Shape& s : Shapes) EXPECT_TRUE(image.symbols.count(s.entry)) << s.entry;
    // No routine label may look like a numbered label of the compiler's families.
    const char* families[] = {"Then",     "Else",       "ElseIf",      "EndIf",     "_sysdo",
                              "_sysloop", "_sysLoop",   "_syscopy",    "_sysetq",   "_sysEtq",
                              "etq",      "parenEtq",   "_sysMultEtq", "_syslabel", "_sysFor",
                              "_sysNext", "sys_strcpy", "nomem",       "_fintest"};
    for (const std::string& label : labels)
        for (const char* family : families) {
            const std::string f = family;
            // Drops the label's last character, its colon.
            const std::string rest = label.substr(0, label.size() - 1);
            // A label starting with a family name fails when only digits follow it, or nothing at
            // all: "_sysloop12:" fails, while "_sysloopEnd:" passes.
            if (rest.compare(0, f.size(), f) == 0) {
                EXPECT_NE(rest.find_first_not_of("0123456789", f.size()), std::string::npos)
                    << label;
            }
        }
}

// Lays the sprite data out in memory the way the program's data section does.
struct SpriteInMemory {
    uint32_t light, dark, lightMask, darkMask;
};

// Writes each row big-endian, most significant byte first, with width / 8 bytes per row. The four
// blocks lie 0x100 apart, which is room for 32 rows of 4 bytes, and both masks get the same rows.
SpriteInMemory PutSprite(test::M68k& cpu, const TileRows& rows) {
    const int bytes = rows.width / 8;
    auto put = [&](uint32_t at, const std::vector<uint32_t>& values) {
        for (std::size_t r = 0; r < values.size(); ++r)
            for (int b = 0; b < bytes; ++b)
                cpu.Write(at + static_cast<uint32_t>(r * bytes + b),
                          {static_cast<uint8_t>(values[r] >> (8 * (bytes - 1 - b)))});
    };
    const SpriteInMemory m{DataBase, DataBase + 0x100, DataBase + 0x200, DataBase + 0x300};
    put(m.light, rows.light);
    put(m.dark, rows.dark);
    put(m.lightMask, rows.mask);
    put(m.darkMask, rows.mask);
    return m;
}

class RoutineRun : public ::testing::TestWithParam<Shape> {
protected:
    // Assembles only this routine at CodeBase, so its entry label sits at the address every call
    // starts from.
    void SetUp() override {
        const test::GnuObject image =
            GnuAssemble(ToGnuSyntax(SpriteRoutineText(GetParam().k)), CodeBase);
        ASSERT_EQ(image.errors, "");
        cpu_.Write(CodeBase, image.Bytes());
    }

    // Draws rows h of the tile at (x, y) and compares both plane areas with the reference.
    void DrawAndCompare(std::mt19937& rng, const TileData& tile, int x, int y, int h) {
        const Shape& s = GetParam();
        const TileRows rows = RowsOf(tile);
        const SpriteInMemory m = PutSprite(cpu_, rows);
        std::vector<uint8_t> light(PlaneArea), dark(PlaneArea);
        // Random bytes fill the whole area, guard bytes included, so a write outside the plane
        // shows up as a difference.
        for (auto& b : light) b = static_cast<uint8_t>(rng());
        for (auto& b : dark) b = static_cast<uint8_t>(rng());
        cpu_.Write(LightPlane, light);
        cpu_.Write(DarkPlane, dark);

        uint32_t regs[16];
        // Registers 0 to 7 are d0 to d7 and 8 to 15 are a0 to a7. Each gets a distinct pattern,
        // such as 0x11113A05 for register 3, so a clobbered register is caught.
        for (int r = 0; r < 15; ++r) regs[r] = 0x11110000u + static_cast<uint32_t>(r) * 0x1357u;
        regs[15] = StackTop;
        for (int r = 0; r < 16; ++r) cpu_.SetReg(r, regs[r]);
        uint32_t sp = StackTop;
        auto pushLong = [&](uint32_t v) {
            sp -= 4;
            cpu_.WriteLong(sp, v);
        };
        auto pushWord = [&](uint16_t v) {
            sp -= 2;
            cpu_.WriteWord(sp, v);
        };
        const uint32_t lightPlane = LightPlane + PlaneOffset, darkPlane = DarkPlane + PlaneOffset;
        // The 32-wide routines take the four sprite pointers on the stack, x, y and h in d0 to d2,
        // and the planes in a0 and a1.
        if (s.width == 32) {
            pushLong(m.darkMask);
            pushLong(m.lightMask);
            pushLong(m.dark);
            pushLong(m.light);
            cpu_.SetReg(0, static_cast<uint32_t>(x));
            cpu_.SetReg(1, static_cast<uint32_t>(y));
            cpu_.SetReg(2, static_cast<uint32_t>(h));
            cpu_.SetReg(8, lightPlane);
            cpu_.SetReg(9, darkPlane);
        } else {
            // The other routines take everything on the stack: x at the lowest address, then y, h,
            // the four sprite pointers and the two planes, 30 bytes in all.
            pushLong(darkPlane);
            pushLong(lightPlane);
            pushLong(m.darkMask);
            pushLong(m.lightMask);
            pushLong(m.dark);
            pushLong(m.light);
            pushWord(static_cast<uint16_t>(h));
            pushWord(static_cast<uint16_t>(y));
            pushWord(static_cast<uint16_t>(x));
        }
        // The argument bytes are saved so that the checks afterwards can show the routine neither
        // changed them nor left the stack pointer elsewhere.
        const uint32_t argumentsAt = sp;
        const std::vector<uint8_t> arguments = cpu_.Read(argumentsAt, StackTop - argumentsAt);
        cpu_.SetReg(15, sp);
        ASSERT_EQ(cpu_.Call(CodeBase), "");

        // The reference draws into copies of the same starting bytes, so any difference comes from
        // the routine.
        ReferenceDrawAt(light, x, y, h, rows.light, rows.mask);
        ReferenceDrawAt(dark, x, y, h, rows.dark, rows.mask);
        EXPECT_EQ(cpu_.Read(LightPlane, PlaneArea), light) << "light plane, x " << x << " y " << y;
        EXPECT_EQ(cpu_.Read(DarkPlane, PlaneArea), dark) << "dark plane, x " << x << " y " << y;
        EXPECT_EQ(cpu_.Reg(15), argumentsAt) << "stack pointer back above the return address";
        EXPECT_EQ(cpu_.Read(argumentsAt, StackTop - argumentsAt), arguments)
            << "arguments untouched";
        // d0-d2 and a0-a1 are free; every other register is kept.
        for (int r : {3, 4, 5, 6, 7, 10, 11, 12, 13, 14})
            EXPECT_EQ(cpu_.Reg(r), regs[r]) << "register " << r;
    }

    void ReferenceDrawAt(std::vector<uint8_t>& area, int x, int y, int h,
                         const std::vector<uint32_t>& data, const std::vector<uint32_t>& mask) {
        // Copies from the plane's start to the end of the area, so the reference works on the
        // plane and the guard bytes after it and then writes them back; the bytes before the plane
        // stay as they were.
        std::vector<uint8_t> plane(area.begin() + PlaneOffset, area.end());
        ReferenceDraw(plane, GetParam().rowBytes, x, y, GetParam().width, h, data, mask);
        std::copy(plane.begin(), plane.end(), area.begin() + PlaneOffset);
    }

    test::M68k cpu_;
};

TEST_P(RoutineRun, DrawsEveryColumnExactlyAsTheReference) {
    const Shape& s = GetParam();
    std::mt19937 rng(static_cast<unsigned>(s.k) * 7919u);
    // Every x from 0 to lastX covers each bit offset and byte position; for example, lastX is 232
    // for 8-wide tiles on 30-byte rows and 272 for 32-wide tiles on 38-byte rows.
    const int lastX = s.rowBytes * 8 - s.width;
    for (int x = 0; x <= lastX; ++x) {
        const TileData tile = RandomTile(rng, s.width);
        // y ranges from 0 to rows - width so the whole tile fits, and each column gets a fresh
        // tile and y.
        const int y = static_cast<int>(rng() % static_cast<unsigned>(s.rows - s.width + 1));
        DrawAndCompare(rng, tile, x, y, s.width);
        // Stops at the first failing x so that one fault is not reported hundreds of times.
        if (HasFatalFailure() || HasFailure()) return;
    }
}

TEST_P(RoutineRun, EdgeRowsAndHeights) {
    const Shape& s = GetParam();
    std::mt19937 rng(42);
    const TileData tile = RandomTile(rng, s.width);
    const int lastX = s.rowBytes * 8 - s.width;
    struct Case {
        int x, y, h;
    } cases[] = {{0, 0, s.width},     {lastX, s.rows - s.width, s.width},
                 {16, 10, 0},         {13, 5, 1},
                 {7, 3, s.width / 2}, {lastX, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("x " + std::to_string(c.x) + " y " + std::to_string(c.y) + " h " +
                     std::to_string(c.h));
        DrawAndCompare(rng, tile, c.x, c.y, c.h);
    }
}

// Each instance is named by its entry label.
INSTANTIATE_TEST_SUITE_P(AllSix, RoutineRun, ::testing::ValuesIn(Shapes),
                         [](const ::testing::TestParamInfo<Shape>& p) {
                             return std::string(p.param.entry);
                         });

}  // namespace
}  // namespace qor::librarytest
