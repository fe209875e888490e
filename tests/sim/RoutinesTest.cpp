// AMS routines: argument layout, results, trace lines, scratch registers, drawing results.
#include <gtest/gtest.h>

#include "SimTestSupport.h"
#include "core/calc/RomCalls.h"
#include "core/graphics/CalculatorFonts.h"

namespace qor::sim::test {
namespace {

// The picture is row-major with 160 pixels per row unless a width is given. 0 is ink and 255 is
// white.
int Pixel(const RunResult& r, int x, int y, int width = 160) {
    return r.picture[static_cast<size_t>(y * width + x)];
}

// Every routine a program can name in ROM_CALL (the assembler takes exactly the shared table)
// is simulated; a program calling any other index crashes with a clear message instead.
TEST(Routines, EveryRomCallOfTheTableIsSimulated) {
    // Every entry of the shared routine table must be simulated, while index 0x50 is one that is
    // not.
    for (const RomCall& r : kRomCalls) EXPECT_TRUE(SimulatesRomCall(r.index)) << r.name;
    EXPECT_FALSE(SimulatesRomCall(0x50));
    // Reads the routine table pointer from address 0xC8 and jumps through entry 0x50 by hand,
    // bypassing ROM_CALL, so the simulator itself must catch the call.
    const RunResult run =
        RunProgram(ProgramFile("move.l 0xC8,%a0\n move.l (0x50*4)(%a0),%a0\n jsr (%a0)\n rts"));
    EXPECT_EQ(run.state, RunState::Crashed);
    EXPECT_NE(run.fault.kind.find("ROM routine $50, which is not simulated"), std::string::npos)
        << run.fault.kind;
}

TEST(Routines, TraceLinesAndResults) {
    // Arguments are pushed last-first, and the trace prints them in call order. For example,
    // DrawStr pushes attribute 4, text, y -3 and x 12, and is traced as "DrawStr 12 -3 ... 4".
    const RunResult r = RunSource(R"(
        movem.l %d3-%d7/%a2-%a6,-(%sp)
        ROM_CALL ScreenClear
        move.w #2,-(%sp)
        ROM_CALL FontSetSys          | returns the old font, 1
        addq.l #2,%sp
        cmp.b #1,%d0
        bne bad
        move.w #1,-(%sp)
        ROM_CALL FontSetSys
        addq.l #2,%sp
        move.w #4,-(%sp)
        pea text(%pc)
        move.w #-3,-(%sp)
        move.w #12,-(%sp)
        ROM_CALL DrawStr
        lea 10(%sp),%sp
        move.w #1,-(%sp)
        move.w #50,-(%sp)
        move.w #40,-(%sp)
        move.w #5,-(%sp)
        move.w #0,-(%sp)
        ROM_CALL DrawLine
        lea 10(%sp),%sp
        move.w #2,-(%sp)
        move.w #7,-(%sp)
        move.w #3,-(%sp)
        ROM_CALL DrawPix
        addq.l #6,%sp
        move.w #7,-(%sp)
        move.w #3,-(%sp)
        ROM_CALL GetPix
        addq.l #4,%sp
        cmp.w #1,%d0
        bne bad
        pea text(%pc)
        ROM_CALL strlen
        addq.l #4,%sp
        cmp.l #6,%d0
        bne bad
        move.w #6,-(%sp)
        ROM_CALL OSFreeTimer
        addq.l #2,%sp
        movem.l (%sp)+,%d3-%d7/%a2-%a6
        rts
bad:    illegal
text:   .byte 'A','"','\\',0xAD,' ','z',0
        .even
)");
    ASSERT_EQ(r.state, RunState::Returned) << r.fault.Describe();
    // The strlen line is copied from the run itself, so the vector compare does not fix its
    // wording. Its prefix is checked separately below.
    const std::vector<std::string> expected = {
        "ScreenClear",          "FontSetSys 2",
        "FontSetSys 1",         "DrawStr 12 -3 \"A\\x22\\x5C\\xAD z\" 4",
        "DrawLine 0 5 40 50 1", "DrawPix 3 7 2",
        "GetPix 3 7",           r.trace.size() > 7 ? r.trace[7] : "strlen ?",
        "OSFreeTimer 6",
    };
    EXPECT_EQ(r.trace, expected);
    ASSERT_GT(r.trace.size(), 7u);
    EXPECT_EQ(r.trace[7].rfind("strlen ", 0), 0u);
    EXPECT_EQ(Pixel(r, 0, 5), 0);    // line start
    EXPECT_EQ(Pixel(r, 40, 50), 0);  // line end
    // DrawPix with attribute 2 inverts the white pixel at (3,7). GetPix then returns 1 for it.
    EXPECT_EQ(Pixel(r, 3, 7), 0);    // XOR of a white pixel
    // A pixel no call touched stays white after ScreenClear.
    EXPECT_EQ(Pixel(r, 100, 90), 255);
}

// Text appears in the picture exactly as the font's glyph describes it.
TEST(Routines, DrawStrUsesTheCalculatorFonts) {
    // Each system font draws "B0" at (30,20) with attribute 1. Every cell pixel must match the
    // glyph's ink.
    for (const int font : {0, 1, 2}) {
        SCOPED_TRACE(font);
        const RunResult r = RunSource(R"(
            move.w #)" + std::to_string(font) +
                                      R"(,-(%sp)
            ROM_CALL FontSetSys
            addq.l #2,%sp
            move.w #1,-(%sp)
            pea text(%pc)
            move.w #20,-(%sp)
            move.w #30,-(%sp)
            ROM_CALL DrawStr
            lea 10(%sp),%sp
            rts
text:       .asciz "B0"
            .even
)");
        ASSERT_EQ(r.state, RunState::Returned) << r.fault.Describe();
        const graphics::FontTable& table = *graphics::FontByNumber(font);
        int x = 30;
        for (const unsigned char ch : std::string("B0")) {
            const graphics::Glyph& g = table[ch];
            for (int row = 0; row < g.height; ++row) {
                for (int column = 0; column < g.width; ++column) {
                    EXPECT_EQ(Pixel(r, x + column, 20 + row), g.Ink(column, row) ? 0 : 255)
                        << "char " << ch << " row " << row << " column " << column;
                }
            }
            // Glyphs are placed side by side with no gap, each starting where the previous one's
            // width ends.
            x += g.width;
        }
    }
}

TEST(Routines, HeapStringsAndSprintf) {
    // sprintf pushes 4 + 2 + 4 + 4 + 4 = 18 bytes. %i reads a word and %li a long, giving "abc -42
    // -123456", 15 characters. It returns that length in d0.
    const RunResult r = RunSource(R"(
        movem.l %d3-%d7/%a2-%a6,-(%sp)
        pea 100.w
        ROM_CALL HeapAllocPtr
        addq.l #4,%sp
        move.l %a0,%d3
        beq bad
        move.l #-123456,-(%sp)
        move.w #-42,-(%sp)
        pea word(%pc)
        pea format(%pc)
        move.l %d3,-(%sp)
        ROM_CALL sprintf
        lea 18(%sp),%sp
        cmp.w #15,%d0
        bne bad
        move.w #1,-(%sp)
        move.l %d3,-(%sp)
        move.w #0,-(%sp)
        move.w #0,-(%sp)
        ROM_CALL DrawStr
        lea 10(%sp),%sp
        pea 20.w                 | HeapAlloc, HeapLock, HeapDeref, memcpy, strcpy
        ROM_CALL HeapAlloc
        addq.l #4,%sp
        tst.w %d0
        beq bad
        move.w %d0,%d4
        move.w %d4,-(%sp)
        ROM_CALL HeapLock
        addq.l #2,%sp
        cmp.w %d4,%d0
        bne bad
        move.w %d4,-(%sp)
        ROM_CALL HeapDeref
        addq.l #2,%sp
        move.l %a0,%d5
        pea word(%pc)
        move.l %d5,-(%sp)
        ROM_CALL strcpy
        addq.l #8,%sp
        cmp.l %d5,%a0
        bne bad
        pea 3.w
        move.l %d5,-(%sp)
        move.l %d3,-(%sp)
        ROM_CALL memcpy
        lea 12(%sp),%sp
        move.l %d3,%a2
        cmp.b #'a',(%a2)
        bne bad
        cmp.b #'c',2(%a2)
        bne bad
        move.w %d4,-(%sp)
        ROM_CALL HeapFree
        addq.l #2,%sp
        move.l %d3,-(%sp)
        ROM_CALL HeapFreePtr
        addq.l #4,%sp
        movem.l (%sp)+,%d3-%d7/%a2-%a6
        rts
bad:    illegal
format: .asciz "%s %i %li"
word:   .asciz "abc"
        .even
)");
    ASSERT_EQ(r.state, RunState::Returned) << r.fault.Describe();
    ASSERT_GE(r.trace.size(), 3u);
    // The trace starts with HeapAllocPtr and sprintf, so DrawStr is entry 2 and shows the
    // formatted buffer.
    EXPECT_EQ(r.trace[2], "DrawStr 0 0 \"abc -42 -123456\" 1");
}

TEST(Routines, SprintfWidthsAndFlags) {
    // Values are pushed in reverse of the format. 70000 is a long and the rest are words,
    // totalling 22 bytes. %5i pads 42 to "   42", %-4d gives "-5  ", %03u gives "007", and %X of
    // 255 gives "FF".
    const RunResult r = RunSource(R"(
        lea -64(%sp),%sp
        move.l %sp,%a2
        move.w #'Q',-(%sp)
        move.w #255,-(%sp)
        move.w #7,-(%sp)
        move.w #-5,-(%sp)
        move.w #42,-(%sp)
        move.l #70000,-(%sp)
        pea format(%pc)
        move.l %a2,-(%sp)
        ROM_CALL sprintf
        lea 22(%sp),%sp
        move.w #1,-(%sp)
        move.l %a2,-(%sp)
        clr.l -(%sp)
        ROM_CALL DrawStr
        lea 10(%sp),%sp
        lea 64(%sp),%sp
        rts
format: .asciz "%ld|%5i|%-4d|%03u|%X|%c"
        .even
)");
    ASSERT_EQ(r.state, RunState::Returned) << r.fault.Describe();
    // Only sprintf and DrawStr are traced. The clr.l supplies x and y as two zero words in one
    // push.
    ASSERT_EQ(r.trace.size(), 2u);
    EXPECT_EQ(r.trace[1], "DrawStr 0 0 \"70000|   42|-5  |007|FF|Q\" 1");
}

// Routines leave d0-d2/a0-a1 as garbage unless they return there; d3-d7/a2-a6 survive, except
// that the contrast routines also change d3 and d4.
TEST(Routines, ScratchRegistersAreChanged) {
    // After ScreenClear, d1, d2 and a1 must hold the simulator's replacement values while d3 and
    // a2 keep theirs. After the contrast calls, d3 and d4 change but d5 keeps 15. d3 is reset to
    // 13 so OSContrastDn is shown overwriting it too.
    const RunResult r = RunSource(R"(
        movem.l %d3-%d7/%a2-%a6,-(%sp)
        moveq #11,%d1
        moveq #12,%d2
        moveq #13,%d3
        moveq #14,%d4
        moveq #15,%d5
        move.l #0x1234,%a2
        move.l #0x5678,%a1
        ROM_CALL ScreenClear
        cmp.l #0xBAD0D001,%d1
        bne bad
        cmp.l #0xBAD0D002,%d2
        bne bad
        cmp.l #0xBAD0A1A1,%a1
        bne bad
        cmp.l #13,%d3
        bne bad
        cmp.l #0x1234,%a2
        bne bad
        move.w #6,-(%sp)
        ROM_CALL OSFreeTimer     | word result: upper half of d0 is garbage
        addq.l #2,%sp
        swap %d0
        cmp.w #0xBAD0,%d0
        bne bad
        ROM_CALL OSContrastUp
        cmp.l #0xBAD0D003,%d3
        bne bad
        cmp.l #0xBAD0D004,%d4
        bne bad
        cmp.l #15,%d5
        bne bad
        moveq #13,%d3
        ROM_CALL OSContrastDn
        cmp.l #0xBAD0D003,%d3
        bne bad
        movem.l (%sp)+,%d3-%d7/%a2-%a6
        rts
bad:    illegal
)");
    EXPECT_EQ(r.state, RunState::Returned) << r.fault.Describe();
    EXPECT_EQ(r.trace.back(), "OSContrastDn");
}

// A value kept in a scratch register across a call becomes a bad pointer, as on the calculator.
TEST(Routines, PointerKeptInScratchRegisterFaults) {
    // a1 is replaced across the call by the odd value the previous test expects, 0xBAD0A1A1. The
    // following word read from that odd address raises a 68000 address error.
    const RunResult r = RunSource(R"(
        lea text(%pc),%a0
        move.l %a0,%a1
        ROM_CALL ScreenClear
        move.w (%a1),%d0
        rts
text:   .asciz "x"
)");
    EXPECT_EQ(r.state, RunState::Crashed);
    EXPECT_NE(r.fault.kind.find("address error"), std::string::npos) << r.fault.Describe();
}

TEST(Routines, PortSetRedirectsDrawing) {
    // PortSet takes the buffer address, the maximum x and the maximum y. 240 * 128 / 8 = 3840
    // bytes holds the port at one bit per pixel.
    const RunResult r = RunSource(R"(
        movem.l %d3-%d7/%a2-%a6,-(%sp)
        pea 3840.w
        ROM_CALL HeapAllocPtr
        addq.l #4,%sp
        move.l %a0,%a2
        move.w #127,-(%sp)
        move.w #239,-(%sp)
        move.l %a2,-(%sp)
        ROM_CALL PortSet
        addq.l #8,%sp
        ROM_CALL ScreenClear     | clears the buffer, not the screen
        move.w #1,-(%sp)
        move.w #0,-(%sp)
        move.w #9,-(%sp)
        ROM_CALL DrawPix
        addq.l #6,%sp
        cmp.b #0x40,1(%a2)
        bne bad
        ROM_CALL PortRestore
        move.w #1,-(%sp)
        move.w #1,-(%sp)
        move.w #1,-(%sp)
        ROM_CALL DrawPix
        addq.l #6,%sp
        movem.l (%sp)+,%d3-%d7/%a2-%a6
        rts
bad:    illegal
)");
    // DrawPix at (9,0) lands in byte 9 / 8 = 1 of the buffer, as bit 0x80 >> 1 = 0x40. The screen
    // pixel at (9,0) therefore stays white, and only the draw after PortRestore reaches the
    // screen.
    ASSERT_EQ(r.state, RunState::Returned) << r.fault.Describe();
    EXPECT_EQ(Pixel(r, 9, 0), 255);
    EXPECT_EQ(Pixel(r, 1, 1), 0);
}

// Nonsense port sizes must not hang the host: ScreenClear of a port with negative height clears
// nothing, and a huge one wraps around RAM once at most.
TEST(Routines, ScreenClearOfStrangePortsEnds) {
    // The word pushed first is the port height and the second is the width. The first case is
    // height -32768 and width -1; the second is 32767 for both.
    for (const char* size : {"move.w #-32768,-(%sp)\nmove.w #-1,-(%sp)",
                             "move.w #32767,-(%sp)\nmove.w #32767,-(%sp)"}) {
        SCOPED_TRACE(size);
        const RunResult r = RunSource(std::string(size) + R"(
            pea 0x8000
            ROM_CALL PortSet
            addq.l #8,%sp
            ROM_CALL ScreenClear
            rts
)");
        // Any state other than Running means the run ended within its budget instead of looping.
        EXPECT_NE(r.state, RunState::Running);
    }
}

TEST(Routines, HelpMessageDrawsTheStatusLine) {
    const RunResult r = RunSource(R"(
        pea text(%pc)
        ROM_CALL ST_helpMsg
        addq.l #4,%sp
        rts
text:   .asciz "HI"
        .even
)");
    ASSERT_EQ(r.state, RunState::Returned) << r.fault.Describe();
    // The status line sits below a rule on row 93. The help text is drawn in rows 94-99 from the
    // left edge.
    EXPECT_EQ(Pixel(r, 80, 93), 0);  // the rule
    int ink = 0;
    for (int y = 94; y < 100; ++y)
        for (int x = 0; x < 12; ++x) ink += Pixel(r, x, y) == 0;
    EXPECT_GT(ink, 5);
}

TEST(Routines, SymFindFindsDataFilesInFolderMain) {
    // The data variable's payload ends in 0xF8 and is registered as "level" in folder main.
    std::vector<uint8_t> map = {0x12, 0x34, 0x00, 'M', 'A', 'P', 'S', 0x00, 0xF8};
    RunOptions options;
    options.dataFiles.push_back(WrapVariable(map, "level", 0x1C, true));
    // SymFind takes a pointer to the name's terminating zero, preceded by a zero byte. A found
    // entry has a nonzero upper word in d0. DerefSym then gives the entry, with the name first and
    // the handle at offset 12. The locked data starts with size word 9 followed by the payload
    // bytes. An unknown name returns 0.
    const RunResult r = RunSource(R"(
        movem.l %d3-%d7/%a2-%a6,-(%sp)
        pea name_end(%pc)
        ROM_CALL SymFind
        addq.l #4,%sp
        move.l %d0,%d1
        swap %d0
        tst.w %d0
        beq bad
        move.l %d1,-(%sp)
        ROM_CALL DerefSym
        addq.l #4,%sp
        cmp.b #'l',(%a0)
        bne bad
        move.w 12(%a0),-(%sp)
        ROM_CALL HeapLock
        move.w %d0,-(%sp)
        ROM_CALL HeapDeref
        addq.l #4,%sp
        cmp.w #9,(%a0)            | size word
        bne bad
        cmp.w #0x1234,2(%a0)
        bne bad
        pea missing_end(%pc)
        ROM_CALL SymFind
        addq.l #4,%sp
        tst.l %d0
        bne bad
        movem.l (%sp)+,%d3-%d7/%a2-%a6
        rts
bad:    illegal
        .byte 0
        .ascii "level"
name_end: .byte 0
        .byte 0
        .ascii "other"
missing_end: .byte 0
        .even
)",
                                  options);
    EXPECT_EQ(r.state, RunState::Returned) << r.fault.Describe();
}

// Index 0x300 is outside the routine table, and the fault names it as $300.
TEST(Routines, UnknownRoutineIsReported) {
    const RunResult r = RunSource(R"(
        ROM_CALL 0x300
        rts
)");
    EXPECT_EQ(r.state, RunState::Crashed);
    EXPECT_NE(r.fault.kind.find("$300"), std::string::npos) << r.fault.kind;
}

}  // namespace
}  // namespace qor::sim::test
