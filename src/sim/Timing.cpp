// The 68000 timing table: one instruction decoded from its opcode bits into its length and its
// clock cycles. Effective-address costs and the per-form base counts follow the user manual's
// tables (effective address, move, standard, immediate, single operand, shift, bit, branch,
// jump/lea/pea/movem, multiprecision, miscellaneous, exceptions).
#include "sim/Timing.h"

#include <bit>

namespace qor::sim {
namespace {

constexpr int kInvalid = -1;

// One effective address: its cost (fetch of extension words and of the operand) and its length.
struct Ea {
    int cycles = kInvalid;  // kInvalid: not a 68000 addressing mode
    int extension = 0;      // bytes of extension words
};

// Effective address calculation time; `lengthLong` for long operands, `immediateBytes` the size
// of an immediate operand (2 or 4).
Ea Effective(int mode, int reg, bool lengthLong, int immediateBytes) {
    const int l = lengthLong ? 4 : 0;
    switch (mode) {
        case 0:
        case 1:
            return {0, 0};
        case 2:
        case 3:
            return {4 + l, 0};
        case 4:
            return {6 + l, 0};
        case 5:
            return {8 + l, 2};
        case 6:
            return {10 + l, 2};
        default:
            break;
    }
    switch (reg) {
        case 0:  // abs.W
            return {8 + l, 2};
        case 1:  // abs.L
            return {12 + l, 4};
        case 2:  // d16(PC)
            return {8 + l, 2};
        case 3:  // d8(PC,Xn)
            return {10 + l, 2};
        case 4:  // #imm
            return {4 + l, immediateBytes};
        default:
            return {};
    }
}

// The write side of MOVE: what the destination adds beyond the source's cost and the base 4.
int MoveDestination(int mode, int reg, bool lengthLong) {
    static constexpr int kWord[] = {0, 0, 4, 4, 4, 8, 10};
    static constexpr int kLong[] = {0, 0, 8, 8, 8, 12, 14};
    if (mode < 7) return lengthLong ? kLong[mode] : kWord[mode];
    if (reg == 0) return lengthLong ? 12 : 8;
    if (reg == 1) return lengthLong ? 16 : 12;
    return kInvalid;
}

// Control addressing modes for JMP, JSR, LEA, PEA and MOVEM: index into the per-mode rows below
// ((An), d16(An), d8(An,Xn), abs.W, abs.L, d16(PC), d8(PC,Xn)), or -1.
int ControlIndex(int mode, int reg) {
    if (mode == 2) return 0;
    if (mode == 5) return 1;
    if (mode == 6) return 2;
    if (mode == 7 && reg <= 3) return reg == 0 ? 3 : reg == 1 ? 4 : reg == 2 ? 5 : 6;
    return -1;
}
constexpr int kJmp[] = {8, 10, 14, 10, 12, 10, 14};
constexpr int kJsr[] = {16, 18, 22, 18, 20, 18, 22};
constexpr int kLea[] = {4, 8, 12, 8, 12, 8, 12};
constexpr int kPea[] = {12, 16, 20, 16, 20, 16, 20};
constexpr int kMovemToRegisters[] = {12, 16, 18, 16, 20, 16, 18};  // (An)+ as (An)
constexpr int kMovemToMemory[] = {8, 12, 14, 12, 16, -1, -1};      // -(An) as (An)

class Decoder {
public:
    Decoder(const uint8_t* code, size_t available) : code_(code), available_(available) {}
    InstructionTime Run();

private:
    uint16_t Word(size_t at) const {
        return at + 1 < available_ ? static_cast<uint16_t>(code_[at] << 8 | code_[at + 1]) : 0;
    }
    // Sets the result from a base count plus one effective address; false when invalid.
    bool Set(int base, const Ea& ea, int extra = 0) {
        if (ea.cycles == kInvalid || base < 0) return false;
        t_.cycles = static_cast<uint16_t>(base + ea.cycles);
        t_.length = static_cast<uint8_t>(2 + extra + ea.extension);
        return true;
    }
    void WritesEa(int mode, int reg) {
        if (mode == 0) t_.writes |= static_cast<uint8_t>(1 << reg);
    }
    void Writes(int reg) { t_.writes |= static_cast<uint8_t>(1 << reg); }

    bool Line0();
    bool Move(int size);
    bool Line4();
    bool Line4Single();
    bool Line4Special();
    bool Line5();
    bool Line6();
    bool Arithmetic(int line);
    bool LineB();
    bool LineC();
    bool LineE();

    const uint8_t* code_;
    size_t available_;
    uint16_t op_ = 0;
    int mode_ = 0, reg_ = 0, size_ = 0, high_ = 0;  // bits 5-3, 2-0, 7-6, 11-9
    InstructionTime t_;
};

InstructionTime Decoder::Run() {
    if (available_ < 2) return {};
    op_ = Word(0);
    mode_ = (op_ >> 3) & 7;
    reg_ = op_ & 7;
    size_ = (op_ >> 6) & 3;
    high_ = (op_ >> 9) & 7;
    bool ok = false;
    switch (op_ >> 12) {
        case 0x0:
            ok = Line0();
            break;
        case 0x1:
            ok = Move(1);
            break;
        case 0x2:
            ok = Move(4);
            break;
        case 0x3:
            ok = Move(2);
            break;
        case 0x4:
            ok = Line4();
            break;
        case 0x5:
            ok = Line5();
            break;
        case 0x6:
            ok = Line6();
            break;
        case 0x7:
            ok = !(op_ & 0x100) && (Writes(high_), Set(4, {0, 0}));  // MOVEQ
            break;
        case 0x8:
        case 0x9:
        case 0xD:
            ok = Arithmetic(op_ >> 12);
            break;
        case 0xB:
            ok = LineB();
            break;
        case 0xC:
            ok = LineC();
            break;
        case 0xE:
            ok = LineE();
            break;
        default:  // line A and line F: the emulator trap
            t_.flow = Flow::Jump;
            ok = Set(kTrapCycles, {0, 0});
            break;
    }
    if (!ok || t_.length > available_) return {};
    return t_;
}

// Immediate operations, bit operations and MOVEP.
bool Decoder::Line0() {
    if (op_ & 0x100) {
        if (mode_ == 1) {  // MOVEP
            if (!(op_ & 0x80)) Writes(high_);
            return Set(op_ & 0x40 ? 24 : 16, {0, 2});
        }
        const int kind = size_;  // BTST BCHG BCLR BSET, bit number in a register
        if (mode_ == 0) {
            if (kind != 0) WritesEa(mode_, reg_);
            static constexpr int kRegister[] = {6, 8, 10, 8};
            return Set(kRegister[kind], {0, 0});
        }
        return Set(kind == 0 ? 4 : 8, Effective(mode_, reg_, false, 2));
    }
    if (high_ == 4) {  // static bit operations: the bit number in an extension word
        if (mode_ == 0) {
            if (size_ != 0) WritesEa(mode_, reg_);
            static constexpr int kRegister[] = {10, 12, 14, 12};
            return Set(kRegister[size_], {0, 0}, 2);
        }
        return Set(size_ == 0 ? 8 : 12, Effective(mode_, reg_, false, 2), 2);
    }
    if (high_ == 7) return false;
    if (size_ == 3) return false;
    if (mode_ == 7 && reg_ == 4) {  // to CCR (byte) or SR (word)
        if ((high_ == 0 || high_ == 1 || high_ == 5) && size_ <= 1) return Set(20, {0, 2});
        return false;
    }
    const bool isLong = size_ == 2;
    const int immediate = isLong ? 4 : 2;
    const bool compare = high_ == 6;
    if (mode_ == 0) {
        if (!compare) WritesEa(mode_, reg_);
        int base = isLong ? 16 : 8;
        if (isLong && (high_ == 1 || compare)) base = 14;  // ANDI.L, CMPI.L
        return Set(base, {0, 0}, immediate);
    }
    if (mode_ == 1) return false;
    const int base = compare ? (isLong ? 12 : 8) : (isLong ? 20 : 12);
    return Set(base, Effective(mode_, reg_, isLong, 2), immediate);
}

bool Decoder::Move(int size) {
    const bool isLong = size == 4;
    const int destMode = (op_ >> 6) & 7;
    if (destMode == 1 && size == 1) return false;
    const Ea source = Effective(mode_, reg_, isLong, isLong ? 4 : 2);
    if (mode_ == 1 && size == 1) return false;
    const int dest = MoveDestination(destMode, high_, isLong);
    if (dest == kInvalid) return false;
    const int destExtension = destMode >= 5 ? (destMode == 7 && high_ == 1 ? 4 : 2) : 0;
    if (destMode == 0) Writes(high_);
    return Set(4 + dest, source, destExtension);
}

bool Decoder::Line4() {
    if (op_ & 0x100) {
        if (size_ == 3) {  // LEA
            const int i = ControlIndex(mode_, reg_);
            return i >= 0 && Set(kLea[i], Effective(mode_, reg_, false, 2), 0) &&
                   (t_.cycles = static_cast<uint16_t>(kLea[i]), true);
        }
        if (size_ == 2) return mode_ != 1 && Set(10, Effective(mode_, reg_, false, 2));  // CHK.W
        return false;
    }
    if ((op_ & 0xFF00) == 0x4E00 || (op_ & 0xFB80) == 0x4880 || (op_ & 0xFFC0) == 0x4840)
        return Line4Special();
    return Line4Single();
}

// NEGX, CLR, NEG, NOT, NBCD, TST, TAS and the moves to and from SR and CCR.
bool Decoder::Line4Single() {
    const int kind = high_;  // 0 NEGX, 1 CLR, 2 NEG, 3 NOT, 4 NBCD, 5 TST/TAS
    if (op_ == 0x4AFC) {     // ILLEGAL
        t_.flow = Flow::Jump;
        return Set(kTrapCycles, {0, 0});
    }
    if (kind == 4) {  // NBCD (PEA, SWAP, EXT and MOVEM went to Line4Special)
        if (size_ != 0 || mode_ == 1) return false;
        WritesEa(mode_, reg_);
        return mode_ == 0 ? Set(6, {0, 0}) : Set(8, Effective(mode_, reg_, false, 2));
    }
    if (kind == 6 || kind == 7) return false;
    if (mode_ == 1) return false;
    if (size_ == 3) {
        switch (kind) {
            case 0:  // MOVE from SR
                WritesEa(mode_, reg_);
                return mode_ == 0 ? Set(6, {0, 0}) : Set(8, Effective(mode_, reg_, false, 2));
            case 2:  // MOVE to CCR
            case 3:  // MOVE to SR
                return Set(12, Effective(mode_, reg_, false, 2));
            case 5:  // TAS
                WritesEa(mode_, reg_);
                return mode_ == 0 ? Set(4, {0, 0}) : Set(10, Effective(mode_, reg_, false, 2));
            default:
                return false;
        }
    }
    const bool isLong = size_ == 2;
    if (kind == 5) return Set(4, Effective(mode_, reg_, isLong, isLong ? 4 : 2));  // TST
    WritesEa(mode_, reg_);
    if (mode_ == 0) return Set(isLong ? 6 : 4, {0, 0});
    return Set(isLong ? 12 : 8, Effective(mode_, reg_, isLong, 2));
}

// SWAP, PEA, EXT, MOVEM and the $4E00 group (TRAP, LINK, UNLK, RTS, JMP, JSR, ...).
bool Decoder::Line4Special() {
    if ((op_ & 0xFFC0) == 0x4840) {  // SWAP or PEA
        if (mode_ == 0) return Writes(reg_), Set(4, {0, 0});
        const int i = ControlIndex(mode_, reg_);
        if (i < 0) return false;
        return Set(0, Effective(mode_, reg_, false, 2)) && (t_.cycles = kPea[i], true);
    }
    if ((op_ & 0xFB80) == 0x4880) {  // EXT or MOVEM
        const bool toRegisters = op_ & 0x400;
        const bool isLong = op_ & 0x40;
        if (mode_ == 0) return toRegisters ? false : (Writes(reg_), Set(4, {0, 0}));
        const uint16_t mask = Word(2);
        int index = ControlIndex(mode_, reg_);
        if (toRegisters && mode_ == 3) index = 0;
        if (!toRegisters && mode_ == 4) index = 0;
        if (index < 0) return false;
        const int base = toRegisters ? kMovemToRegisters[index] : kMovemToMemory[index];
        if (base < 0) return false;
        if (toRegisters) t_.writes = static_cast<uint8_t>(mask & 0xFF);
        const int count = std::popcount(mask);
        const Ea ea = mode_ == 3 || mode_ == 4 ? Ea{0, 0} : Effective(mode_, reg_, false, 2);
        return Set(0, ea, 2) &&
               (t_.cycles = static_cast<uint16_t>(base + count * (isLong ? 8 : 4)), true);
    }
    if ((op_ & 0xFFF0) == 0x4E40) return t_.flow = Flow::Jump, Set(kTrapCycles, {0, 0});
    if ((op_ & 0xFFF8) == 0x4E50) return Set(16, {0, 2});  // LINK
    if ((op_ & 0xFFF8) == 0x4E58) return Set(12, {0, 0});  // UNLK
    if ((op_ & 0xFFF0) == 0x4E60) return Set(4, {0, 0});   // MOVE USP
    switch (op_) {
        case 0x4E70:  // RESET
            return Set(132, {0, 0});
        case 0x4E71:  // NOP
            return Set(4, {0, 0});
        case 0x4E72:  // STOP
            return t_.flow = Flow::Jump, Set(4, {0, 2});
        case 0x4E73:  // RTE
        case 0x4E77:  // RTR
            return t_.flow = Flow::Jump, Set(20, {0, 0});
        case 0x4E75:  // RTS
            return t_.flow = Flow::Jump, Set(16, {0, 0});
        case 0x4E76:  // TRAPV (not taken)
            return Set(4, {0, 0});
        default:
            break;
    }
    if ((op_ & 0xFF80) == 0x4E80) {  // JSR, JMP
        const int i = ControlIndex(mode_, reg_);
        if (i < 0) return false;
        t_.flow = Flow::Jump;
        return Set(0, Effective(mode_, reg_, false, 2)) &&
               (t_.cycles = static_cast<uint16_t>(op_ & 0x40 ? kJmp[i] : kJsr[i]), true);
    }
    return false;
}

// ADDQ, SUBQ, Scc, DBcc.
bool Decoder::Line5() {
    if (size_ == 3) {
        if (mode_ == 1) {  // DBcc
            t_.flow = Flow::DecrementLoop;
            t_.taken = 10;
            t_.target = 2 + static_cast<int16_t>(Word(2));
            t_.loopRegister = static_cast<uint8_t>(reg_);
            t_.conditionalLoop = ((op_ >> 8) & 0xF) != 1;
            Writes(reg_);
            return Set(14, {0, 2});
        }
        WritesEa(mode_, reg_);
        if (mode_ == 0) return Set(((op_ >> 8) & 0xF) == 1 ? 4 : 6, {0, 0});  // SF 4, else 6
        return Set(8, Effective(mode_, reg_, false, 2));
    }
    const bool isLong = size_ == 2;
    if (mode_ == 0) return Writes(reg_), Set(isLong ? 8 : 4, {0, 0});
    if (mode_ == 1) return size_ != 0 && Set(8, {0, 0});
    return Set(isLong ? 12 : 8, Effective(mode_, reg_, isLong, 2));
}

// BRA, BSR, Bcc.
bool Decoder::Line6() {
    const int condition = (op_ >> 8) & 0xF;
    const auto displacement = static_cast<int8_t>(op_ & 0xFF);
    if (static_cast<uint8_t>(displacement) == 0xFF) return false;  // 32-bit: 68020 on
    const bool wordDisplacement = displacement == 0;
    t_.target = 2 + (wordDisplacement ? static_cast<int16_t>(Word(2)) : displacement);
    const Ea ext{0, wordDisplacement ? 2 : 0};
    if (condition <= 1) {
        t_.flow = Flow::Jump;
        return Set(condition == 0 ? 10 : 18, ext);
    }
    t_.flow = Flow::Branch;
    t_.taken = 10;
    return Set(wordDisplacement ? 12 : 8, ext);
}

// Lines 8, 9 and D: OR, DIVU, DIVS, SBCD; SUB, SUBA, SUBX; ADD, ADDA, ADDX.
bool Decoder::Arithmetic(int line) {
    const int opmode = (op_ >> 6) & 7;
    if (line == 0x8 && (opmode == 3 || opmode == 7)) {  // DIVU, DIVS: the manual's maximum
        if (mode_ == 1) return false;
        Writes(high_);
        return Set(opmode == 3 ? 140 : 158, Effective(mode_, reg_, false, 2));
    }
    if (opmode == 3 || opmode == 7) {  // SUBA, ADDA
        if (line == 0x8) return false;
        const bool isLong = opmode == 7;
        const Ea ea = Effective(mode_, reg_, isLong, isLong ? 4 : 2);
        const bool registerOrImmediate = mode_ <= 1 || (mode_ == 7 && reg_ == 4);
        return Set(isLong ? (registerOrImmediate ? 8 : 6) : 8, ea);
    }
    const bool isLong = (opmode & 3) == 2;
    if (opmode >= 4 && mode_ <= 1) {  // SBCD, SUBX, ADDX
        if (line == 0x8 && opmode != 4) return false;
        if (mode_ == 0) Writes(high_);
        if (line == 0x8) return Set(mode_ == 0 ? 6 : 18, {0, 0});
        return Set(mode_ == 0 ? (isLong ? 8 : 4) : (isLong ? 30 : 18), {0, 0});
    }
    if (opmode < 4) {  // <ea>,Dn
        if (line == 0x8 && mode_ == 1) return false;
        if (mode_ == 1 && opmode == 0) return false;
        Writes(high_);
        const bool registerOrImmediate = mode_ <= 1 || (mode_ == 7 && reg_ == 4);
        const int base = isLong ? (registerOrImmediate ? 8 : 6) : 4;
        return Set(base, Effective(mode_, reg_, isLong, isLong ? 4 : 2));
    }
    return Set(isLong ? 12 : 8, Effective(mode_, reg_, isLong, 2));  // Dn,<ea>
}

// CMP, CMPA, CMPM, EOR.
bool Decoder::LineB() {
    const int opmode = (op_ >> 6) & 7;
    if (opmode == 3 || opmode == 7)
        return Set(6, Effective(mode_, reg_, opmode == 7, opmode == 7 ? 4 : 2));
    const bool isLong = (opmode & 3) == 2;
    if (opmode < 4) {
        if (mode_ == 1 && opmode == 0) return false;
        return Set(isLong ? 6 : 4, Effective(mode_, reg_, isLong, isLong ? 4 : 2));
    }
    if (mode_ == 1) return Set(isLong ? 20 : 12, {0, 0});  // CMPM
    if (mode_ == 0) return Writes(reg_), Set(isLong ? 8 : 4, {0, 0});
    return Set(isLong ? 12 : 8, Effective(mode_, reg_, isLong, 2));
}

// AND, MULU, MULS, ABCD, EXG.
bool Decoder::LineC() {
    const int opmode = (op_ >> 6) & 7;
    if (opmode == 3 || opmode == 7) {
        if (mode_ == 1) return false;
        Writes(high_);
        t_.dynamic = opmode == 3 ? Dynamic::MultiplyUnsigned : Dynamic::MultiplySigned;
        t_.dynamicRegister = mode_ == 0 ? static_cast<uint8_t>(reg_) : 0xFF;
        if (!Set(38, Effective(mode_, reg_, false, 2))) return false;
        if (mode_ == 7 && reg_ == 4) {  // an immediate source is known now
            t_.cycles = static_cast<uint16_t>(t_.cycles + DynamicCycles(t_.dynamic, Word(2)));
            t_.dynamic = Dynamic::None;
        }
        return true;
    }
    if (opmode == 4 && mode_ <= 1) {  // ABCD
        if (mode_ == 0) Writes(high_);
        return Set(mode_ == 0 ? 6 : 18, {0, 0});
    }
    if ((opmode == 5 && mode_ <= 1) || (opmode == 6 && mode_ == 1)) {  // EXG
        if (opmode == 5 && mode_ == 0) Writes(high_), Writes(reg_);
        if (opmode == 6) Writes(high_);
        return Set(6, {0, 0});
    }
    const bool isLong = (opmode & 3) == 2;
    if (mode_ == 1) return false;
    if (opmode < 4) {
        Writes(high_);
        const bool registerOrImmediate = mode_ == 0 || (mode_ == 7 && reg_ == 4);
        const int base = isLong ? (registerOrImmediate ? 8 : 6) : 4;
        return Set(base, Effective(mode_, reg_, isLong, isLong ? 4 : 2));
    }
    if (mode_ == 0) return false;
    return Set(isLong ? 12 : 8, Effective(mode_, reg_, isLong, 2));
}

// Shifts and rotates.
bool Decoder::LineE() {
    if (size_ == 3) {  // memory, by one bit
        if (op_ & 0x800) return false;
        if (mode_ <= 1) return false;
        return Set(8, Effective(mode_, reg_, false, 2));
    }
    Writes(reg_);
    const int base = size_ == 2 ? 8 : 6;
    if (op_ & 0x20) {  // count in a data register
        t_.dynamic = Dynamic::Shift;
        t_.dynamicRegister = static_cast<uint8_t>(high_);
        return Set(base, {0, 0});
    }
    const int count = high_ == 0 ? 8 : high_;
    return Set(base + 2 * count, {0, 0});
}

}  // namespace

InstructionTime TimeInstruction(const uint8_t* code, size_t available) {
    return Decoder(code, available).Run();
}

uint32_t DynamicCycles(Dynamic kind, uint32_t value) {
    switch (kind) {
        case Dynamic::Shift:
            return 2 * (value & 63);
        case Dynamic::MultiplyUnsigned:
            return 2 * static_cast<uint32_t>(std::popcount(value & 0xFFFF));
        case Dynamic::MultiplySigned: {
            const uint32_t bits = (value & 0xFFFF) << 1;  // a 0 below the lowest bit
            return 2 * static_cast<uint32_t>(std::popcount((bits ^ (bits >> 1)) & 0xFFFF));
        }
        default:
            return 0;
    }
}

}  // namespace qor::sim
