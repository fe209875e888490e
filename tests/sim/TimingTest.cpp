// The cycle table against the MC68000 user manual's published counts, for the instruction forms
// our compiler, library and runtime emit (and their neighbours), assembled by GNU as; and the
// clock of a running program against the table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SimTestSupport.h"
#include "sim/Timing.h"

namespace qor::sim::test {
namespace {

struct Row {
    const char* source;    // one instruction, GNU as syntax
    int cycles;            // the manual's count (branches: not taken / counter expired)
    int taken = -1;        // branches: the manual's count when taken
    uint32_t operand = 0;  // shift count or multiplier in the register the form reads
};

// Counts worked out from the manual's tables: effective address + the form's base count.
const Row kRows[] = {
    // moves
    {"moveq #5,%d0", 4},
    {"move.w %d1,%d0", 4},
    {"move.l %a0,%d0", 4},
    {"move.l %d0,%a1", 4},
    {"move.w #300,%d1", 8},
    {"move.l #1234,%d3", 12},
    {"move.l #1,%a0", 12},
    {"move.w %d0,-(%sp)", 8},
    {"move.l %a0,-(%sp)", 12},
    {"move.l %d0,(%a0)+", 12},
    {"move.l %d1,(%a0)", 12},
    {"move.w %d1,136(%a7)", 12},
    {"move.w 112(%a7),%d0", 12},
    {"move.l 122(%a7),%a2", 16},
    {"move.l (%a0)+,%d5", 12},
    {"move.l (%a0)+,%a0", 12},
    {"move.w (%a0)+,(%a1)+", 12},
    {"move.l (%a0),(%a1)", 20},
    {"move.l (%a0)+,48(%a1)", 24},
    {"move.b #0,(%a0)+", 12},
    {"move.b (%a0)+,%d0", 8},
    {"move.b %d0,18(%a6)", 12},
    {"move.w #5,10(%a7)", 16},
    {"move.w #5,-(%sp)", 12},
    {"move.l #5,-(%sp)", 20},
    {"move.l .+8(%pc),-(%sp)", 24},
    {"move.l .+8(%pc),%a0", 16},
    {"move.w %d0,(0x1234).w", 12},
    {"move.w %d0,(0x600018).l", 16},
    {"move.l (0xC8).w,%a0", 16},
    {"move.b (0x60001B).l,%d0", 16},
    {"move.l %a0,(0x64).w", 16},
    {"move.w 2(%a0,%d1.w),%d0", 14},
    {"move.l %d0,4(%a0,%d1.l)", 18},
    // add, sub, compare, logic
    {"add.w %d1,%d0", 4},
    {"add.l %d1,%d0", 8},
    {"add.w #35,%d0", 8},
    {"add.w 2(%a7),%d0", 12},
    {"add.l (%a0),%d0", 14},
    {"add.l #1220,%a2", 16},
    {"adda.l %d0,%a0", 8},
    {"adda.w %d1,%a0", 8},
    {"adda.w 4(%a7),%a0", 16},
    {"add.w %d0,(%a1)", 12},
    {"add.l %d0,(%a1)", 20},
    {"addq.l #4,%sp", 8},
    {"addq.w #1,%d6", 4},
    {"addq.l #1,%d3", 8},
    {"addq.w #1,%a0", 8},
    {"addq.b #1,17(%a6)", 16},
    {"addi.w #1,4(%a7)", 20},
    {"addi.l #12345,%d1", 16},
    {"suba.l #2,%a7", 16},
    {"sub.w %d1,%d0", 4},
    {"subi.w #3,10(%a7)", 20},
    {"subq.l #1,%d1", 8},
    {"andi.w #0x7FFF,%d0", 8},
    {"andi.b #0x80,%d0", 8},
    {"andi.l #0xE00000,%d0", 14},
    {"and.w %d3,%d0", 4},
    {"and.l %d1,%d0", 8},
    {"and.l %d1,(%a2)", 20},
    {"and.w %d1,(%a2)", 12},
    {"or.w %d4,%d5", 4},
    {"or.l %d5,(%a2)", 20},
    {"eor.w %d1,%d2", 4},
    {"eor.l %d1,%d2", 8},
    {"ori.l #1,%d0", 16},
    {"cmp.w %d1,%d0", 4},
    {"cmp.l %d1,%d0", 6},
    {"cmpi.w #37,%d0", 8},
    {"cmpi.w #22,(%a1)", 12},
    {"cmpi.w #2,106(%a7)", 16},
    {"cmpi.l #0x10000,%d1", 14},
    {"cmpi.l #1,22(%a1)", 24},
    {"cmpi.b #1,%d0", 8},
    {"cmp.b 18(%a6),%d0", 12},
    {"cmpa.l %a0,%a1", 6},
    {"cmpa.w %d0,%a1", 6},
    {"cmpm.w (%a0)+,(%a1)+", 12},
    {"addx.l %d1,%d0", 8},
    {"subx.w %d1,%d0", 4},
    {"addx.w -(%a1),-(%a0)", 18},
    {"abcd %d1,%d0", 6},
    // single operand
    {"neg.w %d0", 4},
    {"neg.l %d0", 6},
    {"not.w %d3", 4},
    {"clr.w %d0", 4},
    {"clr.l %d0", 6},
    {"clr.b 14(%a2)", 16},
    {"clr.b (%a0)+", 12},
    {"clr.l -(%a0)", 22},
    {"tst.w %d0", 4},
    {"tst.l %d4", 4},
    {"tst.b (%a0)", 8},
    {"tst.w 8(%a7)", 12},
    {"tst.l (%a0)", 12},
    {"ext.l %d0", 4},
    {"ext.w %d0", 4},
    {"swap %d0", 4},
    {"st %d0", 6},
    {"sf %d0", 4},
    {"seq (%a0)", 12},
    {"tas %d0", 4},
    {"nbcd %d0", 6},
    // multiply and divide: 38 + 2n for multiplies, the manual's maximum for divides
    {"muls.w #90,%d1", 54},
    {"mulu.w #0x4E6D,%d1", 60},
    {"muls.w %d0,%d2", 70, -1, 0x5555},
    {"muls.w %d0,%d2", 38, -1, 0},
    {"mulu.w %d1,%d0", 70, -1, 0xFFFF},
    {"mulu.w %d1,%d0", 40, -1, 0x8000},
    {"divs.w #32768,%d2", 162},
    {"divu.w %d1,%d0", 140},
    {"divs.w 2(%a0),%d0", 166},
    // shifts and rotates
    {"lsr.l #8,%d0", 24},
    {"lsr.w #3,%d2", 12},
    {"rol.w #1,%d0", 8},
    {"asl.l #2,%d0", 12},
    {"lsl.w %d0,%d1", 16, -1, 5},
    {"rol.l %d0,%d3", 32, -1, 12},
    {"lsl.l %d0,%d5", 8, -1, 0},
    {"lsr.w %d1,%d0", 18, -1, 70},
    {"ror.l %d0,%d1", 38, -1, 15},
    {"asr.w (%a0)", 12},
    {"roxl.w 4(%a0)", 16},
    // bit operations
    {"btst #0,17(%a6)", 16},
    {"bclr #2,(0x600001).l", 24},
    {"bset #2,(0x600001).l", 24},
    {"btst #0,%d0", 10},
    {"bclr #3,%d0", 14},
    {"bchg #3,%d0", 12},
    {"btst %d1,%d0", 6},
    {"bset %d1,%d0", 8},
    {"bclr %d1,%d0", 10},
    {"btst %d1,(%a0)", 8},
    {"bset %d1,(%a0)", 12},
    // branches, jumps, calls
    {"bra.s .+8", 10},
    {"bra.w .+0x200", 10},
    {"bsr.s .+8", 18},
    {"bsr.w .+0x200", 18},
    {"beq.s .+8", 8, 10},
    {"bne.w .+0x200", 12, 10},
    {"bcc.s .-8", 8, 10},
    {"dbra %d1,.-2", 14, 10},
    {"dbeq %d1,.-2", 14, 10},
    {"jsr (%a0)", 16},
    {"jsr 4(%a0)", 18},
    {"jsr .+20(%pc)", 18},
    {"jsr (0x1234).l", 20},
    {"jmp (%a0)", 8},
    {"jmp (0x1234).l", 12},
    {"jmp 2(%a0,%d0.w)", 14},
    {"rts", 16},
    {"rte", 20},
    {"rtr", 20},
    {"trap #1", 34},
    {"lea 12(%a7),%a7", 8},
    {"lea (0x4C00).w,%a0", 8},
    {"lea .+20(%pc),%a0", 8},
    {"lea (0x12345).l,%a0", 12},
    {"lea (%a0),%a1", 4},
    {"lea 2(%a0,%d0.w),%a1", 12},
    {"pea (7688).w", 16},
    {"pea .+8(%pc)", 16},
    {"pea (%a0)", 12},
    {"pea 4(%a0)", 16},
    {"pea (0x4C00).l", 20},
    {"movem.l %d3-%d7/%a2-%a6,-(%sp)", 88},
    {"movem.l (%sp)+,%d3-%d7/%a2-%a6", 92},
    {"movem.l (%a0)+,%d0-%d6/%a2-%a6", 108},
    {"movem.l %d0-%d6/%a2-%a6,(%a1)", 104},
    {"movem.w (%a0)+,%d0-%d1", 20},
    {"movem.l 8(%a0),%d0-%d1", 32},
    // miscellaneous
    {"link %a6,#-8", 16},
    {"unlk %a6", 12},
    {"nop", 4},
    {"exg %d0,%d1", 6},
    {"exg %a0,%a1", 6},
    {"move.w %sr,%d0", 6},
    {"move.w %d0,%sr", 12},
    {"move.w %d0,%ccr", 12},
    {"ori.w #0x700,%sr", 20},
    {"andi.w #0xF8FF,%sr", 20},
    {"move.l %a0,%usp", 4},
    {"chk.w %d1,%d0", 10},
    {"movep.w 0(%a0),%d0", 16},
    {"movep.l %d0,0(%a0)", 24},
    {"trapv", 4},
    {"illegal", 34},
};

// All rows in one GNU as run: row i at 16 * i, a table of lengths after the last.
std::vector<uint8_t> AssembleRows(size_t& tableAt) {
    std::string text;
    std::string lengths = "    .byte ";
    const size_t n = std::size(kRows);
    for (size_t i = 0; i < n; ++i) {
        const std::string s = "s" + std::to_string(i), e = "e" + std::to_string(i);
        text += "    .org " + std::to_string(16 * i) + "\n" + s + ": " + kRows[i].source + "\n" +
                e + ":\n";
        lengths += (i ? "," : "") + e + "-" + s;
    }
    tableAt = 16 * n;
    return Assemble(text + "    .org " + std::to_string(tableAt) + "\n" + lengths + "\n");
}

TEST(Timing, InstructionFormsTakeTheManualsCycles) {
    size_t tableAt = 0;
    const std::vector<uint8_t> bytes = AssembleRows(tableAt);
    ASSERT_EQ(bytes.size(), tableAt + std::size(kRows));
    for (size_t i = 0; i < std::size(kRows); ++i) {
        const Row& row = kRows[i];
        SCOPED_TRACE(row.source);
        const uint8_t* code = bytes.data() + 16 * i;
        const InstructionTime t = TimeInstruction(code, 16);
        EXPECT_EQ(t.length, bytes[tableAt + i]);
        const uint32_t dynamic = DynamicCycles(t.dynamic, row.operand);
        EXPECT_EQ(t.cycles + dynamic, static_cast<uint32_t>(row.cycles));
        if (row.taken >= 0) {
            EXPECT_TRUE(t.flow == Flow::Branch || t.flow == Flow::DecrementLoop);
            EXPECT_EQ(t.taken, row.taken);
        }
    }
}

// Shift counts and multipliers come from a register the instruction names.
TEST(Timing, OperandDependentFormsNameTheirRegister) {
    const struct {
        const char* source;
        Dynamic kind;
        int reg;
    } rows[] = {
        {"lsl.w %d3,%d1", Dynamic::Shift, 3},
        {"muls.w %d6,%d2", Dynamic::MultiplySigned, 6},
        {"mulu.w %d1,%d0", Dynamic::MultiplyUnsigned, 1},
        {"mulu.w (%a0),%d0", Dynamic::MultiplyUnsigned, 0xFF},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.source);
        const std::vector<uint8_t> bytes = Assemble(row.source);
        const InstructionTime t = TimeInstruction(bytes.data(), bytes.size());
        EXPECT_EQ(t.dynamic, row.kind);
        EXPECT_EQ(t.dynamicRegister, row.reg);
    }
}

// Opcodes a 68000 does not have (68010 and later) are refused, and so is a cut instruction.
TEST(Timing, RefusesOtherProcessorsOpcodes) {
    const std::vector<std::vector<uint8_t>> rows = {
        {0x4E, 0x7A, 0x00, 0x02},  // movec
        {0x60, 0xFF, 0, 0, 0, 0},  // bra.l
        {0x4C, 0x00, 0x08, 0x00},  // mulu.l
        {0x06, 0xC0, 0x00, 0x00},  // callm
        {0x30, 0x3C},              // move.w #imm,d0 without its immediate
    };
    for (const auto& bytes : rows) {
        EXPECT_EQ(TimeInstruction(bytes.data(), bytes.size()).length, 0) << int(bytes[0]);
    }
}

// A dbra loop of n iterations over a register move, timed by the simulator's clock: the loop
// is n * (4 + 10) - 10 + 14 cycles, the code around it is counted from the same table.
TEST(Timing, DbraLoopTakesTheCyclesTheTableGives) {
    constexpr int kIterations = 50000;
    const std::string loop = "        move.w #" + std::to_string(kIterations - 1) + R"(,%d1
loop:   move.l %d0,%d2
        dbra %d1,loop
        rts
)";
    const RunResult r = RunSource(loop);
    ASSERT_EQ(r.state, RunState::Returned) << r.fault.Describe();
    const uint64_t expected = 8 + kIterations * (4 + 10) - 10 + 14 + 16;
    EXPECT_EQ(r.cycles, expected);
}

// Shift counts and multipliers are read from their registers as the code runs; a branch not
// taken costs its not-taken count.
TEST(Timing, OperandDependentCostsFollowTheRegisters) {
    const RunResult r = RunSource(R"(
        moveq #5,%d3
        move.w #0x5555,%d4
        move.w #999,%d1
        bra.w loop                | a block of its own: the loop reads d3 and d4 as it starts
loop:   lsl.l %d3,%d0
        muls.w %d4,%d2
        tst.w %d4
        beq.s never
        dbra %d1,loop
        rts
never:  illegal
)");
    ASSERT_EQ(r.state, RunState::Returned) << r.fault.Describe();
    const uint64_t perIteration = (8 + 2 * 5) + (38 + 2 * 16) + 4 + 8 + 10;
    EXPECT_EQ(r.cycles, 4 + 8 + 8 + 10 + 1000 * perIteration - 10 + 14 + 16);
}

}  // namespace
}  // namespace qor::sim::test
