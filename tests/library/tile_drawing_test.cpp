// PutTile and DrawBitmap: the call text, the errors, and the whole call run on a 68000 with its
// drawing routine, compared with the C++ reference drawing.
#include <gtest/gtest.h>

#include <random>

#include "DrawReference.h"
#include "LineCheck.h"
#include "TestBuild.h"
#include "support/M68k.h"
#include "support/RandomTile.h"

namespace qor::librarytest {
namespace {

// The planes are 0x2000 bytes apart, and each takes 3840 bytes: 128 rows of 30 bytes.
constexpr uint32_t CodeBase = 0x1000;
constexpr uint32_t LightPlane = 0x20000;
constexpr uint32_t DarkPlane = 0x22000;
constexpr uint32_t StackTop = 0x3F000;

struct TileProject {
    Project project;
    TileProject(int size = 8, const std::string& name = "ball") {
        const int n = AddEntry(project, name, "Tile");
        project.File(n).Tile = test::RandomTile(size, static_cast<unsigned>(size));
    }
};

TEST(PutTileText, EightPixelBallAt16And10) {
    TileProject p;
    LibraryBuild t(p.project);
    const std::string code = library::PutTileText(t.b, "16", "10", "ball");
    // The reference build compiles the coordinates with a fresh stack model, giving the exact code
    // PutTileText must insert.
    LibraryBuild ref(p.project);
    const std::string y = ref.b.CompileNumber("10", "Integer", 2);
    const std::string x = ref.b.CompileNumber("16", "Integer", 2);
    // Arguments go on in the order the routine reads them back: the two plane pointers, the mask
    // twice, dark, light, then h = 8, y and x, each word taken from d1. add.l #30 then pops the 24
    // pointer bytes and 6 word bytes after the call.
    EXPECT_EQ(code, Asm({"move.l __D_plane(pc),-(a7)", "move.l __L_plane(pc),-(a7)",
                         "pea.l ball_mask(pc)", "pea.l ball_mask(pc)", "pea.l ball_dark(pc)",
                         "pea.l ball_light(pc)", "move.w #8,-(a7)"}) +
                        y + Asm({"move.w d1,-(a7)"}) + x +
                        Asm({"move.w d1,-(a7)", "bsr GraySprite8_MASK", "add.l #30,a7"}));
    // Flag 1 asks for the 8-pixel routine only.
    EXPECT_TRUE(t.b.SpriteRoutineNeeded[1]);
    EXPECT_FALSE(t.b.SpriteRoutineNeeded[2] || t.b.SpriteRoutineNeeded[3]);
    EXPECT_EQ(t.b.Locals.Top(), 1) << "stack model balanced";
    EXPECT_FALSE(t.b.CompileFailed);
}

TEST(PutTileText, CoordinatesSeeTheBytesAlreadyPushed) {
    TileProject p;
    LibraryBuild t(p.project);
    compiler::VarEntry a;
    a.name = "a";
    a.size = 2;
    a.typeName = "Integer";
    t.b.Locals.Push(a);
    LibraryBuild ref(p.project);
    ref.b.Locals.Push(a);
    // When y is compiled, 26 bytes are already pushed (six longs and the h word), so a is at
    // 26(a7); after y's word is pushed, x sees it at 28(a7).
    ref.b.Locals.PushTemp(26);
    const std::string yCode = ref.b.CompileNumber("a", "Integer", 2);  // a at 26(a7)
    ref.b.Locals.PushTemp(2);
    const std::string xCode = ref.b.CompileNumber("a+1", "Integer", 2);  // a at 28(a7)
    const std::string code = library::PutTileText(t.b, "a+1", "a", "ball");
    const std::size_t yAt = code.find(yCode), xAt = code.find(xCode);
    ASSERT_NE(yAt, std::string::npos) << code;
    ASSERT_NE(xAt, std::string::npos) << code;
    EXPECT_LT(yAt, xAt) << "y is evaluated first";
    EXPECT_EQ(t.b.Locals.Top(), 2);
}

TEST(PutTileText, NamesAreExactWithTrailingBlanksIgnored) {
    TileProject p;
    {
        LibraryBuild t(p.project);
        // Trailing blanks and tabs are dropped from the name.
        EXPECT_NE(library::PutTileText(t.b, "0", "0", "ball \t "), "");
        EXPECT_FALSE(t.b.CompileFailed);
    }
    // Case must match, a longer name does not match by prefix, and an empty name fails; each
    // failure returns no code, reports once and leaves the stack model unchanged.
    for (const char* wrong : {"Ball", "balls", ""}) {
        LibraryBuild t(p.project);
        EXPECT_EQ(library::PutTileText(t.b, "0", "0", wrong), "") << wrong;
        EXPECT_TRUE(t.b.CompileFailed);
        EXPECT_TRUE(
            t.out.Has(std::string("Error: No such as tile in the current project: ") + wrong, 1))
            << t.out.All();
        EXPECT_EQ(t.b.Locals.Top(), 1);
    }
}

TEST(DrawBitmapText, WidthsAndErrors) {
    Project project;
    const int n = AddEntry(project, "pic", "TiBitmap");
    project.File(n).Link = 3;
    project.Bitmap(3).width = 240;
    project.Bitmap(3).height = 128;
    LibraryBuild t(project);
    // 240 by 128 is 3840 bytes per plane, and dbra runs its count plus one times, hence 3839. The
    // dark plane is copied first, then the light, with each loop label numbered in turn.
    EXPECT_EQ(library::DrawBitmapText(t.b, "pic"),
              Asm({"lea.l pic_dark(pc),a0", "move.l __D_plane(pc),a1", "move.l #3839,d1",
                   "_sysloop1:", "move.b (a0)+,d0", "move.b d0,(a1)+", "dbra d1,_sysloop1",
                   "lea.l pic_light(pc),a0", "move.l __L_plane(pc),a1", "move.l #3839,d1",
                   "_sysloop2:", "move.b (a0)+,d0", "move.b d0,(a1)+", "dbra d1,_sysloop2"}));
    // A width of 100 produces no code, yet raises no error.
    project.Bitmap(3).width = 100;
    EXPECT_EQ(library::DrawBitmapText(t.b, "pic"), "");
    EXPECT_FALSE(t.b.CompileFailed);
    // Bitmap names are case-sensitive too.
    EXPECT_EQ(library::DrawBitmapText(t.b, "Pic"), "");
    EXPECT_TRUE(t.b.CompileFailed);
    EXPECT_TRUE(t.out.Has("Error: No such as bitmap in the current project: Pic", 1));
}

// The tile's planes as GNU data lines, word aligned.
std::string TileData(const std::string& name, const TileRows& rows) {
    // One data line per row, sized to the row: bytes for 8, words for 16, longs for 32.
    const char* directive = rows.width == 8 ? ".byte" : rows.width == 16 ? ".word" : ".long";
    std::string t;
    for (const auto& [suffix, values] :
         {std::pair{"_light", &rows.light}, {"_dark", &rows.dark}, {"_mask", &rows.mask}}) {
        // .even keeps each label word aligned for the routine's word and long reads.
        t += "\t.even\n" + name + suffix + ":\n";
        for (uint32_t v : *values)
            t += std::string("\t") + directive + " " + std::to_string(v) + "\n";
    }
    return t;
}

std::string Wrap(const std::string& gnuCode) {
    // Pops the return address into retsave so that the generated code starts with a7 at its
    // caller's value, then pushes it back before rts. __D_plane and __L_plane hold the plane
    // addresses that the generated code loads pc-relative.
    return "entry:\n\tmove.l (a7)+,retsave\n" + gnuCode +
           "\tmove.l retsave,-(a7)\n\trts\n\t.even\nretsave:\n\t.long 0\n" +
           "__D_plane:\n\t.long " + std::to_string(DarkPlane) + "\n__L_plane:\n\t.long " +
           std::to_string(LightPlane) + "\n";
}

// 32 PutTile statements, x = 0 to 31, with their drawing routine and the tile data, run in one go
// and compared with the reference drawing the same tiles in the same order.
TEST(PutTileRun, EachSizeDrawsExactlyTheTileInBothPlanes) {
    for (int size : {8, 16, 32}) {
        SCOPED_TRACE("size " + std::to_string(size));
        TileProject p(size);
        const TileRows rows = RowsOf(p.project.File(1).Tile);
        LibraryBuild t(p.project);
        std::string code;
        // y = (x * 7) % (128 - size) keeps the tile inside the 128 rows; for size 32 and x 20 it
        // gives 140 % 96 = 44.
        for (int x = 0; x <= 31; ++x)
            code += library::PutTileText(t.b, std::to_string(x),
                                         std::to_string((x * 7) % (128 - size)), "ball");
        // Maps the tile size to the routine number k.
        const int flag = size == 8 ? 1 : size == 16 ? 2 : 3;
        ASSERT_TRUE(t.b.SpriteRoutineNeeded[flag]);
        for (const std::string& problem : CheckText(code)) ADD_FAILURE() << problem;
        const test::GnuObject image =
            GnuAssemble(Wrap(ToGnuSyntax(code)) + ToGnuSyntax(library::SpriteRoutineText(flag)) +
                            TileData("ball", rows),
                        CodeBase);
        ASSERT_EQ(image.errors, "");
        test::M68k cpu;
        cpu.Write(CodeBase, image.Bytes());
        std::mt19937 rng(static_cast<unsigned>(size));
        std::vector<uint8_t> light(3840), dark(3840);
        for (auto& b : light) b = static_cast<uint8_t>(rng());
        for (auto& b : dark) b = static_cast<uint8_t>(rng());
        cpu.Write(LightPlane, light);
        cpu.Write(DarkPlane, dark);
        cpu.SetReg(15, StackTop);
        ASSERT_EQ(cpu.Call(CodeBase), "");
        // The stack pointer back at StackTop shows that every call popped its arguments.
        EXPECT_EQ(cpu.Reg(15), StackTop);
        // Tiles overlap as x steps by one, so the reference draws them in the same order as the
        // program.
        for (int x = 0; x <= 31; ++x) {
            const int y = (x * 7) % (128 - size);
            ReferenceDraw(light, 30, x, y, size, size, rows.light, rows.mask);
            ReferenceDraw(dark, 30, x, y, size, size, rows.dark, rows.mask);
        }
        EXPECT_EQ(cpu.Read(LightPlane, 3840), light);
        EXPECT_EQ(cpu.Read(DarkPlane, 3840), dark);
    }
}

TEST(DrawBitmapRun, A160By100BitmapChangesOnlyItsCorner) {
    Project project;
    const int n = AddEntry(project, "pic", "TiBitmap");
    project.File(n).Link = 1;
    project.Bitmap(1).width = 160;
    project.Bitmap(1).height = 100;
    LibraryBuild t(project);
    const std::string code = library::DrawBitmapText(t.b, "pic");
    std::mt19937 rng(5);
    std::string data = "\t.even\npic_dark:\n";
    // 160 by 100 is 20 bytes by 100 rows, 2000 bytes per plane.
    std::vector<uint8_t> darkBytes(2000), lightBytes(2000);
    for (auto& b : darkBytes) b = static_cast<uint8_t>(rng());
    for (auto& b : lightBytes) b = static_cast<uint8_t>(rng());
    for (uint8_t b : darkBytes) data += "\t.byte " + std::to_string(b) + "\n";
    data += "pic_light:\n";
    for (uint8_t b : lightBytes) data += "\t.byte " + std::to_string(b) + "\n";
    const test::GnuObject image = GnuAssemble(Wrap(ToGnuSyntax(code)) + data, CodeBase);
    ASSERT_EQ(image.errors, "");
    test::M68k cpu;
    cpu.Write(CodeBase, image.Bytes());
    // The planes start as fixed patterns, so any byte the code does not touch can be compared
    // exactly.
    std::vector<uint8_t> light(3840, 0x5A), dark(3840, 0xA5);
    cpu.Write(LightPlane, light);
    cpu.Write(DarkPlane, dark);
    cpu.SetReg(15, StackTop);
    ASSERT_EQ(cpu.Call(CodeBase), "");
    // Only the first 20 bytes of each of the first 100 rows of 30 change; every other byte keeps
    // its pattern.
    for (int row = 0; row < 100; ++row)
        for (int b = 0; b < 20; ++b) {
            light[static_cast<std::size_t>(row * 30 + b)] =
                lightBytes[static_cast<std::size_t>(row * 20 + b)];
            dark[static_cast<std::size_t>(row * 30 + b)] =
                darkBytes[static_cast<std::size_t>(row * 20 + b)];
        }
    EXPECT_EQ(cpu.Read(LightPlane, 3840), light);
    EXPECT_EQ(cpu.Read(DarkPlane, 3840), dark);
}

}  // namespace
}  // namespace qor::librarytest
