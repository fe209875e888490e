// CPU faults the calculator takes where Unicorn alone would not: each ends the run as data.
#include <gtest/gtest.h>

#include "SimTestSupport.h"

namespace qor::sim::test {
namespace {

struct FaultCase {
    const char* what;
    const char* source;  // the faulting instruction is at label "here"
    const char* kind;    // expected start of the fault kind
};

TEST(Cpu, FaultsEndTheRunWithKindAndPc) {
    const FaultCase cases[] = {
        {"word read at odd address", "lea 0x5001,%a0\nhere: move.w (%a0),%d0\nrts",
         "address error (word read"},
        {"long write at odd address", "lea 0x5001,%a0\nhere: move.l %d0,(%a0)\nrts",
         "address error (long write"},
        {"word write via mirror", "lea 0x45003,%a0\nhere: move.w %d0,(%a0)\nrts",
         "address error (word write"},
        {"jump to odd address", "lea 0x5001,%a0\nhere: jmp (%a0)\nrts",
         "address error (instruction fetch"},
        {"illegal instruction", "nop\nhere: illegal\nrts", "illegal instruction"},
        {"division by zero", "moveq #0,%d1\nmoveq #5,%d0\nhere: divs %d1,%d0\nrts",
         "division by zero"},
        {"read of unmapped memory", "lea 0x900000,%a0\nhere: move.w (%a0),%d0\nrts", "bus error"},
        {"jump outside RAM and ROM", "lea 0x900000,%a0\nhere: jmp (%a0)\nrts",
         "jump outside RAM and ROM"},
        {"write to the protected vector table", "lea 0x64,%a0\nhere: move.l %d0,(%a0)\nrts",
         "protected memory violation"},
        {"coprocessor opcode", "nop\nhere: .word 0xF276, 0xB5E0\nrts",
         "illegal instruction (line 1111"},
        {"breakpoint opcode (illegal on a 68000)", "nop\nhere: .word 0x4848\nrts",
         "illegal instruction"},
        {"breakpoint written at run time",
         "lea here(%pc),%a0\nmove.w #0x484F,(%a0)\nbra.s here\nnop\nhere: nop\nrts",
         "illegal instruction"},
        {"privileged instruction", "here: move.w #0x2700,%sr\nrts", "privilege violation"},
        {"write to ROM", "move.l 0xC8,%a0\nhere: move.w %d0,(%a0)\nrts", "bus error"},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult r =
            RunSource(std::string("start:\n") + c.source + "\n.set offset_here, here-start\n");
        ASSERT_EQ(r.state, RunState::Crashed);
        EXPECT_EQ(r.fault.kind.rfind(c.kind, 0), 0u) << r.fault.Describe();
        EXPECT_NE(r.fault.Describe().find(" at PC $"), std::string::npos);
    }
}

// The program counter of the report is the faulting instruction.
TEST(Cpu, FaultReportNamesTheInstruction) {
    const RunResult good = RunSource("nop\nnop\nrts");
    ASSERT_EQ(good.state, RunState::Returned);
    const RunResult r =
        RunSource("nop\nlea 0x5001.l,%a0\nmove.w (%a0),%d0\nrts");  // offsets 0, 2, 8
    ASSERT_EQ(r.state, RunState::Crashed);
    const RunResult base = RunSource("illegal");  // at offset 0
    ASSERT_EQ(base.state, RunState::Crashed);
    EXPECT_EQ(r.fault.pc, base.fault.pc + 8)
        << r.fault.Describe() << " / " << base.fault.Describe();
}

// Code the program copies into free RAM runs there, and the RAM on both sides of it keeps what
// the CPU writes (the pages around the new code page are remapped).
TEST(Cpu, CodeCopiedIntoDataRunsAndTheRamAroundItStaysIntact) {
    const RunResult r = RunSource(R"(
        move.l #0x12345678,0x30ffc
        move.l #0x9abcdef0,0x32000
        lea 0x31000,%a0
        lea routine(%pc),%a1
        move.w (%a1)+,(%a0)+
        move.w (%a1)+,(%a0)+
        moveq #0,%d0
        jsr 0x31000
        cmp.l #42,%d0
        bne.s bad
        cmp.l #0x12345678,0x30ffc
        bne.s bad
        cmp.l #0x9abcdef0,0x32000
        bne.s bad
        move.w #0x1111,0x30ffe
        move.w #0x2222,0x32000
        cmp.l #0x12341111,0x30ffc
        bne.s bad
        cmp.l #0x2222def0,0x32000
        bne.s bad
        cmp.l #0x2222def0,0x72000       | the same bytes through the first mirror
        bne.s bad
        cmp.l #0x12341111,0x70ffc
        bne.s bad
        rts
bad:    illegal
routine: moveq #42,%d0
        rts
)");
    EXPECT_EQ(r.state, RunState::Returned) << r.fault.Describe();
}

TEST(Cpu, ProgramMayReplaceVectorsWhenProtectionIsOff) {
    // Install a division-by-zero handler that skips the faulting instruction, and an AI5 handler.
    const RunResult r = RunSource(R"(
        bclr.b #2,0x600001
        lea handler(%pc),%a0
        move.l %a0,0x14
        bset.b #2,0x600001
        moveq #0,%d1
        moveq #9,%d0
        divs %d1,%d0
        cmp.w #77,%d2
        bne.s bad
        rts
bad:    illegal
handler: moveq #77,%d2          | the stacked PC is already past the divs
        rte
)");
    EXPECT_EQ(r.state, RunState::Returned) << r.fault.Describe();
}

TEST(Cpu, TrapsEnterSupervisorModeAndSetTheMask) {
    const RunResult r = RunSource(R"(
        trap #12                 | supervisor mode; d0 = old SR
        btst #13,%d0
        bne.s bad
        move.w %sr,%d1
        btst #13,%d1
        beq.s bad
        move.w #0x0000,%sr       | back to user mode, mask 0
        move.w #0x0300,%d0
        trap #1                  | mask 3
        move.w %sr,%d1
        and.w #0x0700,%d1
        cmp.w #0x0300,%d1
        bne.s bad
        rts
bad:    illegal
)");
    EXPECT_EQ(r.state, RunState::Returned) << r.fault.Describe();
}

// An interrupt that falls due as a trap is taken goes on top of the trap's frame: both handlers
// run, each returns where it should. The loop traps every few dozen cycles, so most of the 256 Hz
// interrupts meet a trap.
TEST(Cpu, InterruptDueAtATrapRunsBeforeTheTrapHandler) {
    const RunResult r = RunSource(R"(
        movem.l %d3-%d7/%a2-%a6,-(%sp)
        bclr.b #2,0x600001
        lea tick(%pc),%a0
        move.l %a0,0x64          | level 1
        lea count(%pc),%a0
        move.l %a0,0xA0          | trap #8
        bset.b #2,0x600001
        moveq #0,%d3
        moveq #0,%d4
        move.l #40000,%d1
loop:   trap #8
        subq.l #1,%d1
        bne.s loop
        cmp.l #40000,%d3
        bne.s bad
        cmp.l #20,%d4            | some 0.1 s of 256 Hz interrupts
        blt.s bad
        movem.l (%sp)+,%d3-%d7/%a2-%a6
        rts
bad:    illegal
tick:   addq.l #1,%d4
        rte
count:  addq.l #1,%d3
        rte
)");
    EXPECT_EQ(r.state, RunState::Returned) << r.fault.Describe();
}

// Time slices end and interrupts arrive between any two instructions of a long loop; the
// condition codes must survive every one of them.
TEST(Cpu, ConditionCodesSurviveSlicesAndInterrupts) {
    const RunResult r = RunSource(R"(
        movem.l %d3-%d7/%a2-%a6,-(%sp)
        moveq #0,%d3
        move.l #300000,%d1
loop:   move.w %d1,%d2
        and.w #3,%d2
        cmp.w #1,%d2
        bne.s skip
        addq.l #1,%d3
skip:   subq.l #1,%d1
        bne.s loop
        cmp.l #75000,%d3
        bne.s bad
        movem.l (%sp)+,%d3-%d7/%a2-%a6
        rts
bad:    illegal
)");
    EXPECT_EQ(r.state, RunState::Returned) << r.fault.Describe();
    EXPECT_GT(r.seconds, 1.0);
}

// A slice that ends where a block begins must resume at that block: running the previous
// block's last instruction again takes one count too many from a dbra loop, and sends a loop
// that has just ended round another 65536 times (DrawBitmap's plane copy ran off the end of RAM).
TEST(Cpu, DbraCountsSurviveSlicesAndInterrupts) {
    const RunResult r = RunSource(R"(
        movem.l %d3-%d7/%a2-%a6,-(%sp)
        moveq #0,%d3
        moveq #0,%d4
        move.w #29999,%d2
outer:  moveq #19,%d1
inner:  addq.l #1,%d3
        dbra %d1,inner
        addq.l #1,%d4
        dbra %d2,outer
        cmp.l #600000,%d3
        bne.s bad
        cmp.l #30000,%d4
        bne.s bad
        cmp.w #-1,%d1
        bne.s bad
        cmp.w #-1,%d2
        bne.s bad
        movem.l (%sp)+,%d3-%d7/%a2-%a6
        rts
bad:    illegal
)");
    EXPECT_EQ(r.state, RunState::Returned) << r.fault.Describe();
    EXPECT_GT(r.seconds, 0.9);  // hundreds of slices, each ended by an interrupt 1 or 5
}

// STOP waits for the next interrupt (the 256 Hz auto-interrupt 1 here), in supervisor mode only.
TEST(Cpu, StopWaitsForAnInterrupt) {
    const RunResult r = RunSource(R"(
        trap #12
        stop #0x2000
        move.w #0x0000,%sr
        rts
)");
    EXPECT_EQ(r.state, RunState::Returned) << r.fault.Describe();
    EXPECT_GT(r.seconds, 0.003);
    EXPECT_LT(r.seconds, 0.01);
    const RunResult user = RunSource("stop #0x2000\nrts");
    EXPECT_EQ(user.state, RunState::Crashed);
    EXPECT_EQ(user.fault.kind, "privilege violation");
}

// A write to port $600005 sleeps until the next interrupt, then the program goes on after the
// write: running the write again on waking would sleep for ever.
TEST(Cpu, SleepPortWaitsForOneInterrupt) {
    const RunResult r = RunSource(R"(
        move.w #99,%d1
loop:   move.b #0x1F,0x600005
        dbra %d1,loop
        rts
)");
    EXPECT_EQ(r.state, RunState::Returned) << r.fault.Describe();
    // 100 sleeps, each ended by the 256 Hz interrupt 1 or the 20 Hz interrupt 5.
    EXPECT_GT(r.seconds, 0.3);
    EXPECT_LT(r.seconds, 0.45);
}

TEST(Cpu, RandomBytesNeverTakeTheHostDown) {
    uint32_t seed = 12345;
    for (int n = 0; n < 40; ++n) {
        std::vector<uint8_t> code(64);
        for (auto& b : code) {
            seed = seed * 1103515245u + 12345u;
            b = static_cast<uint8_t>(seed >> 16);
        }
        RunOptions options;
        options.milliseconds = 200;
        const RunResult r =
            RunProgram(WrapVariable(ProgramContents(code), "rnd", 0x21, true), options);
        EXPECT_NE(r.state, RunState::Empty);
    }
}

}  // namespace
}  // namespace qor::sim::test
