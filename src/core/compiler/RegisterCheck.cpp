// The register check of generated assembly: a data-flow walk over the instructions, once to learn
// what each routine of the text changes, once to find registers read after a call changed them.
#include "core/compiler/RegisterCheck.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <optional>

namespace qor::compiler {

namespace {

using Regs = uint16_t;  // bit 0..7: d0..d7, bit 8..15: a0..a7
// Index of a7 in the Regs layout, 8 for the address bank plus 7; DirectRegister also maps "sp" to
// it.
constexpr int A7 = 15;

// Mask of register index r in the Regs layout; for example Bit(9) is 0x200, register a1, and
// Bit(14) is a6.
constexpr Regs Bit(int r) { return static_cast<Regs>(1u << r); }
// Both passes add these to the changed registers at every ROM_CALL; the check then takes back d0
// or a0 where the routine is listed below as returning there.
constexpr Regs kRomClobbers = 0x7 | Bit(8) | Bit(9) | Bit(12);  // d0-d2, a0, a1, a4
// Both passes also use this for a bsr or jsr whose target has no summary, that is, a target not
// defined as a routine in the text.
constexpr Regs kLibraryClobbers = 0x7 | Bit(8) | Bit(9);        // d0-d2, a0, a1
// ROM routines whose result is a value in d0; any other leaves d0 changed.
const std::set<std::string> kValueResults = {
    "sprintf",    "ngetchx",     "strlen",          "GetPix",         "SymFind",
    "FontSetSys", "OSFreeTimer", "OSRegisterTimer", "OSTimerExpired", "HeapLock",
    "kbhit",      "OSdequeue",   "_rowread",        "random"};
// ROM routines whose result is a pointer in a0.
const std::set<std::string> kPointerResults = {
    "HeapAllocPtr", "HeapDeref", "DerefSym", "memcpy", "strcpy", "HeapAllocPtrThrow", "memset"};

// Index 0..7 gives "d0".."d7" and 8..15 gives "a0".."a7" through r % 8; for example 12 gives "a4".
std::string RegName(int r) { return std::string(1, r < 8 ? 'd' : 'a') + std::to_string(r % 8); }

// Strips spaces and tabs from both ends, and a carriage return from the end only.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The dot counts as an identifier character so that a size suffix such as "d1.w" stays in one
// token, which RegistersIn then cuts at the dot.
bool IsIdent(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

// The register an operand names directly ("d1", "a7", "sp"), or -1.
int DirectRegister(std::string_view op) {
    // Only an exact two-character name or "sp" counts; "d1.w", "(a0)" or "a8" give -1, so callers
    // treat them as memory operands.
    if (op == "sp") return A7;
    if (op.size() == 2 && (op[0] == 'd' || op[0] == 'a') && op[1] >= '0' && op[1] <= '7')
        return (op[0] == 'a' ? 8 : 0) + (op[1] - '0');
    return -1;
}

// Every register named inside an operand ("12(a7)", "0(a0,d1.w)", "d3-d7/a2-a6").
Regs RegistersIn(std::string_view op) {
    Regs regs = 0;
    // Walks the operand token by token; for "0(a0,d1.w)" the tokens are "0", "a0" and "d1.w",
    // which set bits 8 and 1, while numbers and labels match no register.
    for (std::size_t i = 0; i < op.size();) {
        if (!IsIdent(op[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < op.size() && IsIdent(op[end])) ++end;
        std::string_view token = op.substr(i, end - i);
        if (const auto dot = token.find('.'); dot != std::string_view::npos)
            token = token.substr(0, dot);
        const int r = DirectRegister(token);
        if (r >= 0) regs |= Bit(r);
        // A range of a register list: d3-d7.
        if (r >= 0 && end + 2 < op.size() + 0 && op[end] == '-') {
            const int last = DirectRegister(op.substr(end + 1, 2));
            for (int k = r; last >= 0 && k <= last; ++k) regs |= Bit(k);
        }
        i = end;
    }
    return regs;
}

// Splits at commas outside parentheses, so "0(a0,d1.w),d2" gives "0(a0,d1.w)" and "d2"; each piece
// is trimmed, and empty text gives no operands.
std::vector<std::string_view> SplitOperands(std::string_view ops) {
    std::vector<std::string_view> out;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < ops.size(); ++i) {
        if (ops[i] == '(')
            ++depth;
        else if (ops[i] == ')')
            --depth;
        else if (ops[i] == ',' && depth == 0) {
            out.push_back(Trim(ops.substr(start, i - start)));
            start = i + 1;
        }
    }
    if (!ops.empty()) out.push_back(Trim(ops.substr(start)));
    return out;
}

// Successors follows these: Next, Call and RomCall go on to the next instruction, Jump only to its
// target, Branch to both, and Return and Stop end the path.
enum class Flow { Next, Jump, Branch, Call, RomCall, Return, Stop };

// One parsed line of assembly with the register and stack effects both passes need; storeOffset
// stays -1 when nothing is stored into d(a7).
struct Instruction {
    int line = 0;
    std::string text;
    std::string base;  // mnemonic without size
    char size = 'w';
    std::string target;  // label of a jump, branch or call; routine of a ROM call
    Flow flow = Flow::Next;
    Regs reads = 0;
    Regs writes = 0;
    int pushBytes = 0;         // bytes pushed on a7 (negative: popped)
    Regs pushed = 0;           // registers pushed (move Rn,-(a7) or movem), in register order
    Regs popped = 0;           // registers popped
    bool resetsStack = false;  // a7 loaded from a label: the program ends from any depth
    bool losesStack = false;   // a7 written otherwise
    int storeOffset = -1;      // a store into d(a7)
    bool link = false, unlink = false;
};

// Only the Bcc mnemonics; bra is a Jump, and dbf and dbra are handled separately in Parse.
bool IsConditional(const std::string& m) {
    static const std::set<std::string> cc = {"bhi", "bls", "bcc", "bcs", "bne", "beq",
                                             "bvc", "bvs", "bpl", "bmi", "bge", "blt",
                                             "bgt", "ble", "bhs", "blo"};
    return cc.count(m) != 0;
}

// Reads and writes of the operands of one instruction.
void Classify(Instruction& in, const std::vector<std::string_view>& ops) {
    // The last operand is the destination: readOnly mnemonics only read it, writeOnly ones only
    // write it, and any other mnemonic both reads and writes a register destination.
    static const std::set<std::string> readOnly = {"cmp",  "cmpa", "cmpi", "tst",
                                                   "btst", "pea",  "cmpm"};
    static const std::set<std::string> writeOnly = {"move", "movea", "moveq", "lea",
                                                    "clr",  "seq",   "sne"};
    // Registers inside a memory operand are read as addresses; a bare register operand is handled
    // below by its role instead.
    auto memoryRegs = [](std::string_view op) {
        return DirectRegister(op) >= 0 ? Regs(0) : RegistersIn(op);
    };
    // Five characters is the shortest predecrement or postincrement form, "-(a0)" or "(a0)+", and
    // its address register changes.
    auto autoWrites = [](std::string_view op) -> Regs {
        if (op.size() >= 5 && (op.front() == '-' || op.back() == '+')) return RegistersIn(op);
        return 0;
    };
    for (const auto& op : ops) {
        in.reads |= memoryRegs(op);
        in.writes |= autoWrites(op);
    }
    if (ops.empty()) return;
    const std::string_view dst = ops.back();
    const int dreg = DirectRegister(dst);
    const bool twoOps = ops.size() >= 2;
    // With two operands a bare source register is read; for example "move.l d1,d2" reads d1 and
    // writes only d2, while "add.w d1,d0" reads d1 and d0 and writes d0.
    if (twoOps && DirectRegister(ops[0]) >= 0) in.reads |= Bit(DirectRegister(ops[0]));
    if (readOnly.count(in.base)) {
        if (dreg >= 0) in.reads |= Bit(dreg);
    } else if (writeOnly.count(in.base) || (!twoOps && in.base == "clr")) {
        if (dreg >= 0) in.writes |= Bit(dreg);
    } else if (dreg >= 0) {
        in.reads |= Bit(dreg);
        in.writes |= Bit(dreg);
    }
    // exg changes both registers; the read of the first one was already recorded above.
    if (in.base == "exg" && twoOps && DirectRegister(ops[0]) >= 0)
        in.writes |= Bit(DirectRegister(ops[0]));
}

// Stack effects used by the routine summaries.
void StackEffects(Instruction& in, const std::vector<std::string_view>& ops) {
    // Any size but long counts two bytes, which matches a byte push onto a7 moving it by two on
    // the 68000.
    const int unit = in.size == 'l' ? 4 : 2;
    auto isPush = [](std::string_view op) { return op == "-(a7)" || op == "-(sp)"; };
    auto isPop = [](std::string_view op) { return op == "(a7)+" || op == "(sp)+"; };
    // movem counts four bytes per register; for example "movem.l d3-d7/a2-a6,-(a7)" pushes ten
    // registers, 40 bytes, and the same list popped from "(a7)+" gives -40.
    if (in.base == "movem" && ops.size() == 2) {
        if (isPush(ops[1])) {
            in.pushed = RegistersIn(ops[0]);
            in.pushBytes = 4 * __builtin_popcount(in.pushed);
        } else if (isPop(ops[0])) {
            in.popped = RegistersIn(ops[1]);
            in.pushBytes = -4 * __builtin_popcount(in.popped);
        }
        return;
    }
    // pea pushes a four-byte address that holds no register, so pushed stays 0.
    if (in.base == "pea") {
        in.pushBytes = 4;
        return;
    }
    // link and unlk only set flags; RoutineChanges models their frame from these instead of from
    // pushBytes.
    if (in.base == "link") {
        in.link = true;
        return;
    }
    if (in.base == "unlk") {
        in.unlink = true;
        return;
    }
    if (ops.size() != 2) return;
    const std::string_view src = ops[0];
    const std::string_view dst = ops[1];
    // A single move to -(a7) is one slot of unit bytes, tied to a register only when the source is
    // a bare register.
    if (in.base == "move" && isPush(dst)) {
        in.pushBytes = unit;
        const int r = DirectRegister(src);
        if (r >= 0) in.pushed = Bit(r);
        return;
    }
    if (in.base == "move" && isPop(src)) {
        in.pushBytes = -unit;
        const int r = DirectRegister(dst);
        if (r >= 0) in.popped = Bit(r);
        return;
    }
    // With a7 as a direct destination: "addq.l #8,a7" gives -8, "subq.l #4,a7" gives 4, "lea
    // 12(a7),a7" gives -12, a move from a bare label sets resetsStack, and any other form sets
    // losesStack.
    if (DirectRegister(dst) == A7) {
        const bool imm = !src.empty() && src[0] == '#';
        const long n = imm ? std::strtol(std::string(src.substr(1)).c_str(), nullptr, 10) : 0;
        if ((in.base == "add" || in.base == "addq" || in.base == "adda") && imm)
            in.pushBytes = -static_cast<int>(n);
        else if ((in.base == "sub" || in.base == "subq" || in.base == "suba") && imm)
            in.pushBytes = static_cast<int>(n);
        else if (in.base == "lea" && src.size() > 4 && src.substr(src.size() - 4) == "(a7)")
            in.pushBytes = -static_cast<int>(std::strtol(std::string(src).c_str(), nullptr, 10));
        else if (in.base == "move" && DirectRegister(src) < 0 &&
                 src.find('(') == std::string_view::npos && src[0] != '#')
            in.resetsStack = true;
        else
            in.losesStack = true;
        return;
    }
    // A store into d(a7) records d, for example 6 for "6(a7)" and 0 for "(a7)"; the dst[0] test
    // keeps "-(a7)", a push handled above, out.
    if (dst.size() > 4 && dst.substr(dst.size() - 4) == "(a7)" && dst[0] != '-')
        in.storeOffset = static_cast<int>(std::strtol(std::string(dst).c_str(), nullptr, 10));
    else if (dst == "(a7)")
        in.storeOffset = 0;
}

// Returns nothing for a line that does not start with a blank or is empty once a ';' comment is
// cut; the comment is kept whenever the line holds a double quote, so a ';' inside a string stays.
std::optional<Instruction> Parse(std::string_view raw, int line) {
    std::string_view s = raw;
    if (const auto semi = s.find(';');
        semi != std::string_view::npos && s.find('"') == std::string_view::npos)
        s = s.substr(0, semi);
    if (s.empty() || !(s[0] == '\t' || s[0] == ' ')) return std::nullopt;
    s = Trim(s);
    if (s.empty()) return std::nullopt;
    Instruction in;
    in.line = line;
    in.text = std::string(s);
    std::size_t m = 0;
    while (m < s.size() && s[m] != ' ' && s[m] != '\t') ++m;
    std::string mnemonic(s.substr(0, m));
    const std::string_view operands = Trim(s.substr(m));
    // "move.l" gives size 'l' and base "move"; "move." keeps the default 'w'.
    if (const auto dot = mnemonic.find('.'); dot != std::string::npos) {
        in.size = dot + 1 < mnemonic.size() ? mnemonic[dot + 1] : 'w';
        mnemonic.resize(dot);
    }
    in.base = mnemonic;
    const auto ops = SplitOperands(operands);
    // Data and directive lines end the flow, so neither walk runs through them as code.
    static const std::set<std::string> directives = {"dc", "ds", "even", "include", "xdef", "END"};
    if (directives.count(in.base)) {
        in.flow = Flow::Stop;
        return in;
    }
    if (in.base == "rts" || in.base == "rte") {
        in.flow = Flow::Return;
        return in;
    }
    if (in.base == "ROM_CALL") {
        in.flow = Flow::RomCall;
        in.target = std::string(operands);
        // A ROM call reads only a7 here; its register arguments are not recorded as reads.
        in.reads = Bit(A7);
        return in;
    }
    if (in.base == "bsr" || in.base == "jsr") {
        in.flow = Flow::Call;
        // The whole operand text is the target, so "jsr (a0)" matches no label and takes
        // kLibraryClobbers in both passes.
        in.target = std::string(operands);
        return in;
    }
    if (in.base == "bra" || in.base == "jmp") {
        in.flow = Flow::Jump;
        in.target = std::string(operands);
        return in;
    }
    if (IsConditional(in.base)) {
        in.flow = Flow::Branch;
        in.target = std::string(operands);
        return in;
    }
    // The counter register is read and written; the branch goes to the label in the second operand
    // or falls through.
    if ((in.base == "dbf" || in.base == "dbra") && ops.size() == 2) {
        in.flow = Flow::Branch;
        in.target = std::string(ops[1]);
        in.reads = in.writes = RegistersIn(ops[0]);
        return in;
    }
    if (in.base == "movem" && ops.size() == 2) {
        // A register list: registers, ranges and "/" only.
        const bool store = ops[0].find('(') == std::string_view::npos;
        if (store) {
            in.reads = RegistersIn(ops[0]) | RegistersIn(ops[1]);
            in.writes = ops[1].front() == '-' ? RegistersIn(ops[1]) : Regs(0);
        } else {
            in.reads = RegistersIn(ops[0]);
            in.writes =
                RegistersIn(ops[1]) | (ops[0].back() == '+' ? RegistersIn(ops[0]) : Regs(0));
        }
        StackEffects(in, ops);
        return in;
    }
    if (in.base == "link" && !ops.empty()) {
        // For "link a6,#-8" both sets become a6 and a7; the immediate names no register.
        in.reads = in.writes = RegistersIn(ops[0]) | Bit(A7);
    } else if (in.base == "unlk" && !ops.empty()) {
        in.reads = RegistersIn(ops[0]);
        in.writes = RegistersIn(ops[0]) | Bit(A7);
        in.popped = in.reads;  // restored from the frame link
    } else {
        Classify(in, ops);
    }
    StackEffects(in, ops);
    return in;
}

// labels maps each label to the index of the next instruction, so a label at the very end maps to
// code.size().
struct Program {
    std::vector<Instruction> code;
    std::map<std::string, std::size_t> labels;  // label -> index of the next instruction
    std::set<std::string> routines;             // call targets defined in the text, and _main
};

// Splits the text at newlines, counting lines from 1; a line starting with anything but a blank or
// ';' is a label when it ends in ':' and otherwise becomes a Stop entry, which includes a label
// with code after it on the same line.
Program Read(std::string_view text) {
    Program p;
    int line = 0;
    std::vector<std::string> pending;
    // The <= bound lets a last line without a newline through; the break at its end stops the
    // loop.
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(start, end - start);
        ++line;
        start = end + 1;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        if (!raw.empty() && raw[0] != '\t' && raw[0] != ' ' && raw[0] != ';') {
            const std::string_view label = Trim(raw);
            if (!label.empty() && label.back() == ':') {
                p.labels[std::string(label.substr(0, label.size() - 1))] = p.code.size();
                continue;
            }
            Instruction data;  // a data line: flow stops here
            data.line = line;
            data.flow = Flow::Stop;
            p.code.push_back(data);
            continue;
        }
        if (auto in = Parse(raw, line)) p.code.push_back(std::move(*in));
        if (end == text.size()) break;
    }
    // Only bsr and jsr targets defined as labels become routines; ROM calls and jumps do not.
    for (const Instruction& in : p.code)
        if (in.flow == Flow::Call && p.labels.count(in.target)) p.routines.insert(in.target);
    if (p.labels.count("_main")) p.routines.insert("_main");
    return p;
}

// Successor indices of instruction i.
std::vector<std::size_t> Successors(const Program& p, std::size_t i) {
    const Instruction& in = p.code[i];
    std::vector<std::size_t> next;
    auto target = [&] {
        const auto it = p.labels.find(in.target);
        if (it != p.labels.end()) next.push_back(it->second);
    };
    switch (in.flow) {
        case Flow::Return:
        case Flow::Stop:
            break;
        case Flow::Jump:
            target();
            break;
        case Flow::Branch:
            target();
            next.push_back(i + 1);
            break;
        default:
            next.push_back(i + 1);
    }
    if (in.resetsStack) next.clear();
    return next;
}

// ---- What a routine changes ----

struct Slot {
    int size;
    int reg;  // the register whose entry value the slot holds, or -1
};

// changed holds registers whose value may differ from routine entry; slots runs from the deepest
// entry to the top of stack at the back; lost means the layout is no longer known.
struct StackState {
    Regs changed = 0;
    std::vector<Slot> slots;
    std::vector<std::size_t> links;  // slot counts at each link
    bool lost = false;
    // Tells when the state stored at an instruction stops changing, so the walk stops requeueing
    // it.
    bool operator==(const StackState& o) const {
        if (changed != o.changed || lost != o.lost || slots.size() != o.slots.size()) return false;
        for (std::size_t k = 0; k < slots.size(); ++k)
            if (slots[k].size != o.slots[k].size || slots[k].reg != o.slots[k].reg) return false;
        return links == o.links;
    }
};

// changed is the union, a different depth or link list makes the layout lost, and a slot keeps its
// register only where both paths agree.
StackState Merge(const StackState& a, const StackState& b) {
    StackState m = a;
    m.changed |= b.changed;
    m.lost = a.lost || b.lost;
    if (a.slots.size() != b.slots.size() || a.links != b.links) {
        m.lost = true;
        return m;
    }
    for (std::size_t k = 0; k < m.slots.size(); ++k)
        if (a.slots[k].size != b.slots[k].size || a.slots[k].reg != b.slots[k].reg)
            m.slots[k].reg = -1;
    return m;
}

// Drops slots from the top until bytes are used up; the k-th slot popped goes to the k-th lowest
// register in into. A register leaves changed only when its slot is a whole long holding its own
// entry value, so "move.l d3,-(a7)" then "move.l (a7)+,d3" restores d3. Underflow or a lost layout
// marks every register in into as changed.
void Pop(StackState& s, int bytes, Regs into) {
    // Registers popped in register order from the lowest address (movem), or one register.
    int reg = 0;
    while (bytes > 0) {
        if (s.slots.empty() || s.lost) {
            s.lost = true;
            s.changed |= into;
            return;
        }
        const Slot slot = s.slots.back();
        s.slots.pop_back();
        bytes -= slot.size;
        // With no registers, as for "addq.l #8,a7", slots are only dropped; a slot larger than the
        // bytes left is dropped whole.
        if (into == 0) continue;
        while (reg < 16 && !(into & Bit(reg))) ++reg;
        if (reg >= 16) continue;
        if (slot.reg == reg && slot.size == 4)
            s.changed &= static_cast<Regs>(~Bit(reg));
        else
            s.changed |= Bit(reg);
        ++reg;
    }
}

// A changed register's slot gets -1 either way, so popping it back leaves the register changed;
// "movem.l d3/a2,-(a7)" leaves d3's slot on top, which "movem.l (a7)+,d3/a2" pops into d3 first.
void Push(StackState& s, int bytes, Regs regs, bool list) {
    if (!list) {
        // One value: it keeps a register's entry value only as a whole long.
        int reg = -1;
        for (int r = 0; r < 16; ++r)
            if ((regs & Bit(r)) && bytes == 4 && !(s.changed & Bit(r))) reg = r;
        if (bytes > 0) s.slots.push_back({bytes, reg});
        return;
    }
    // movem stores the highest register at the highest address first.
    for (int r = 15; r >= 0; --r)
        if (regs & Bit(r)) s.slots.push_back({4, (s.changed & Bit(r)) ? -1 : r});
}

// Offsets count from the top of stack: with d3 pushed and then d4, offsets 0..3 hit d4's slot and
// 4..7 hit d3's, whose entry value is then gone, so popping it back leaves d3 changed. An offset
// past every slot changes nothing.
void StoreInto(StackState& s, int offset) {
    int at = 0;
    for (std::size_t k = s.slots.size(); k > 0; --k) {
        Slot& slot = s.slots[k - 1];
        if (offset >= at && offset < at + slot.size) {
            slot.reg = -1;
            return;
        }
        at += slot.size;
    }
}

// Walks the routine from entry with one stack state per instruction index, carrying merged states
// forward until none changes; the result is the union of changed at every Return. After 200000
// steps the walk stops and returns what it has gathered.
Regs RoutineChanges(const Program& p, std::size_t entry,
                    const std::map<std::string, Regs>& summaries) {
    std::map<std::size_t, StackState> states;
    std::deque<std::size_t> work;
    states[entry] = StackState{};
    work.push_back(entry);
    Regs result = 0;
    int steps = 0;
    while (!work.empty() && ++steps < 200000) {
        const std::size_t i = work.front();
        work.pop_front();
        if (i >= p.code.size()) continue;
        StackState s = states[i];
        const Instruction& in = p.code[i];
        // Registers restored by pops before rts are already out of changed here.
        if (in.flow == Flow::Return) {
            result |= s.changed;
            continue;
        }
        if (in.flow == Flow::Call) {
            const auto it = summaries.find(in.target);
            // A call adds the callee's summary, or kLibraryClobbers for a target without one.
            s.changed |= it != summaries.end() ? it->second : kLibraryClobbers;
        } else if (in.flow == Flow::RomCall) {
            s.changed |= kRomClobbers;
        }
        if (in.link) {
            // link records the slot count, pushes the frame register's entry value and marks it
            // changed, since it now holds the frame address.
            s.links.push_back(s.slots.size());
            Push(s, 4, in.reads & ~Bit(A7), false);
            s.changed |= in.reads & ~Bit(A7);
        } else if (in.unlink) {
            if (!s.links.empty() && !s.lost) {
                // Cutting to the link count plus one drops the locals and keeps the frame
                // register's slot on top; a link at depth 2 puts its slot at index 2, and unlk
                // resizes to 3 and pops it back.
                s.slots.resize(s.links.back() + 1);
                s.links.pop_back();
                Pop(s, 4, in.popped);
            } else {
                s.lost = true;
                s.changed |= in.popped;
            }
        } else if (in.pushBytes > 0) {
            Push(s, in.pushBytes, in.pushed, in.base == "movem");
        } else if (in.pushBytes < 0) {
            Pop(s, -in.pushBytes, in.popped);
        }
        if (in.losesStack) s.lost = true;
        if (in.storeOffset >= 0) StoreInto(s, in.storeOffset);
        // Popped registers were settled by Pop, so their writes are left out; a7 never counts as
        // changed.
        s.changed |= in.writes & ~in.popped & ~Bit(A7);
        for (const std::size_t n : Successors(p, i)) {
            const auto found = states.find(n);
            // A first visit stores the state as is; a later one requeues only when merging changed
            // the stored state.
            const StackState merged = found == states.end() ? s : Merge(found->second, s);
            if (found == states.end() || !(merged == found->second)) {
                states[n] = merged;
                work.push_back(n);
            }
        }
    }
    return result;
}

// Starts every routine at 0 and recomputes each with the current summaries, OR-ing in the old
// value so summaries only grow, until a round changes nothing or 50 rounds pass. A call to the
// routine itself sees its summary from before the current recompute.
std::map<std::string, Regs> Summaries(const Program& p) {
    std::map<std::string, Regs> summaries;
    for (const auto& r : p.routines) summaries[r] = 0;
    for (int round = 0; round < 50; ++round) {
        bool changed = false;
        for (const auto& r : p.routines) {
            const Regs now = RoutineChanges(p, p.labels.at(r), summaries) | summaries[r];
            if (now != summaries[r]) {
                summaries[r] = now;
                changed = true;
            }
        }
        if (!changed) break;
    }
    return summaries;
}

// ---- Registers read after a call changed them ----

// Library routines whose code is in the text: the map look-ups and the sprite routines. They
// follow the ROM routines' rule and return in d0 and a0.
bool IsLibraryRoutine(const std::string& label) {
    // rfind at position 0 only matches at the start of the label. In the check these routines take
    // kLibraryClobbers even when a summary exists, with d0 and a0 left as results.
    return label.rfind("FILE_", 0) == 0 || label.rfind("GraySprite", 0) == 0;
}

// A register saved on the stack keeps its taint there: saving a changed register is harmless,
// reading it back gives the changed value again.
struct TaintSlot {
    int size = 0;
    bool tainted = false;
    int callLine = 0;
    bool operator==(const TaintSlot&) const = default;
};

// regs holds registers changed by a call and not written since; callLine gives, for each, the line
// of that call; slots follow the stack as TaintPush and TaintPop build it.
struct Taint {
    Regs regs = 0;
    std::array<int, 16> callLine{};
    std::vector<TaintSlot> slots;
    bool lost = false;
};

// Merges b into a; true when a changed.
bool MergeTaint(Taint& a, const Taint& b) {
    bool changed = false;
    for (int r = 0; r < 16; ++r) {
        if ((b.regs & Bit(r)) && !(a.regs & Bit(r))) {
            a.regs |= Bit(r);
            a.callLine[static_cast<std::size_t>(r)] = b.callLine[static_cast<std::size_t>(r)];
            changed = true;
        }
    }
    if (!a.lost && (b.lost || a.slots.size() != b.slots.size())) {
        a.lost = true;
        a.slots.clear();
        return true;
    }
    if (a.lost) return changed;
    for (std::size_t k = 0; k < a.slots.size(); ++k) {
        if (b.slots[k].tainted && !a.slots[k].tainted) {
            a.slots[k].tainted = true;
            a.slots[k].callLine = b.slots[k].callLine;
            changed = true;
        }
    }
    return changed;
}

void TaintPush(Taint& t, const Instruction& in) {
    // A push without registers, such as pea or a subtraction from a7, adds one untainted slot of
    // its size.
    if (in.pushed == 0) {
        if (in.pushBytes > 0) t.slots.push_back({in.pushBytes, false, 0});
        return;
    }
    // One slot per register, highest first as in Push; a movem slot is four bytes, a single move
    // takes pushBytes.
    for (int r = 15; r >= 0; --r) {
        if (!(in.pushed & Bit(r))) continue;
        const bool tainted = (t.regs & Bit(r)) != 0;
        t.slots.push_back({in.base == "movem" ? 4 : in.pushBytes, tainted,
                           tainted ? t.callLine[static_cast<std::size_t>(r)] : 0});
    }
}

// Pops bytes; registers in into take the taint of their slots.
void TaintPop(Taint& t, int bytes, Regs into) {
    // Same pairing as Pop: the k-th popped slot goes to the k-th lowest register in into. An
    // untainted slot leaves the register as it is; underflow makes the state lost and leaves
    // register taint unchanged.
    int reg = 0;
    while (bytes > 0) {
        if (t.lost || t.slots.empty()) {
            t.lost = true;
            t.slots.clear();
            return;
        }
        const TaintSlot slot = t.slots.back();
        t.slots.pop_back();
        bytes -= slot.size;
        while (reg < 16 && !(into & Bit(reg))) ++reg;
        if (reg >= 16) continue;
        if (slot.tainted) {
            t.regs |= Bit(reg);
            t.callLine[static_cast<std::size_t>(reg)] = slot.callLine;
        }
        ++reg;
    }
}

// Walks one routine forward from entry with a Taint per instruction, merging states until nothing
// changes or 400000 steps pass. Reading a tainted register, or a Return while a result register is
// tainted, adds a problem keyed by line and register; a pair found again overwrites the earlier
// entry.
void CheckRoutine(const Program& p, const std::string& routine,
                  const std::map<std::string, Regs>& summaries, const FunctionResults& functions,
                  std::map<std::pair<int, int>, RegisterProblem>& out) {
    const std::size_t entry = p.labels.at(routine);
    // What the return hands to the caller is read there.
    Regs results = 0;
    // d0 carries a numeric result and a6, bit 14, a string result; both count as read at each rts.
    if (functions.numeric.count(routine)) results |= Bit(0);
    if (functions.strings.count(routine)) results |= Bit(14);
    std::map<std::size_t, Taint> states;
    std::deque<std::size_t> work{entry};
    states[entry] = Taint{};
    int steps = 0;
    while (!work.empty() && ++steps < 400000) {
        const std::size_t i = work.front();
        work.pop_front();
        if (i >= p.code.size()) continue;
        Taint t = states[i];
        const Instruction& in = p.code[i];
        // A register saved on the stack is not read for its value.
        const Regs saved = in.pushed;
        // The check uses the state before the instruction's own writes: after "ROM_CALL strlen",
        // d0 holds the result and is clean, so "add.l d1,d0" reports d1 with the call's line.
        const Regs bad =
            ((in.reads & ~saved) | (in.flow == Flow::Return ? results : Regs(0))) & t.regs;
        for (int r = 0; r < 16; ++r) {
            if (!(bad & Bit(r))) continue;
            out[{in.line, r}] = RegisterProblem{in.line, t.callLine[static_cast<std::size_t>(r)],
                                                RegName(r), in.text};
        }
        // A written register holds a new value; a popped one is cleared here first and then takes
        // back its slot's taint in TaintPop.
        t.regs &= static_cast<Regs>(~in.writes);
        if (in.pushBytes > 0)
            TaintPush(t, in);
        else if (in.pushBytes < 0)
            TaintPop(t, -in.pushBytes, in.popped);
        // After a frame or an unknown a7 the slots are dropped, so later pops give no taint back.
        if (in.losesStack || in.link || in.unlink) {
            t.lost = true;
            t.slots.clear();
        }
        Regs clobbers = 0;
        Regs callResults = 0;
        if (in.flow == Flow::RomCall) {
            clobbers = kRomClobbers;
            // A ROM routine's listed result register stays clean: d0 for value results, a0 for
            // pointer results.
            if (kValueResults.count(in.target)) callResults |= Bit(0);
            if (kPointerResults.count(in.target)) callResults |= Bit(8);
        } else if (in.flow == Flow::Call && IsLibraryRoutine(in.target)) {
            clobbers = kLibraryClobbers;
            callResults = Bit(0) | Bit(8);
        } else if (in.flow == Flow::Call) {
            const auto it = summaries.find(in.target);
            // A text routine changes what its summary says, minus a7; d0 always counts as its
            // result, and a6 too for a string function.
            clobbers = (it != summaries.end() ? it->second : kLibraryClobbers) & ~Bit(A7);
            callResults = Bit(0);
            if (functions.strings.count(in.target)) callResults |= Bit(14);
        }
        // The result registers hold the call's return value, so they leave both the clobbers and
        // the current taint; each clobbered register then records this line.
        clobbers &= static_cast<Regs>(~callResults);
        t.regs &= static_cast<Regs>(~callResults);
        for (int r = 0; r < 16; ++r)
            if (clobbers & Bit(r)) t.callLine[static_cast<std::size_t>(r)] = in.line;
        t.regs |= clobbers;
        for (const std::size_t n : Successors(p, i)) {
            auto found = states.find(n);
            if (found == states.end()) {
                states[n] = t;
                work.push_back(n);
            } else if (MergeTaint(found->second, t)) {
                work.push_back(n);
            }
        }
    }
}

}  // namespace

std::string RegisterProblem::Describe() const {
    return "line " + std::to_string(line) + ": " + reg + " read by \"" + text +
           "\" after the call on line " + std::to_string(callLine) + " may have changed it";
}

// "Integer" and "Long" functions return in d0 and "String" ones in a6, as CheckRoutine reads them;
// any other type is left out.
FunctionResults ResultsOf(const std::vector<std::pair<std::string, std::string>>& functions) {
    FunctionResults r;
    for (const auto& [label, type] : functions) {
        if (type == "Integer" || type == "Long")
            r.numeric.insert(label);
        else if (type == "String")
            r.strings.insert(label);
    }
    return r;
}

// Reads the text, summarizes every routine, then checks each one; problems come out ordered by
// line and then register index, one per pair, and text with no routines gives none.
std::vector<RegisterProblem> CheckRegisters(std::string_view assembly,
                                            const FunctionResults& functions) {
    const Program p = Read(assembly);
    const auto summaries = Summaries(p);
    std::map<std::pair<int, int>, RegisterProblem> found;
    for (const auto& r : p.routines) CheckRoutine(p, r, summaries, functions, found);
    std::vector<RegisterProblem> out;
    for (auto& [key, problem] : found) out.push_back(std::move(problem));
    return out;
}

}  // namespace qor::compiler
