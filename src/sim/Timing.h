// 68000 clock cycles per instruction form, as the MC68000 user manual's timing tables give them.
// No wait states are added: our calculator notes give none for the calculator's memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qor::sim {

// How an instruction leaves the straight line.
enum class Flow : uint8_t {
    None,           // falls through
    Branch,         // Bcc: `cycles` when not taken, `taken` when it branches to `target`
    DecrementLoop,  // DBcc: `taken` when it loops; falling through costs `cycles` (counter
                    // expired) or `cycles` - 2 (condition true, for DBcc other than DBF)
    Jump,           // always leaves: BRA, BSR, JMP, JSR, RTS, RTE, RTR, TRAP, ...
};

// An operand-dependent part of the count, charged on top of `cycles`.
enum class Dynamic : uint8_t {
    None,
    Shift,             // shift or rotate by a data register: 2 cycles per bit (count modulo 64)
    MultiplyUnsigned,  // MULU: 2 cycles per one bit of the source word
    MultiplySigned,    // MULS: 2 cycles per 01 or 10 pair in the source word with a 0 below it
};

struct InstructionTime {
    uint8_t length = 0;   // bytes; 0 for an opcode the 68000 does not have
    uint16_t cycles = 0;  // the fixed part (for a branch: not taken)
    uint16_t taken = 0;   // Branch / DecrementLoop: the cycles when the branch is taken
    Flow flow = Flow::None;
    int32_t target = 0;  // Branch / DecrementLoop: target address minus instruction address
    Dynamic dynamic = Dynamic::None;
    uint8_t dynamicRegister = 0;   // the data register holding the count or the source word;
                                   // 0xFF when the source is in memory (not known here)
    uint8_t loopRegister = 0;      // DecrementLoop: the counter
    uint8_t writes = 0;            // data registers the instruction may change, bit n = Dn
    bool conditionalLoop = false;  // DecrementLoop other than DBF (DBRA)
};

// Times the instruction at code (available bytes readable there).
InstructionTime TimeInstruction(const uint8_t* code, size_t available);

// The operand-dependent cycles of kind for the operand value.
uint32_t DynamicCycles(Dynamic kind, uint32_t value);

// What the operand-dependent part is assumed to cost when its operand cannot be read: a shift
// by 8, a multiplier with 8 counted bits.
inline constexpr uint32_t kTypicalDynamicCycles = 16;

// Exception processing (taken interrupt, trap, division by zero, ...).
inline constexpr uint32_t kInterruptCycles = 44;
inline constexpr uint32_t kTrapCycles = 34;
inline constexpr uint32_t kDivideByZeroCycles = 38;

}  // namespace qor::sim
