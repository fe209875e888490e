// Time-driven behaviour: timers, auto-interrupts, keys (queue and matrix), grayscale averaging,
// waiting for keys, and determinism.
#include <gtest/gtest.h>

#include "SimTestSupport.h"
#include "sim/Keyboard.h"

namespace qor::sim::test {
namespace {

// Per the trace checked in the next test, this snippet frees timer 6, registers it for 20 ticks
// and polls OSTimerExpired until it fires; 20 ticks taking one second makes a tick 50 ms.
const std::string kWaitOneSecond = WaitTicks(20);

// The 0.06 s tolerance allows about one 50 ms tick of slack. The trace must begin with the free,
// the register and the expiry, in that order.
TEST(Time, TimerOfTwentyTicksTakesOneSecond) {
    const RunResult r = RunSource(kWaitOneSecond + "rts\n");
    ASSERT_EQ(r.state, RunState::Returned) << r.fault.Describe();
    EXPECT_NEAR(r.seconds, 1.0, 0.06);
    ASSERT_GE(r.trace.size(), 3u);
    EXPECT_EQ(r.trace[0], "OSFreeTimer 6");
    EXPECT_EQ(r.trace[1], "OSRegisterTimer 6 20");
    EXPECT_EQ(r.trace[2], "OSTimerExpired 6");
}

TEST(Time, TimerRegisteredTwiceFailsUntilFreed) {
    // Arguments are pushed right to left, so the word 1 is the timer and the long 5 is the tick
    // count. The first registration must return 1 and the second, with the same arguments still on
    // the stack, must return 0. Any other result reaches illegal and the run does not end as
    // Returned.
    const RunResult r = RunSource(R"(
        move.l #5,-(%sp)
        move.w #1,-(%sp)
        ROM_CALL OSRegisterTimer
        cmp.w #1,%d0
        bne.s bad
        ROM_CALL OSRegisterTimer
        tst.w %d0
        bne.s bad
        addq.l #6,%sp
        rts
bad:    illegal
)");
    EXPECT_EQ(r.state, RunState::Returned) << r.fault.Describe();
}

// Program-installed handlers count auto-interrupts 1 and 5 for one second: 256 and 20.
TEST(Time, AutoInterruptRates) {
    // Vectors 0x64 and 0x74 are the level 1 and level 5 autovectors. They are swapped and restored
    // only while bit 2 of 0x600001 is clear. Waiting for 20 level 5 counts measures one second,
    // and d6 must then lie in 246..266, which is 256 ± 10.
    const RunResult r = RunSource(R"(
        movem.l %d3-%d7/%a2-%a6,-(%sp)
        moveq #0,%d6
        moveq #0,%d7
        bclr.b #2,0x600001
        move.l 0x64,-(%sp)
        move.l 0x74,-(%sp)
        lea ai1(%pc),%a0
        move.l %a0,0x64
        lea ai5(%pc),%a0
        move.l %a0,0x74
        bset.b #2,0x600001
wait:   cmp.w #20,%d7
        bcs.s wait
        bclr.b #2,0x600001
        move.l (%sp)+,0x74
        move.l (%sp)+,0x64
        bset.b #2,0x600001
        cmp.w #246,%d6
        bcs.s bad
        cmp.w #266,%d6
        bhi.s bad
        movem.l (%sp)+,%d3-%d7/%a2-%a6
        rts
bad:    illegal
ai1:    addq.w #1,%d6
        rte
ai5:    addq.w #1,%d7
        rte
)");
    EXPECT_EQ(r.state, RunState::Returned) << r.fault.Describe();
    EXPECT_NEAR(r.seconds, 1.0, 0.06);
}

// Moving 0x2700 into SR sets mask level 7. The last RunOptions field gives a 2000 ms budget, so
// the run is cut off still Running at exactly 2.0 s.
TEST(Time, MaskedInterruptsWaitAndDisabledTimersStopWait) {
    // With the mask at 7 no handler runs, so the timer never expires.
    const RunResult r =
        RunSource(std::string("trap #12\nmove.w #0x2700,%sr\n") + kWaitOneSecond + "rts\n",
                  RunOptions{true, {}, {}, 2000});
    EXPECT_EQ(r.state, RunState::Running);
    EXPECT_NEAR(r.seconds, 2.0, 0.01);
}

// Each ngetchx appends its key to the trace. After both queued keys are taken, the third call
// waits, and the run still lasts the full 5 s.
TEST(Time, NgetchxTakesQueuedKeysThenWaits) {
    RunOptions options;
    options.keys = {{13, {}}, {264, {}}};
    const RunResult r = RunSource(R"(
again:  ROM_CALL ngetchx
        bra.s again
)",
                                  options);
    EXPECT_EQ(r.state, RunState::WaitingForKey);
    EXPECT_EQ(r.trace, (std::vector<std::string>{"ngetchx -> 13", "ngetchx -> 264"}));
    EXPECT_NEAR(r.seconds, 5.0, 0.01);  // time still passes while waiting
}

// A key taken by ngetchx is held in the matrix for 100 ms: the program sees it pressed right
// after, and released after waiting 4 ticks (200 ms).
TEST(Time, TakenKeyIsHeldInTheMatrix) {
    // The scripted ESC key carries both its code, 264, and the matrix position it holds once
    // taken.
    const auto esc = ScriptedKeyByName("ESC", Model::Ti89);
    ASSERT_TRUE(esc.has_value());
    ASSERT_EQ(esc->code, 264);
    RunOptions options;
    options.keys = {{esc->code, esc->held}};
    // 0xFFBF clears bit 6 to select row 6, and a 0 in bit 0 of 0x60001B means ESC is down. The 4
    // ticks (200 ms) waited on timer 6 outlast the 100 ms hold.
    const RunResult r = RunSource(R"(
        ROM_CALL ngetchx
        move.w #0xFFBF,0x600018   | row 6
        nop
        nop
        btst.b #0,0x60001B
        bne.s bad                 | ESC must read as pressed (0)
        move.w #6,-(%sp)
        ROM_CALL OSFreeTimer
        addq.l #2,%sp
        move.l #4,-(%sp)
        move.w #6,-(%sp)
        ROM_CALL OSRegisterTimer
        addq.l #6,%sp
poll:   move.w #6,-(%sp)
        ROM_CALL OSTimerExpired
        addq.l #2,%sp
        tst.w %d0
        beq.s poll
        move.w #0xFFBF,0x600018
        btst.b #0,0x60001B
        beq.s bad                 | released by now
        rts
bad:    illegal
)",
                                  options);
    EXPECT_EQ(r.state, RunState::Returned) << r.fault.Describe();
}

// Keys held through the API show in the selected rows only.
TEST(Time, MatrixReadsSelectedRows) {
    // 0xFFFE selects row 0 and 0xFFFD selects row 1. The loop spins until bit 3 reads 0, then row
    // 1 must read all ones.
    const std::vector<uint8_t> file = ProgramFile(R"(
loop:   move.w #0xFFFE,0x600018   | row 0
        move.b 0x60001B,%d0
        btst #3,%d0               | KEY89_RIGHT
        bne.s loop
        move.w #0xFFFD,0x600018   | row 1 must not show it
        move.b 0x60001B,%d0
        cmp.b #0xFF,%d0
        bne.s bad
        rts
bad:    illegal
)");
    Calculator calc(Model::Ti89);
    ASSERT_TRUE(calc.LoadProgram(file).Ok());
    // The first 300 ms run must stay Running because nothing is pressed. KeyDown holds the key, so
    // the second run can leave the loop and return.
    EXPECT_EQ(calc.Run(300), RunState::Running);
    const auto right = MatrixKeyByName("KEY89_RIGHT");
    ASSERT_TRUE(right.has_value());
    calc.KeyDown(right->position);
    EXPECT_EQ(calc.Run(300), RunState::Returned) << calc.LastFault().Describe();
}

// A driver synchronised on the LCD frame toggle shows plane A in 2 of 3 frames and plane B in 1:
// the eye sees 85 and 170 for pixels set in one plane only, 0 for both, 255 for neither.
TEST(Time, GrayscaleIsAveragedOverRefreshCycles) {
    // The level 1 handler advances the phase 0, 1, 2 only when the frame toggle at 0x70001D
    // changes. Phase 2 writes 0x3C to 0x4C00, and phases 0 and 1 write 0xF0.
    const RunResult r = RunSource(R"(
        movem.l %d3-%d7/%a2-%a6,-(%sp)
        moveq #0,%d5              | phase
        move.b 0x70001D,%d6       | last frame toggle
        bclr.b #2,0x600001
        move.l 0x64,-(%sp)
        lea ai1(%pc),%a0
        move.l %a0,0x64
        bset.b #2,0x600001)" + WaitTicks(20) +
                                      R"(
        ROM_CALL ngetchx          | wait here with the planes alternating
        bra.s poll
ai1:    movem.l %d0/%a0,-(%sp)
        move.b 0x70001D,%d0
        cmp.b %d0,%d6
        beq.s done
        move.b %d0,%d6
        addq.w #1,%d5
        cmp.w #3,%d5
        bcs.s show
        moveq #0,%d5
show:   lea 0x4C00,%a0
        cmp.w #2,%d5
        beq.s light
        move.b #0xF0,(%a0)        | dark plane: pixels 0-3 (dark and black)
        bra.s done
light:  move.b #0x3C,(%a0)        | light plane: pixels 2-5 (black and light)
done:   movem.l (%sp)+,%d0/%a0
        rte
)",
                                  RunOptions{true, {}, {}, 2000});
    ASSERT_EQ(r.state, RunState::WaitingForKey) << r.fault.Describe();
    // Pixels 0-1 are set only in the 0xF0 plane, so they are black 2 of 3 frames: 255 / 3 = 85.
    // Pixels 2-3 are set in both, giving 0. Pixels 4-5 are black 1 frame in 3, giving 170. Pixels
    // 6-7 are never set, giving 255.
    const int expected[8] = {85, 85, 0, 0, 170, 170, 255, 255};
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(r.picture[static_cast<size_t>(x)], expected[x]) << "pixel " << x;
}

TEST(Time, SameProgramAndKeysGiveTheSameTraceAndPicture) {
    // The value drawn depends on the timer count at 0x600016, so identical pictures across two
    // runs show that the simulated clock repeats exactly.
    const std::string source = R"(
        movem.l %d3-%d7/%a2-%a6,-(%sp)
        moveq #5,%d3
next:   ROM_CALL ngetchx
        move.w #1,-(%sp)
        move.w %d0,-(%sp)
        move.w %d3,-(%sp)
        move.w 0x600016,%d1       | timer count, time dependent
        and.w #63,%d1
        move.w %d1,-(%sp)
        ROM_CALL DrawPix
        addq.l #6,%sp
        addq.l #2,%sp
        addq.w #7,%d3
        bra.s next
)";
    RunOptions options;
    options.keys = {{'a', {}}, {'b', {}}, {'5', {}}};
    options.milliseconds = 800;
    const RunResult a = RunSource(source, options);
    const RunResult b = RunSource(source, options);
    EXPECT_EQ(a.state, RunState::WaitingForKey);
    EXPECT_EQ(a.trace, b.trace);
    EXPECT_EQ(a.picture, b.picture);
    // Three keys give six entries, two per key, before the fourth ngetchx waits.
    EXPECT_EQ(a.trace.size(), 6u);
}

}  // namespace
}  // namespace qor::sim::test
