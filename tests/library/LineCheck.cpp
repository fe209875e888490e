// Test support: our assembler's accepted line forms, and the hand-over of texts to GNU as.
#include "LineCheck.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "core/assembler/EncoderTables.h"
#include "core/calc/RomCalls.h"

namespace qor::librarytest {
namespace {

// Lines our assembler encodes from a table, written without their leading TAB.
const std::set<std::string>& WholeLines() {
    static const std::set<std::string> lines = {
        "addq.l #4,a7",
        "addq.l #8,a7",
        "and.l\td0,(a0)",
        "and.l\td0,(a1)",
        "and.l\td3,d0",
        "and.w\td0,(a0)",
        "and.w\td0,(a1)",
        "and.w\td3,d0",
        "and.w\td4,d5",
        "and.w\td5,(a0)+",
        "and.w\td5,(a1)+",
        "bclr.b\t#2,$600001",
        "bset.b\t#2,$600001",
        "clr.b\t(a2)+",
        "cmp.b\td1,d2",
        "cmp.l\td1,d5",
        "cmp.l\td4,d3",
        "cmp.w\td0,d1",
        "cmp.w\td1,d5",
        "lea.l\t-18(a6),a2",
        "lea.l 12(a7),a7",
        "lea.l\t20(sp),a1",
        "lea.l\t30(a0),a0",
        "lea.l\t30(a1),a1",
        "lea.l\t32(sp),a5",
        "lea.l\t38(a0),a0",
        "lea.l\t38(a1),a1",
        "link\ta6,#-20",
        "lsl.l\td0,d3",
        "lsl.l\td0,d5",
        "lsl.l\td1,d0",
        "lsl.l\td1,d3",
        "lsl.l\td2,d3",
        "lsl.l\td2,d4",
        "lsl.w\t#4,d1",
        "lsl.w\t#5,d1",
        "lsl.w\td0,d1",
        "lsl.w\td1,d0",
        "lsr.l\td1,d0",
        "lsr.w\t#3,d0",
        "lsr.w\t#3,d2",
        "lsr.w\t#4,d2",
        "lsr.w\t#4,d3",
        "move.b\t($60001B),d0",
        "move.b\t($60001B),d7",
        "move.l\t#-1,d0",
        "move.l\t#0,d0",
        "move.l\t#16,d1",
        "move.l\t#8,d1",
        "move.w\t#65534,d0",
        "move.w\t24(sp),d2",
        "move.w\td0,($600018)",
        "muls.w\t#10,d0",
        "mulu.w\t#120,d1",
        "mulu.w\t#60,d1",
        "mulu.w\t#90,d1",
        "neg.w\td1",
        "neg.w\td2",
        "nop",
        "not.l\t(a0)+",
        "not.l\td4",
        "not.w\td0",
        "not.w\td2",
        "not.w\td3",
        "or.l\td0,(a0)",
        "or.l\td0,(a1)",
        "or.l\td4,d0",
        "or.w\td0,(a0)",
        "or.w\td0,(a1)",
        "or.w\td3,d5",
        "or.w\td5,-(a0)",
        "or.w\td5,-(a1)",
        "pea.l\t(a0)",
        "pea.l\t(a2)",
        "rol.l\td1,d0",
        "rol.w\td1,d0",
        "ror.l\td1,d0",
        "rte",
        "sub.l\t#1,4(a7)",
        "sub.l\t#1,a4",
        "sub.l\t#2,a4",
        "sub.w\t#1,4(a7)",
        "sub.w\t#1,6(a7)",
        "swap\td0",
        "swap\td3",
        "swap\td4",
        "swap.w\td0",
        "swap.w\td4",
        "swap.w\td6",
        "tst.b\t(a0)",
        "tst.b\t(a4)",
        "tst.b\t(a4)+",
        "tst.b\td0",
        "tst.l\t12(a7)",
        "tst.l\t16(a7)",
        "tst.l\t4(a7)",
        "unlk\ta6",
        // The register save forms.
        "movem.l d3-d7/a2-a6,-(a7)",
        "movem.l (a7)+,d3-d7/a2-a6",
        "movem.l\ta2-a5,-(sp)",
        "movem.l\t(sp)+,a2-a5",
        "movem.l\td3-d5/a2-a5,-(sp)",
        "movem.l\t(sp)+,d3-d5/a2-a5",
        // The clipping sprite routines: their saves, frame reads, edge masks and bounds.
        "movem.l\td3-d4/a2-a5,-(sp)",
        "movem.l\t(sp)+,d3-d4/a2-a5",
        "movem.l\td3-d7/a2-a5,-(sp)",
        "movem.l\t(sp)+,d3-d7/a2-a5",
        "lea.l\t28(sp),a1",
        "lea.l\t40(sp),a5",
        "cmp.w\t#128,d2",
        "asr.w\t#3,d0",
        "and.l\td7,d0",
        "or.l\td7,d0",
        "not.l\td3",
        "not.l\td7",
    };
    return lines;
}

bool IsDataReg(const std::string& s) {
    return s.size() == 2 && s[0] == 'd' && s[1] >= '0' && s[1] <= '7';
}
bool IsAddrReg(const std::string& s) {
    return s.size() == 2 && s[0] == 'a' && s[1] >= '0' && s[1] <= '7';
}

bool IsDecimal(const std::string& s, long* value = nullptr) {
    std::size_t i = (!s.empty() && s[0] == '-') ? 1 : 0;
    if (i >= s.size()) return false;
    for (std::size_t k = i; k < s.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(s[k]))) return false;
    if (value) *value = std::strtol(s.c_str(), nullptr, 10);
    return true;
}

bool IsIdentifier(const std::string& s) {
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

// "label(pc)"
bool IsPcRelative(const std::string& s) {
    return s.size() > 4 && s.substr(s.size() - 4) == "(pc)" &&
           IsIdentifier(s.substr(0, s.size() - 4));
}

// The operand classes of our encoder's move, muls and divs rules.
enum class Mode {
    DataReg,
    AddrReg,
    Indirect,
    PreDec,
    PostInc,
    Disp,
    PcRel,
    Imm,
    ImmLabel,
    Absolute,
    Bad
};

Mode Classify(const std::string& s) {
    if (IsDataReg(s)) return Mode::DataReg;
    if (IsAddrReg(s)) return Mode::AddrReg;
    if (s.size() == 4 && s.compare(0, 2, "(a") == 0 && s[3] == ')' && std::isdigit(s[2]) &&
        s[2] <= '7')
        return Mode::Indirect;
    if (s.size() == 5 && s.compare(0, 3, "0(a") == 0 && s[4] == ')') return Mode::Indirect;
    if (s.size() == 5 && s.compare(0, 3, "-(a") == 0 && s[4] == ')' && s[3] <= '7')
        return Mode::PreDec;
    if (s.size() == 5 && s.compare(0, 2, "(a") == 0 && s.substr(3) == ")+" && s[2] <= '7')
        return Mode::PostInc;
    const std::size_t paren = s.find('(');
    if (paren != std::string::npos && paren >= 1) {
        if (IsPcRelative(s)) return Mode::PcRel;
        // number(aN): the register is the character two places after "(".
        if (s.size() == paren + 4 && s.compare(paren, 2, "(a") == 0 && s.back() == ')' &&
            std::isdigit(static_cast<unsigned char>(s[paren + 2])) && s[paren + 2] <= '7' &&
            IsDecimal(s.substr(0, paren)))
            return Mode::Disp;
        return Mode::Bad;
    }
    if (!s.empty() && s[0] == '#') {
        if (IsDecimal(s.substr(1))) return Mode::Imm;
        if (IsIdentifier(s.substr(1))) return Mode::ImmLabel;
        return Mode::Bad;
    }
    if (IsIdentifier(s)) return Mode::Absolute;
    return Mode::Bad;
}

bool FitsImmediate(const std::string& imm, char size) {
    long v = 0;
    if (!IsDecimal(imm.substr(1), &v)) return false;
    if (size == 'b') return v >= -128 && v <= 255;
    if (size == 'w') return v >= -32768 && v <= 65535;
    return true;
}

std::string CheckMove(char size, const std::string& src, const std::string& dst) {
    const Mode s = Classify(src), d = Classify(dst);
    if (s == Mode::Bad) return "source form";
    if (s == Mode::ImmLabel && size != 'l') return "#label source needs .l";
    if (s == Mode::Imm && !FitsImmediate(src, size)) return "immediate out of range";
    switch (d) {
        case Mode::DataReg:
        case Mode::Indirect:
        case Mode::PreDec:
        case Mode::PostInc:
        case Mode::Disp:
        case Mode::Absolute:
            return "";
        case Mode::AddrReg:
            return size == 'b' ? "byte move to an address register" : "";
        default:
            return "destination form";
    }
}

std::string CheckAddSub(char size, const std::string& src, const std::string& dst) {
    long n = 0;
    const bool imm = src.size() > 1 && src[0] == '#' && IsDecimal(src.substr(1), &n);
    if (IsAddrReg(dst)) {
        if (imm) return n >= 1 ? "" : "immediate of 0 or less";
        if (IsDataReg(src)) return size == 'b' ? "byte add to an address register" : "";
        return "source form for an address register";
    }
    if (IsDataReg(dst)) {
        if (IsDataReg(src)) return "";
        if (imm)
            return n >= 1 ? (FitsImmediate(src, size) ? "" : "immediate out of range")
                          : "immediate of 0 or less";
        if (src.size() >= 4 && src.substr(src.size() - 4) == "(a7)") {
            const std::string num = src.substr(0, src.size() - 4);
            return (num.empty() || IsDecimal(num)) ? "" : "displacement";
        }
        return IsIdentifier(src) ? "" : "source form";
    }
    if (dst.size() > 4 && dst.substr(dst.size() - 4) == "(a7)" &&
        IsDecimal(dst.substr(0, dst.size() - 4)))
        return (size == 'w' && src == "#1") ? "" : "only #1 in words to the stack";
    return "destination form";
}

std::string CheckRule(const std::string& ins) {
    const std::size_t blank = ins.find_first_of("\t ");
    const std::string mnemonic = ins.substr(0, blank);
    if (blank == std::string::npos) return "no operands";
    const std::size_t start = ins.find_first_not_of("\t ", blank);
    if (start == std::string::npos) return "no operands";
    const std::string ops = ins.substr(start);
    if (ops.find_first_of("\t ") != std::string::npos) return "text after the operands";
    const std::size_t dot = mnemonic.find('.');
    const std::string head = mnemonic.substr(0, dot);
    const std::string suffix = dot == std::string::npos ? "" : mnemonic.substr(dot + 1);
    const std::size_t comma = ops.find(',');
    const std::string src = ops.substr(0, comma);
    const std::string dst = comma == std::string::npos ? "" : ops.substr(comma + 1);

    if (head == "dbf")
        return (suffix.empty() && src == "d2" && IsIdentifier(dst)) ? "" : "dbf form";
    if (head == "dbra")
        return (suffix.empty() && (src == "d0" || src == "d1" || src == "d2" || src == "d7") &&
                IsIdentifier(dst))
                   ? ""
                   : "dbra form";
    if (head == "ROM_CALL") return RomCallOffset(ops) >= 0 ? "" : "unknown ROM routine";
    if (head == "bra" || head == "bsr")
        return (suffix.empty() && IsIdentifier(ops)) ? "" : "branch form";
    if (head.size() == 3 && head[0] == 'b' && ConditionCode(head.substr(1)) >= 0)
        return (suffix.empty() && IsIdentifier(ops)) ? "" : "branch form";
    if (head[0] == 'b') return "unknown branch condition";
    if (suffix.size() != 1 || std::string("bwl").find(suffix[0]) == std::string::npos)
        return "size suffix";
    const char size = suffix[0];
    if (head == "pea") {
        if (ops.find('(') == std::string::npos) {
            if (ops[0] == '$') return ops.size() == 5 ? "" : "pea wants four hex digits";
            long v = 0;
            return (IsDecimal(ops, &v) && v >= -32768 && v <= 32767) ? "" : "pea value";
        }
        return IsPcRelative(ops) ? "" : "pea form";
    }
    if (head == "tst") {
        if (IsDataReg(ops)) return "";
        if (Classify(ops) == Mode::Indirect && ops[0] == '(') return "";
        if (size == 'w' && ops.size() > 4 && ops.substr(ops.size() - 4) == "(a7)" &&
            IsDecimal(ops.substr(0, ops.size() - 4)))
            return "";
        return "tst form";
    }
    if (head == "cmp") {
        if (size == 'l' || src[0] != '#' || !IsDecimal(src.substr(1))) return "cmp form";
        if (!FitsImmediate(src, size)) return "immediate out of range";
        if (dst == "d0" || dst == "d1") return "";
        if (dst.size() > 4 && dst.substr(dst.size() - 4) == "(a7)" &&
            IsDecimal(dst.substr(0, dst.size() - 4)))
            return "";
        return "cmp destination";
    }
    if (head == "cmpa")
        return (size != 'b' && IsAddrReg(dst) && (IsAddrReg(src) || IsDataReg(src))) ? ""
                                                                                     : "cmpa form";
    if (head == "or") return (size == 'w' && IsDataReg(src) && IsDataReg(dst)) ? "" : "or form";
    if (head == "and") {
        if (src[0] == '#') return (IsDecimal(src.substr(1)) && IsDataReg(dst)) ? "" : "and form";
        return (size == 'w' && IsDataReg(src) && IsDataReg(dst)) ? "" : "and form";
    }
    if (head == "rol") {
        long n = 0;
        if (src[0] == '#')
            return (IsDecimal(src.substr(1), &n) && n >= 1 && n <= 8 && IsDataReg(dst))
                       ? ""
                       : "rol form";
        return (size == 'l' && src == "d0" && IsDataReg(dst)) ? "" : "rol form";
    }
    if (head == "lea")
        return ((dst == "a0" || dst == "a1" || dst == "a3" || dst == "a4") && IsPcRelative(src))
                   ? ""
                   : "lea form";
    if (head == "move") return comma == std::string::npos ? "move form" : CheckMove(size, src, dst);
    if (head == "muls" || head == "divs") {
        if (size != 'w' || !IsDataReg(dst)) return "muls/divs form";
        const Mode s = Classify(src);
        if (s == Mode::Bad || s == Mode::AddrReg || s == Mode::ImmLabel || s == Mode::PcRel)
            return "muls/divs source";
        return "";
    }
    if (head == "add" || head == "sub")
        return comma == std::string::npos ? "add/sub form" : CheckAddSub(size, src, dst);
    return "instruction not known";
}

}  // namespace

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t cr = text.find("\r\n", pos);
        if (cr == std::string::npos) cr = text.size();
        std::string line = text.substr(pos, cr - pos);
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "stray line break in: " << line;
        lines.push_back(line);
        pos = cr + 2;
    }
    return lines;
}

int RomCallOffset(const std::string& name) {
    const int index = RomCallIndex(name);
    return index < 0 ? -1 : index * 4;
}

std::string CheckInstruction(const std::string& line) {
    if (line.empty() || line[0] != '\t') return "not an instruction line";
    const std::string ins = line.substr(1);
    if (ins == "rts") return "";
    if (WholeLines().count(ins)) return "";
    if (ins.compare(0, 5, "movem") == 0) return "register list not in the movem table";
    // Table mnemonics whose operands are not in the table are not encoded at all.
    static const std::set<std::string> tableOnly = {"addq", "bclr", "bset", "clr", "link",
                                                    "lsl",  "lsr",  "mulu", "neg", "not",
                                                    "ror",  "swap", "unlk", "nop", "rte"};
    const std::string head = ins.substr(0, ins.find_first_of(".\t "));
    if (tableOnly.count(head)) return "line not in the whole-line table";
    // cmp with registers and lea with a displacement exist only as table lines.
    if (head == "cmp" && ins.find('#') == std::string::npos)
        return "register compare not in the table";
    return CheckRule(ins);
}

std::vector<std::string> CheckText(const std::string& text) {
    std::vector<std::string> problems;
    for (const std::string& line : SplitLines(text)) {
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '\t') {
            if (line.size() >= 6 && line.compare(3, 3, "dc.") == 0) continue;
            const std::string why = CheckInstruction(line);
            if (!why.empty()) problems.push_back(why + ": [" + line + "]");
            continue;
        }
        if (line.back() == ':') {
            if (!IsIdentifier(line.substr(0, line.size() - 1)))
                problems.push_back("label name: [" + line + "]");
            continue;
        }
        // Data lines: name, blank, directive.
        const std::size_t blank = line.find_first_of("\t ");
        const std::size_t dir =
            blank == std::string::npos ? blank : line.find_first_not_of("\t ", blank);
        if (dir == std::string::npos ||
            (line.compare(dir, 3, "dc.") != 0 && line.compare(dir, 2, "ds") != 0))
            if (line != "END")
                problems.push_back("not a line of the assembly text: [" + line + "]");
    }
    return problems;
}

std::string ToGnuSyntax(const std::string& text) {
    std::string out;
    for (std::string line : SplitLines(text)) {
        if (line.empty() || line[0] == ';' || line == "END") continue;
        if (line[0] != '\t' && line.back() == ':') {
            out += line + "\n";
            continue;
        }
        if (line[0] != '\t' || (line.size() >= 6 && line.compare(3, 3, "dc.") == 0)) {
            // Data line: name, directive, value.
            std::istringstream in(line);
            std::string name, directive, value;
            in >> name >> directive;
            std::getline(in, value);
            value.erase(0, value.find_first_not_of("\t "));
            if (!name.empty() && name != "dc.b" && name != "dc.w" && name != "dc.l")
                out += name + ":\n";
            else
                directive = name;
            if (directive == "ds") {
                out += "\t.space " + value + "\n";
            } else if (!value.empty() && value[0] == '"') {
                out += "\t.ascii " + value.substr(0, value.find('"', 1) + 1) + "\n\t.byte 0\n";
            } else {
                const char* kind = directive == "dc.b"   ? ".byte"
                                   : directive == "dc.w" ? ".word"
                                                         : ".long";
                std::string v;
                for (char c : value)
                    v += c == '%'   ? std::string("0b")
                         : c == '$' ? std::string("0x")
                                    : std::string(1, c);
                out += std::string("\t") + kind + " " + v + "\n";
            }
            continue;
        }
        const std::string ins = line.substr(1);
        if (ins.compare(0, 7, "include") == 0 || ins.compare(0, 4, "xdef") == 0) continue;
        if (ins.compare(0, 8, "ROM_CALL") == 0) {
            const int offset = RomCallOffset(ins.substr(9));
            out += "\tmove.l 0xC8,a4\n\tmove.l " + std::to_string(offset) + "(a4),a4\n\tjsr (a4)\n";
            continue;
        }
        std::string g;
        for (std::size_t i = 0; i < ins.size(); ++i) {
            if (ins[i] == '$')
                g += "0x";
            else
                g += ins[i];
        }
        if (g.compare(0, 6, "swap.w") == 0) g = "swap" + g.substr(6);
        out += "\t" + g + "\n";
    }
    return out;
}

}  // namespace qor::librarytest
