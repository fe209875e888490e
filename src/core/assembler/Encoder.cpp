// EncodeInstruction: one instruction line of the compiler's text to 68000 machine code.
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/assembler/Assembler.h"
#include "core/assembler/EncoderTables.h"

namespace qor {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The numeric value of the text's leading number, rounded; 0 when it does not start with one.
int64_t NumberValue(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && IsBlank(t[i])) ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
    double value = 0;
    bool any = false;
    while (i < t.size() && IsDigit(t[i])) {
        value = value * 10 + (t[i++] - '0');
        any = true;
    }
    if (i < t.size() && t[i] == '.') {
        double scale = 0.1;
        for (++i; i < t.size() && IsDigit(t[i]); ++i, scale /= 10) value += (t[i] - '0') * scale;
    }
    if (!any) return 0;
    if (value > 9.0e18) value = 9.0e18;
    const auto rounded = static_cast<int64_t>(std::nearbyint(value));
    return negative ? -rounded : rounded;
}

int64_t HexValue(std::string_view t) {
    int64_t v = 0;
    for (char c : t) {
        int d = IsDigit(c)               ? c - '0'
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                                         : -1;
        if (d < 0) break;
        v = (v << 4 | d) & 0xFFFFFFFFLL;
    }
    return v;
}

// Register number of a register character: a digit, or the "p" of "sp" (a7).
int RegisterOf(char c) { return c == 'p' ? 7 : (c - '0') & 7; }

enum class Form {
    DataReg,
    AddrReg,
    Indirect,
    PreDec,
    PostInc,
    Disp,
    PcRel,
    Imm,
    ImmLabel,
    AbsLabel,
    AbsConst
};

struct Operand {
    Form form = Form::AbsLabel;
    int reg = 0;
    int64_t value = 0;
    std::string_view label;
    int Mode() const {
        switch (form) {
            case Form::DataReg:
                return 0;
            case Form::AddrReg:
                return 1;
            case Form::Indirect:
                return 2;
            case Form::PostInc:
                return 3;
            case Form::PreDec:
                return 4;
            case Form::Disp:
                return 5;
            default:
                return 7;
        }
    }
    int Reg() const {
        switch (form) {
            case Form::PcRel:
                return 2;
            case Form::Imm:
            case Form::ImmLabel:
                return 4;
            case Form::AbsLabel:
            case Form::AbsConst:
                return 1;
            default:
                return reg;
        }
    }
};

// Operand forms in the order they are tried.
Operand Classify(std::string_view t) {
    Operand o;
    const std::size_t n = t.size();
    if (n == 2 && t[1] >= '0' && t[1] <= '7' && (t[0] == 'd' || t[0] == 'a')) {
        o.form = t[0] == 'd' ? Form::DataReg : Form::AddrReg;
        o.reg = t[1] - '0';
    } else if (t == "sp") {
        o.form = Form::AddrReg;
        o.reg = 7;
    } else if (n == 4 && (t.starts_with("(a") || t == "(sp)")) {
        o.form = Form::Indirect;
        o.reg = RegisterOf(t[2]);
    } else if (n == 5 && t.starts_with("0(a")) {
        o.form = Form::Indirect;
        o.reg = RegisterOf(t[3]);
    } else if (n == 5 && t[0] == '-') {
        o.form = Form::PreDec;
        o.reg = RegisterOf(t[3]);
    } else if (n == 5 && t[4] == '+') {
        o.form = Form::PostInc;
        o.reg = RegisterOf(t[2]);
    } else if (n == 5 && IsDigit(t[0])) {
        o.form = Form::Disp;
        o.reg = RegisterOf(t[3]);
        o.value = t[0] - '0';
    } else if (const auto p = t.find('('); p != std::string_view::npos && p >= 1) {
        if (t.substr(p + 1, 2) == "pc") {
            o.form = Form::PcRel;
            o.label = t.substr(0, p);
        } else {
            o.form = Form::Disp;
            o.reg = p + 2 < n ? RegisterOf(t[p + 2]) : 0;
            o.value = NumberValue(t.substr(0, p));
        }
    } else if (!t.empty() && t[0] == '#') {
        const auto rest = t.substr(1);
        if (!rest.empty() && (IsDigit(rest[0]) || rest[0] == '-')) {
            o.form = Form::Imm;
            o.value = NumberValue(rest);
        } else {
            o.form = Form::ImmLabel;
            o.label = rest;
        }
    } else if (t.size() >= 2 && (t[0] == '$' || (t[0] == '(' && t[1] == '$' && t.back() == ')'))) {
        // A fixed hardware address: absolute long, nothing to relocate.
        o.form = Form::AbsConst;
        o.value = HexValue(t.substr(t[0] == '$' ? 1 : 2));
    } else {
        o.form = Form::AbsLabel;
        o.label = t;
    }
    return o;
}

int SizeField(char size) { return size == 'b' ? 0 : size == 'l' ? 2 : 1; }
int MoveSizeField(char size) { return size == 'b' ? 1 : size == 'l' ? 2 : 3; }

}  // namespace

// Encodes one line for the pass the assembly is in. Holds the line's parts while it works.
class Encoder {
public:
    Encoder(Assembly& a, std::string_view line) : a_(a), line_(line) {}
    Encoding Run();

private:
    bool Dispatch();
    void Word(uint32_t w) {
        e_.bytes[e_.length++] = static_cast<uint8_t>(w >> 8);
        e_.bytes[e_.length++] = static_cast<uint8_t>(w);
    }
    void Long(uint32_t v) {
        Word(v >> 16);
        Word(v & 0xFFFF);
    }
    void Error(std::string_view message, std::string_view suffix = "") {
        a_.Report(std::string(message) + std::string(line_) + std::string(suffix));
    }
    bool Pass2() const { return a_.pass == 2; }
    // Looks up a label in pass 2; false (and nothing reported) when undefined.
    bool Find(std::string_view label, int32_t& address) const {
        address = 0;
        return a_.LabelAddress(label, address);
    }
    void Displacement(int64_t d);
    void PcRelative(std::string_view label, std::string_view missingMessage);
    Operand Relaxed(Operand o) const;
    void Absolute(std::string_view label, std::string_view missingMessage,
                  bool storeAddress = true);
    void Immediate(int64_t v, char size);
    void Extension(const Operand& o, char size, std::string_view missingMessage);

    void Movem();
    bool WholeLine();
    void Dbf(bool dbra);
    void Pea();
    void Tst();
    void RomCall();
    void Branch(int opcode);
    void Conditional();
    void Cmp();
    void Or();
    void And();
    void Rol();
    void Lea();
    void Move();
    void MulDiv(bool mul);
    void AddSub(bool add);
    void Cmpa();

    Assembly& a_;
    std::string_view line_;
    std::string_view head_;
    char size_ = 0;
    std::string_view operands_;  // the operand text
    std::string_view src_, dst_;
    Encoding e_;
};

Encoding Assembly::EncodeInstruction(std::string_view line) {
    Encoding e = Encoder(*this, line).Run();
    lastLength = e.length;
    return e;
}

Encoding Encoder::Run() {
    std::size_t h = 0;
    while (h < line_.size() && line_[h] != '.' && !IsBlank(line_[h])) ++h;
    head_ = line_.substr(0, h);
    std::size_t i = h;
    if (i < line_.size() && line_[i] == '.') {
        size_ = i + 1 < line_.size() ? line_[i + 1] : 0;
        i += 2;
    }
    while (i < line_.size() && IsBlank(line_[i])) ++i;
    std::size_t j = i;
    while (j < line_.size() && !IsBlank(line_[j])) ++j;
    operands_ = line_.substr(std::min(i, line_.size()), j - std::min(i, j));
    const auto comma = operands_.find(',');
    src_ = operands_.substr(0, comma);
    dst_ = comma == std::string_view::npos ? std::string_view{} : operands_.substr(comma + 1);
    Dispatch();
    return e_;
}

bool Encoder::Dispatch() {
    if (head_ == "rts") return Word(0x4E75), true;
    if (head_ == "include" || head_ == "xdef") return true;
    if (head_ == "movem") return Movem(), true;
    if (WholeLine()) return true;
    if (head_ == "dbf") return Dbf(false), true;
    if (head_ == "dbra") return Dbf(true), true;
    if (head_ == "pea") return Pea(), true;
    if (head_ == "tst") return Tst(), true;
    if (head_ == "ROM_CALL") return RomCall(), true;
    if (head_ == "bra") return Branch(0x6000), true;
    if (head_ == "bsr") return Branch(0x6100), true;
    if (head_.starts_with("b")) return Conditional(), true;
    if (head_ == "cmp") return Cmp(), true;
    if (head_ == "or") return Or(), true;
    if (head_ == "and") return And(), true;
    if (head_ == "rol") return Rol(), true;
    if (head_ == "lea") return Lea(), true;
    if (head_ == "move") return Move(), true;
    if (head_ == "muls" || head_ == "divs") return MulDiv(head_ == "muls"), true;
    if (head_ == "add" || head_ == "sub") return AddSub(head_ == "add"), true;
    if (head_ == "cmpa") return Cmpa(), true;
    Error("instruction Inconnu:");
    return false;
}

void Encoder::Displacement(int64_t d) {
    if (Pass2() && (d < -32768 || d > 32767))
        a_.ReportRange("Displacement out of the 16-bit range (program above 32 KB?): " +
                       std::string(line_));
    Word(static_cast<uint32_t>(d) & 0xFFFF);
}

void Encoder::PcRelative(std::string_view label, std::string_view missingMessage) {
    int32_t address = 0;
    if (!Pass2()) return Word(0);
    if (!Find(label, address)) {
        Error(missingMessage);
        return Word(0);
    }
    const int64_t d = static_cast<int64_t>(address) - (a_.location + 2);
    if (a_.sizing && (d < -32768 || d > 32767)) {
        a_.NeedLongForm();
        return Word(0);
    }
    Displacement(d);
}

// A PC-relative operand of a line that takes the long form becomes an absolute address.
Operand Encoder::Relaxed(Operand o) const {
    if (o.form == Form::PcRel && a_.LongForm()) o.form = Form::AbsLabel;
    return o;
}

// A 32-bit label field and its fix-up (pass 2). storeAddress false leaves the field 0.
void Encoder::Absolute(std::string_view label, std::string_view missingMessage, bool storeAddress) {
    int32_t address = 0;
    const int32_t field = a_.location + e_.length;
    if (!Pass2()) return Long(0);
    if (!Find(label, address)) {
        Error(missingMessage);
        return Long(0);
    }
    if (address > 0xFFFF || field > 0xFFFF) {
        // A program above the calculator's limit: the linker gives its size, once.
        if (a_.beyondLimit)
            ++a_.rangeErrors;
        else
            a_.ReportRange("Address above 64 KB cannot be relocated: " + std::string(line_));
    }
    a_.fixups.push_back({address, field});
    Long(storeAddress ? static_cast<uint32_t>(address) : 0);
}

void Encoder::Immediate(int64_t v, char size) {
    if (size == 'l') return Long(static_cast<uint32_t>(v));
    Word(static_cast<uint32_t>(v) & 0xFFFF);  // a byte immediate fills a word, as GNU as writes it
}

void Encoder::Extension(const Operand& o, char size, std::string_view missingMessage) {
    switch (o.form) {
        case Form::Disp:
            return Displacement(o.value);
        case Form::PcRel:
            return PcRelative(o.label, missingMessage);
        case Form::Imm:
            return Immediate(o.value, size);
        case Form::ImmLabel:
        case Form::AbsLabel:
            return Absolute(o.label, missingMessage);
        case Form::AbsConst:
            return Long(static_cast<uint32_t>(o.value));
        default:
            return;
    }
}

void Encoder::Movem() {
    const auto rest = line_.substr(std::min<std::size_t>(6, line_.size()));
    for (const auto& row : kMovemForms) {
        if (rest == row.text) {
            Word(row.w1);
            Word(row.w2);
            return;
        }
    }
    Error("instruction Inconnu:");
}

bool Encoder::WholeLine() {
    const auto* row = FindWholeLine(line_);
    if (row == nullptr) return false;
    for (int k = 0; k < row->count; ++k) Word(row->words[k]);
    return true;
}

void Encoder::Dbf(bool dbra) {
    // DBF and DBRA are one instruction; the text uses these counters.
    const bool known = src_.size() == 2 && src_[0] == 'd' && src_[1] >= '0' && src_[1] <= '7' &&
                       (!dbra || src_ == "d0" || src_ == "d1" || src_ == "d2" || src_ == "d7");
    if (!known) {
        Error("operande inconnu: ");
        Word(0x51C8);
        return Word(0);
    }
    Word(0x51C8 | (src_[1] - '0'));
    if (a_.LongForm()) {
        // dbra dn,jump; bra.s past; jump: jmp label; past:
        Word(4);
        Word(0x6006);
        Word(0x4EF9);
        return Absolute(dst_, "Symbol bulunamadi!!: ");
    }
    PcRelative(dst_, "Symbol bulunamadi!!: ");
}

void Encoder::Pea() {
    const auto p = operands_.find('(');
    if (p == std::string_view::npos) {
        Word(0x4878);
        const int64_t v = !operands_.empty() && operands_[0] == '$' ? HexValue(operands_.substr(1))
                                                                    : NumberValue(operands_);
        return Word(static_cast<uint32_t>(v) & 0xFFFF);
    }
    const auto base = operands_.substr(p);
    if (base.size() == 4 && base.back() == ')' &&
        ((base[1] == 'a' && base[2] >= '0' && base[2] <= '7') || base.substr(1, 2) == "sp")) {
        // PEA d16(An): the string conversion pushes the address of a stack buffer.
        Word(0x4868 | RegisterOf(base[2]));
        return Displacement(NumberValue(operands_.substr(0, p)));
    }
    if (a_.LongForm()) {
        Word(0x4879);
        return Absolute(operands_.substr(0, p), "PEA Symbol bulunamadi!!: ");
    }
    Word(0x487A);
    PcRelative(operands_.substr(0, p), "PEA Symbol bulunamadi!!: ");
}

void Encoder::Tst() {
    const int ss = SizeField(size_);
    const Operand o = Classify(src_);
    if (o.form == Form::DataReg) return Word(0x4A00 | ss << 6 | o.reg);
    if (src_.starts_with("(a"))
        return Word(0x4A10 | ss << 6 | RegisterOf(src_.size() > 2 ? src_[2] : '0'));
    if (line_.ends_with("(a7)")) {
        // TST d16(A7) in the size written: a long test must look at the whole long.
        Word(0x4A2F | ss << 6);
        return Displacement(NumberValue(src_));
    }
    Error("MA inconnu:", ":");
}

void Encoder::RomCall() {
    const int offset = RomCallOffset(operands_);
    if (offset < 0) return Error("instruction Inconnu:");
    Word(0x2878);
    Word(0x00C8);
    Word(0x286C);
    Word(static_cast<uint32_t>(offset));
    Word(0x4E94);
}

void Encoder::Branch(int opcode) {
    if (!Pass2() && opcode == 0x6100) {
        if (operands_ == "GrayOn" || operands_ == "GrayOff") a_.grayscaleUsed = true;
        if (operands_ == "rand") a_.randomUsed = true;
    }
    if (a_.LongForm()) {
        Word(opcode == 0x6100 ? 0x4EB9 : 0x4EF9);  // jsr / jmp to the absolute address
        return Absolute(operands_, "Symbol bulunamadi:");
    }
    Word(opcode);
    PcRelative(operands_, "Symbol bulunamadi:");
}

void Encoder::Conditional() {
    const int cc = ConditionCode(head_.size() >= 2 ? head_.substr(head_.size() - 2) : head_);
    if (cc < 0 || head_.size() != 3) return Error("instruction Inconnu:");
    if (a_.LongForm()) {
        // The opposite condition skips a jmp to the absolute address.
        Word(0x6000 | (cc ^ 1) << 8 | 0x06);
        Word(0x4EF9);
        return Absolute(operands_, "Symbol bulunamadi:");
    }
    Word(0x6000 | cc << 8);
    PcRelative(operands_, "Symbol bulunamadi:");
}

void Encoder::Cmp() {
    const Operand s = Classify(src_);
    const Operand d = Classify(dst_);
    const int ss = SizeField(size_);
    if (s.form != Form::Imm || size_ == 'l') return Error("MA inconnu:");
    if (dst_.size() > 4) {
        if (!dst_.ends_with("(a7)")) return Error("MA inconnu:");
        Word(0x0C2F | ss << 6);
        Immediate(s.value, size_);
        return Displacement(NumberValue(dst_));
    }
    if (d.form != Form::DataReg) return Error("MA inconnu:");
    Word(0x0C00 | ss << 6 | d.reg);
    Immediate(s.value, size_);
}

void Encoder::Or() {
    const Operand s = Classify(src_);
    const Operand d = Classify(dst_);
    if (size_ != 'w' || s.form != Form::DataReg || d.form != Form::DataReg)
        return Error("MA inconnu:");
    Word(0x8040 | d.reg << 9 | s.reg);
}

void Encoder::And() {
    const Operand s = Classify(src_);
    const Operand d = Classify(dst_);
    if (s.form == Form::Imm && d.form == Form::DataReg) {
        Word(0x0200 | SizeField(size_) << 6 | d.reg);
        return Immediate(s.value, size_);
    }
    if (size_ == 'w' && s.form == Form::DataReg && d.form == Form::DataReg)
        return Word(0xC040 | d.reg << 9 | s.reg);
    Error("MA inconnu:");
}

void Encoder::Rol() {
    const Operand s = Classify(src_);
    const Operand d = Classify(dst_);
    if (s.form == Form::Imm && d.form == Form::DataReg && s.value >= 1 && s.value <= 8)
        return Word(0xE118 | (s.value & 7) << 9 | SizeField(size_) << 6 | d.reg);
    if (size_ == 'l' && src_ == "d0" && d.form == Form::DataReg) return Word(0xE1B8 | d.reg);
    Error("MA inconnu:");
}

void Encoder::Lea() {
    const Operand d = Classify(dst_);
    if (d.form != Form::AddrReg) return a_.Report("Lea bulamadi");
    const Operand s = Relaxed(Classify(src_));
    switch (s.form) {
        case Form::PcRel:
            Word(0x41FA | d.reg << 9);
            return PcRelative(s.label, "Symbol bulunamadi:");
        case Form::AbsLabel:
            Word(0x41F9 | d.reg << 9);
            return Absolute(s.label, "Symbol bulunamadi:");
        case Form::Indirect:
            return Word(0x41D0 | d.reg << 9 | s.reg);
        case Form::Disp:
            Word(0x41E8 | d.reg << 9 | s.reg);
            return Displacement(s.value);
        default:
            return Error("MA inconnu:");
    }
}

void Encoder::Move() {
    Operand s = Relaxed(Classify(src_));
    Operand d = Classify(dst_);
    if (!Pass2() && (src_.starts_with("__D_plane") || src_.starts_with("__L_plane")))
        a_.grayscaleUsed = true;
    // Forms a move cannot have as destination fall through to the label form.
    if (d.form == Form::PcRel || d.form == Form::Imm || d.form == Form::ImmLabel) {
        d.form = Form::AbsLabel;
        d.label = dst_;
    }
    if (s.form == Form::ImmLabel && size_ != 'l') {
        Error("MA inconnu:");
        s.form = Form::Imm;
    }
    Word(MoveSizeField(size_) << 12 | d.Reg() << 9 | d.Mode() << 6 | s.Mode() << 3 | s.Reg());
    Extension(s, size_, "Symbol bulunamadi:");
    if (d.form == Form::AbsLabel) {
        const bool indirectSource = src_.starts_with("(") && src_.ends_with(")");
        return Absolute(d.label, "Symbol bulunamadi:", !indirectSource);
    }
    Extension(d, size_, "Symbol bulunamadi:");
}

void Encoder::MulDiv(bool mul) {
    const Operand s = Relaxed(Classify(src_));
    const Operand d = Classify(dst_);
    if (d.form != Form::DataReg) return Error("MA inconnu:");
    Word((mul ? 0xC1C0 : 0x81C0) | d.reg << 9 | s.Mode() << 3 | s.Reg());
    Extension(s, 'w', "Symbol bulunamadi:");
}

void Encoder::AddSub(bool add) {
    const Operand s = Classify(src_);
    const Operand d = Classify(dst_);
    const uint32_t op = add ? 0xD000 : 0x9000;
    const uint32_t q = add ? 0 : 0x100;
    const int ss = SizeField(size_);
    if (d.form == Form::AddrReg) {
        const int a = d.reg;
        if (s.form == Form::Imm) {
            const int64_t n = s.value;
            if (n >= 1 && n <= 8) return Word(0x5088 | (n & 7) << 9 | q | a);
            const int64_t disp = add ? n : -n;
            if (disp >= -32768 && disp <= 32767) {
                Word(0x41E8 | a << 9 | a);
                return Word(static_cast<uint32_t>(disp) & 0xFFFF);
            }
            Word(op | a << 9 | 0x1FC);
            return Long(static_cast<uint32_t>(n));
        }
        if (s.form == Form::DataReg && size_ != 'b')
            return Word(op | a << 9 | (size_ == 'l' ? 0x1C0 : 0xC0) | s.reg);
        return Error("MA:inconnu:");
    }
    if (d.form == Form::DataReg) {
        const int r = d.reg;
        if (s.form == Form::DataReg) return Word(op | r << 9 | ss << 6 | s.reg);
        if (s.form == Form::Imm) {
            if (s.value >= 1 && s.value <= 8)
                return Word(0x5000 | (s.value & 7) << 9 | q | ss << 6 | r);
            Word((add ? 0x0600 : 0x0400) | ss << 6 | r);
            return Immediate(s.value, size_);
        }
        if (src_.ends_with("(a7)")) {
            if (src_ == "(a7)" || src_ == "0(a7)") return Word(op | r << 9 | ss << 6 | 0x17);
            Word(op | r << 9 | ss << 6 | 0x2F);
            return Displacement(NumberValue(src_));
        }
        Word(op | r << 9 | ss << 6 | 0x39);
        return Absolute(src_, "MA:inconnu:");
    }
    if (dst_.ends_with("(a7)") && dst_.size() > 4) {
        if (size_ == 'w' && src_ == "#1") {
            Word(add ? 0x526F : 0x536F);
            return Displacement(NumberValue(dst_));
        }
    }
    Error("MA: inconnu:");
}

// CMPA: the compiler's string copy compares its write pointer with the buffer's limit.
void Encoder::Cmpa() {
    const Operand s = Relaxed(Classify(src_));
    const Operand d = Classify(dst_);
    if (d.form != Form::AddrReg || size_ == 'b' || s.form == Form::ImmLabel)
        return Error("MA inconnu:");
    Word((size_ == 'l' ? 0xB1C0 : 0xB0C0) | d.reg << 9 | s.Mode() << 3 | s.Reg());
    Extension(s, size_, "Symbol bulunamadi:");
}

std::string EncodingHex(const Encoding& e) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (int i = 0; i < e.length; ++i) {
        if (i > 0 && i % 2 == 0) s += ' ';
        s += digits[e.bytes[i] >> 4];
        s += digits[e.bytes[i] & 15];
    }
    return s;
}

}  // namespace qor
