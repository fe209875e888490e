// The encoder against GNU as: every instruction line the compiler and the built-ins emit is
// assembled by both, and the bytes and relocations must agree. Where the encoder chooses another
// encoding on purpose, the line must match the listed alternative exactly.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <set>

#include "TestSupport.h"
#include "core/assembler/EncoderTables.h"
#include "support/GnuAs.h"

namespace qor {
namespace {

// Matches only a whole token that names a register: a0 to a7, d0 to d7, sp or pc. A register
// inside an operand such as "(a0)" does not match.
bool IsRegister(const std::string& t) {
    static const std::regex reg("^([ad][0-7]|sp|pc)$");
    return std::regex_match(t, reg);
}

// Accepts a bare name that starts with a letter or underscore, with dots allowed after the first
// character. "lab_a" passes, while "6(a7)", "#5" and "$4C00" do not.
bool IsIdentifier(const std::string& t) {
    static const std::regex id("^[A-Za-z_][A-Za-z0-9_.]*$");
    return std::regex_match(t, id);
}

// The three pieces of an instruction line that the helpers below read. For "cmp.w\t#7,12(a7)" they
// are "cmp.w", "cmp" and "#7,12(a7)".
struct Split {
    std::string mnemonic;  // head and size suffix
    std::string head;
    std::string operands;
};

// The mnemonic runs up to the first blank or tab, and the head is the mnemonic up to its first
// dot. Operands are the next run of non-blank characters, so anything after a later blank is
// dropped. A line with no blank has empty operands.
Split SplitLine(const std::string& line) {
    Split s;
    const auto blank = line.find_first_of(" \t");
    s.mnemonic = line.substr(0, blank);
    s.head = s.mnemonic.substr(0, s.mnemonic.find('.'));
    if (blank != std::string::npos) {
        const auto start = line.find_first_not_of(" \t", blank);
        if (start != std::string::npos)
            s.operands = line.substr(start, line.find_first_of(" \t", start) - start);
    }
    return s;
}

// Splits on every comma with no notice of parentheses. Empty text gives one empty operand, and
// "#1,6(a7)" gives "#1" and "6(a7)".
std::vector<std::string> Operands(const std::string& text) {
    std::vector<std::string> out;
    std::size_t p = 0;
    while (true) {
        const auto c = text.find(',', p);
        // When no comma is left, the substring runs to the end of the text.
        out.push_back(text.substr(p, c == std::string::npos ? std::string::npos : c - p));
        if (c == std::string::npos) break;
        p = c + 1;
    }
    return out;
}

// Labels the line refers to.
std::vector<std::string> LabelsOf(const std::string& line) {
    // Collects every name token in the operands, so the batch layout can give each name an
    // address.
    const Split s = SplitLine(line);
    std::vector<std::string> labels;
    // The ROM_CALL operand names a system routine, not a label defined in the batch.
    if (s.head == "ROM_CALL") return labels;
    // A leading "$" is taken into the token so that the check below can skip it.
    static const std::regex token("\\$?[A-Za-z_][A-Za-z0-9_.]*");
    for (std::sregex_iterator it(s.operands.begin(), s.operands.end(), token), end; it != end;
         ++it) {
        const std::string t = it->str();
        // Registers such as "pc" in "lab_a(pc)" are also found by the token pattern and must not
        // become labels.
        if (t[0] != '$' && !IsRegister(t)) labels.push_back(t);
    }
    return labels;
}

// Besides bra and bsr, a three-letter head counts as a branch when its last two letters give
// ConditionCode a non-negative result, as "bne" does with "ne".
bool IsBranch(const std::string& head) {
    return head == "bra" || head == "bsr" ||
           (head.size() == 3 && head[0] == 'b' && ConditionCode(head.substr(1)) >= 0);
}

// The line in GNU syntax, taken literally: explicit sizes, 16-bit branches, absolute long labels.
std::string GnuLine(const std::string& line) {
    // Rewrites the line so that GNU as has no room to choose a shorter form.
    const Split s = SplitLine(line);
    // ROM_CALL becomes three instructions. They read the table pointer at absolute word address
    // 0xC8 into a4, load the routine's entry at RomCallOffset bytes into that table, and call it.
    if (s.head == "ROM_CALL") {
        const int offset = RomCallOffset(s.operands);
        return "move.l (0xC8).w,a4\n\tmove.l " + std::to_string(offset) + "(a4),a4\n\tjsr (a4)";
    }
    std::string mnemonic = s.mnemonic;
    // An explicit ".w" fixes the branch at a 16-bit displacement, so GNU as does not pick another
    // branch size.
    if (IsBranch(s.head)) mnemonic += ".w";
    std::string out;
    for (const auto& op : Operands(s.operands)) {
        std::string g = op;
        // Each operand is rewritten on its own. "$hex" becomes an absolute long "(0xhex).l", or an
        // absolute word for pea, so "pea.l\t$4C00" gives "(0x4C00).w". "($hex)" becomes
        // "(0xhex).l" and "#$hex" becomes "#0xhex". A bare number after pea becomes "(n).w". A
        // bare name outside branches and dbf/dbra becomes absolute long, so "move.w\tlab_b,d1"
        // gives "move.w (lab_b).l,d1".
        if (op.size() > 1 && op[0] == '$')
            g = "(0x" + op.substr(1) + (s.head == "pea" ? ").w" : ").l");
        else if (op.size() > 2 && op[0] == '(' && op[1] == '$')
            g = "(0x" + op.substr(2, op.size() - 3) + ").l";
        else if (op.size() > 1 && op[0] == '#' && op[1] == '$')
            g = "#0x" + op.substr(2);
        else if (s.head == "pea" && !op.empty() && op.find('(') == std::string::npos &&
                 (isdigit(static_cast<unsigned char>(op[0])) || op[0] == '-'))
            g = "(" + op + ").w";
        else if (IsIdentifier(op) && !IsRegister(op) && !IsBranch(s.head) && s.head != "dbf" &&
                 s.head != "dbra")
            g = "(" + op + ").l";
        // Operands are joined again with commas and no blanks.
        out += out.empty() ? g : "," + g;
    }
    return mnemonic + (out.empty() ? "" : " " + out);
}

// Encodings the encoder chooses on purpose, each with its reason and the GNU line it must equal.
struct Choice {
    // Printed when a line takes this choice, and used as the key when the chosen lines are
    // counted.
    const char* reason;
    // Gives the GNU line that the encoder's bytes must equal, or nullopt when the choice does not
    // cover the line.
    std::function<std::optional<std::string>(const std::string&)> alternative;
};

// Reads only a decimal immediate such as "#5" or "#-20". "#$1F", "#lab_a" and operands without "#"
// give nullopt.
std::optional<long> ImmediateOf(const std::string& op) {
    if (op.size() < 2 || op[0] != '#' ||
        !(isdigit(static_cast<unsigned char>(op[1])) || op[1] == '-'))
        return std::nullopt;
    return std::stol(op.substr(1));
}

// Built once. The test takes the first choice whose alternative is not nullopt, both when it
// writes the alternative source and when it looks up the reason. The first two choices cover
// disjoint ranges: 9 to 32767, then 1 to 8 and 32768 or more.
const std::vector<Choice>& Choices() {
    static const std::vector<Choice> choices = {
        {"an address register plus or minus a constant of 9 to 32767 is LEA d16(An),An, two bytes "
         "shorter than ADDA.L/SUBA.L #n",
         [](const std::string& line) -> std::optional<std::string> {
             const Split s = SplitLine(line);
             const auto ops = Operands(s.operands);
             // Applies only to add or sub with exactly two operands whose destination is a0 to a7.
             if ((s.head != "add" && s.head != "sub") || ops.size() != 2 || ops[1].size() != 2 ||
                 ops[1][0] != 'a')
                 return std::nullopt;
             const auto n = ImmediateOf(ops[0]);
             // For example, "add.l\t#100,a7" gives "lea 100(a7),a7". "sub.l\t#40000,a6" is out of
             // range here and falls to the next choice.
             if (!n || *n <= 8 || *n >= 32768) return std::nullopt;
             // Subtraction becomes a negative displacement, so sub of 100 gives "lea -100(a6),a6".
             const long d = s.head == "add" ? *n : -*n;
             return "lea " + std::to_string(d) + "(" + ops[1] + ")," + ops[1];
         }},
        {"the size letter is not used with an address register destination: constants are always "
         "added to the whole register (ADDQ.L, ADDA.L)",
         [](const std::string& line) -> std::optional<std::string> {
             const Split s = SplitLine(line);
             const auto ops = Operands(s.operands);
             if ((s.head != "add" && s.head != "sub") || ops.size() != 2 || ops[1].size() != 2 ||
                 ops[1][0] != 'a')
                 return std::nullopt;
             const auto n = ImmediateOf(ops[0]);
             if (!n) return std::nullopt;
             // With 1 to 8, "add.l\t#8,a7" gives "addq.l #8,a7". "add.w\t#2,a0" also gives "addq.l
             // #2,a0", because the size letter is ignored.
             if (*n >= 1 && *n <= 8) return s.head + "q.l " + ops[0] + "," + ops[1];
             // For example, "add.l\t#100000,a7" gives "adda.l #100000,a7".
             if (*n >= 32768) return s.head + "a.l " + ops[0] + "," + ops[1];
             // Zero and negative constants have no alternative, and 9 to 32767 are handled by the
             // first choice.
             return std::nullopt;
         }},
        {"a constant loaded into a data register outside the whole-line table stays MOVE.L #n "
         "(6 bytes), where GNU as would shorten it to MOVEQ",
         [](const std::string& line) -> std::optional<std::string> {
             const Split s = SplitLine(line);
             const auto ops = Operands(s.operands);
             // Lines without exactly two operands get no immediate, so they are skipped below.
             const auto n = ops.size() == 2 ? ImmediateOf(ops[0]) : std::nullopt;
             // Covers only move.l of a decimal constant from -128 to 127 into d0 to d7, such as
             // "move.l\t#5,d0".
             if (s.mnemonic != "move.l" || !n || *n < -128 || *n > 127 || ops[1].size() != 2 ||
                 ops[1][0] != 'd')
                 return std::nullopt;
             // A value GNU as learns only after the line keeps the long immediate.
             static int k = 0;
             // The counter gives every call its own symbol, because one line's alternative is
             // computed more than once. For example "move.l\t#5,d0" becomes "move.l #qor_imm_0,d0"
             // followed by ".set qor_imm_0,5".
             const std::string name = "qor_imm_" + std::to_string(k++);
             return "move.l #" + name + "," + ops[1] + "\n\t.set " + name + "," +
                    std::to_string(*n);
         }},
        {"add, sub and cmp keep the 16-bit displacement of a stack destination written as 0(a7); "
         "GNU as drops a zero displacement",
         [](const std::string& line) -> std::optional<std::string> {
             const Split s = SplitLine(line);
             const auto ops = Operands(s.operands);
             // The destination must be written exactly "0(a7)". "(a7)" and "0(a6)" are not
             // covered.
             if ((s.head != "add" && s.head != "sub" && s.head != "cmp") || ops.size() != 2 ||
                 ops[1] != "0(a7)")
                 return std::nullopt;
             static int k = 0;
             const std::string name = "qor_zero_" + std::to_string(k++);
             // For example, "add.w\t#1,0(a7)" becomes "add.w #1,qor_zero_0(a7)" followed by ".set
             // qor_zero_0,0", so the displacement is known only after the line.
             return s.mnemonic + " " + ops[0] + "," + name + "(a7)\n\t.set " + name + ",0";
         }},
    };
    return choices;
}

// Every line whose bytes the test checks: the whole-line table, the movem forms, the rule forms
// below, and the lines collected from compiled programs and the built-ins (data/emitted-lines.txt).
std::vector<std::string> Corpus() {
    std::vector<std::string> lines;
    // Every entry of the encoder's whole-line table, taken as written.
    for (const WholeLine* r = WholeLinesBegin(); r != WholeLinesEnd(); ++r)
        lines.emplace_back(r->line);
    // Each movem form is prefixed with "movem." to make a full line.
    for (const auto& m : kMovemForms) lines.push_back("movem." + std::string(m.text));
    const char* rules[] = {
        "rts",
        "dbf\td2,lab_a",
        "dbra\td0,lab_b",
        "dbra\td7,lab_c",
        "pea.l\t$4C00",
        "pea.l\t100",
        "pea.l\tlab_a(pc)",
        "pea.l\t6(a7)",
        "pea.l\t8(a7)",
        "pea.l\t-12(a6)",
        "tst.b\td1",
        "tst.w\td7",
        "tst.l\td2",
        "tst.b\t(a3)",
        "tst.w\t(a0)",
        "tst.w\t6(a7)",
        "tst.b\t10(a7)",
        "tst.l\t20(a7)",
        "bra\tlab_a",
        "bsr\tlab_b",
        "bne\tlab_c",
        "beq\tlab_a",
        "bge\tlab_b",
        "blt\tlab_c",
        "bgt\tlab_a",
        "ble\tlab_b",
        "cmp.b\t#13,d0",
        "cmp.w\t#240,d0",
        "cmp.b\t#-1,d1",
        "cmp.w\t#300,d1",
        "cmp.w\t#7,12(a7)",
        "cmp.b\t#1,6(a7)",
        "or.w\td1,d2",
        "or.w\td7,d0",
        "and.b\t#1,d5",
        "and.w\t#-2,d0",
        "and.l\t#65535,d3",
        "and.w\td1,d2",
        "rol.w\t#8,d0",
        "rol.w\t#6,d0",
        "rol.l\t#1,d3",
        "rol.b\t#3,d7",
        "rol.l\td0,d5",
        "lea\tlab_a(pc),a0",
        "lea\tlab_b(pc),a1",
        "lea\tlab_c(pc),a3",
        "lea.l\tlab_a(pc),a4",
        "move.l\t#lab_a,(a0)",
        "move.w\t#5,lab_b",
        "move.l\td0,lab_c",
        "move.l\t(a0),lab_a",
        "move.w\tlab_b,d1",
        "move.l\tlab_a(pc),a0",
        "move.l\t__L_plane(pc),-(a7)",
        "move.l\t#5,d0",
        "move.w\t#-20,d0",
        "move.b\t#-1,d0",
        "move.b\t#200,(a1)",
        "move.w\td0,-(a7)",
        "move.l\t(a7)+,d1",
        "move.b\t3(a0),d1",
        "move.l\t-8(a6),8(a5)",
        "move.l\td0,a1",
        "move.w\ta0,d2",
        "move.b\td0,(a1)+",
        "move.l\t0(a0),d0",
        "move.w\t(a0),0(a1)",
        "move.l\t-4(a6),-(a7)",
        "move.w\t12(a7),d0",
        "move.l\t-30(a6),a0",
        "move.w\t#1,-6(a6)",
        "move.l\t#lab_c,-(a7)",
        "muls.w\td1,d0",
        "muls.w\t#10,d3",
        "muls.w\t-4(a6),d0",
        "muls.w\t(a0),d1",
        "muls.w\tlab_a,d2",
        "divs.w\td1,d0",
        "divs.w\t#7,d2",
        "divs.w\t4(a7),d0",
        "add.l\t#4,a7",
        "add.l\t#8,a7",
        "add.l\t#100,a7",
        "sub.l\t#100,a7",
        "add.l\t#100000,a7",
        "sub.l\t#40000,a6",
        "add.w\t#2,a0",
        "add.l\td1,a0",
        "add.w\td0,a1",
        "sub.l\td2,a3",
        "add.l\td1,d0",
        "sub.w\td3,d4",
        "add.b\td0,d1",
        "add.l\t#1,d0",
        "sub.w\t#8,d2",
        "add.b\t#20,d1",
        "add.l\t#20,d1",
        "sub.l\t#1000,d3",
        "sub.w\t#300,d0",
        "add.l\t(a7),d0",
        "add.l\t0(a7),d0",
        "sub.w\t6(a7),d1",
        "add.l\t12(a7),d2",
        "add.l\tlab_a,d0",
        "sub.w\tlab_b,d1",
        "add.w\t#1,8(a7)",
        "sub.w\t#1,10(a7)",
        "ROM_CALL\tDrawStr",
        "ROM_CALL\tngetchx",
        "ROM_CALL\tHeapAllocPtr",
        "ROM_CALL\tPortRestore",
    };
    // The hand-written rule lines are kept even where they repeat table lines, since only the
    // emitted lines below are checked against the seen set.
    for (const char* r : rules) lines.emplace_back(r);
    // If the file cannot be opened, the first getline fails and only the built-in lines are
    // checked.
    std::ifstream f(QOR_TEST_DATA_DIR "/emitted-lines.txt");
    std::set<std::string> seen(lines.begin(), lines.end());
    for (std::string line; std::getline(f, line);) {
        // Strips the carriage return of a CRLF line ending.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Blank lines and lines starting with "#" are not instructions.
        if (line.empty() || line[0] == '#') continue;
        // Emitted lines start with one tab. Removing it leaves the mnemonic first, as SplitLine
        // expects.
        if (line[0] == '\t') line.erase(0, 1);
        // A line already in the corpus is not added a second time.
        if (seen.insert(line).second) lines.push_back(line);
    }
    return lines;
}

// Every line gets 16 bytes. A translated line longer than that would make the next .org move
// backwards, which GNU as rejects.
constexpr uint32_t kSlot = 16;

// One batch: labels at fixed addresses around the slots, one line per 16-byte slot.
struct Batch {
    std::vector<std::string> lines;
    std::map<std::string, uint32_t> labels;
    // The address of slot 0. Line i sits at codeBase + 16 * i.
    uint32_t codeBase = 0;

    // Names come out of the std::set in sorted order. Names at even positions get 4, 6, 8 and so
    // on below the code, and the rest go after the last slot. For {a, b, c}, a gets 4 and c gets
    // 6, b goes after, and codeBase is 16.
    void Layout() {
        std::set<std::string> names;
        for (const auto& l : lines)
            for (const auto& n : LabelsOf(l)) names.insert(n);
        // Half the labels before the code, half after: references go both ways.
        uint32_t before = 4;
        std::vector<std::string> after;
        bool even = true;
        for (const auto& n : names) {
            if (even) {
                labels[n] = before;
                before += 2;
            } else {
                after.push_back(n);
            }
            even = !even;
        }
        // Rounds up to a multiple of 16, so 8 gives 16 and 18 gives 32.
        codeBase = (before + 15) / 16 * 16;
        // The first later label lies 2 bytes past the end of the last slot. With 400 lines and
        // codeBase 16 that is 6418.
        uint32_t next = codeBase + kSlot * static_cast<uint32_t>(lines.size()) + 2;
        for (const auto& n : after) {
            labels[n] = next;
            next += 2;
        }
    }

    // Keying everything by address in a std::map emits the .org directives in increasing order.
    // The qor_end_i label after each line lets Compare take the length GNU as gave that line.
    std::string GnuSource(const std::function<std::string(const std::string&)>& translate) const {
        std::map<uint32_t, std::string> at;
        for (const auto& [n, a] : labels) at[a] += n + ":\n";
        std::string s = "\t.text\n";
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const uint32_t slot = codeBase + kSlot * static_cast<uint32_t>(i);
            at[slot] += "\t" + translate(lines[i]) + "\nqor_end_" + std::to_string(i) + ":\n";
        }
        for (const auto& [address, body] : at)
            s += "\t.org " + std::to_string(address) + "\n" + body;
        // The final .org lies 16 bytes past the highest address, so the last line or label lies
        // inside the section.
        s += "\t.org " + std::to_string(at.rbegin()->first + 16) + "\n";
        return s;
    }
};

struct Check {
    // Compare fills this with a readable cause when the line disagrees.
    std::string failure;  // empty when the line agrees
    const char* reason = nullptr;
};

// The line's length is taken from GNU as's end symbol and must equal ours. Every GNU relocation
// inside the slot needs a fix-up with the same absolute field offset and a label address equal to
// the addend. Those 4 bytes are left out of the byte comparison, and the fix-up count must match
// the relocation count.
Check Compare(const std::string& line, uint32_t slot, const Encoding& ours,
              const std::vector<Fixup>& fixups, const test::GnuObject& gnu, std::size_t index) {
    Check c;
    const auto end = gnu.symbols.find("qor_end_" + std::to_string(index));
    if (end == gnu.symbols.end()) return {"no end symbol", nullptr};
    // For example, slot 16 with qor_end_i at 22 gives 6 bytes.
    const uint32_t length = end->second - slot;
    if (length != static_cast<uint32_t>(ours.length))
        return {"length " + std::to_string(ours.length) + ", GNU as " + std::to_string(length),
                nullptr};
    std::vector<bool> relocated(length, false);
    std::size_t relocCount = 0;
    for (const auto& r : gnu.relocs) {
        // Relocations belonging to other slots of the batch are skipped.
        if (r.offset < slot || r.offset >= slot + length) continue;
        ++relocCount;
        bool found = false;
        for (const auto& f : fixups)
            found |= f.fieldOffset == static_cast<int32_t>(r.offset) &&
                     f.labelAddress == static_cast<int32_t>(r.addend);
        if (!found) return {"no fix-up for the relocation at " + std::to_string(r.offset), nullptr};
        const uint32_t o = r.offset - slot;
        uint32_t field = 0;
        // Each relocation is read as a 4-byte big-endian field taken from our bytes.
        for (int k = 0; k < 4; ++k) {
            relocated[o + k] = true;
            field = field << 8 | ours.bytes[o + k];
        }
        // The loader overwrites the field; a move from "(An)" to a label leaves it 0.
        const bool zeroAllowed = SplitLine(line).head == "move" &&
                                 Operands(SplitLine(line).operands)[0].starts_with("(");
        // Apart from the zero case, our field must already hold the label address that GNU as put
        // in the addend.
        if (field != r.addend && !(zeroAllowed && field == 0))
            return {"relocated field differs", nullptr};
    }
    // This catches fix-ups that match no GNU relocation. It works because the test clears the
    // fix-ups before each line.
    if (relocCount != fixups.size())
        return {"fix-up count " + std::to_string(fixups.size()), nullptr};
    for (uint32_t k = 0; k < length; ++k)
        if (!relocated[k] && static_cast<unsigned char>(gnu.text[slot + k]) != ours.bytes[k])
            return {"bytes differ: ours " + EncodingHex(ours) + ", GNU as " +
                        test::Hex(gnu.text.substr(slot, length)),
                    nullptr};
    return c;
}

// Works in batches. Each batch is assembled by GNU as twice, once literally and once with the
// listed alternatives, and our encoder then encodes each line at the same slot with the same
// labels. A line must agree with the literal object or, failing that, with its first matching
// choice.
TEST(GnuAs, EncoderAgreesWithGnuAsOnEveryEmittedLine) {
    if (!test::HaveGnuAs()) GTEST_SKIP() << "m68k-linux-gnu-as is not installed";
    const auto corpus = Corpus();
    std::map<std::string, int> chosen;
    int checked = 0;
    // Takes 400 lines per batch, so 1000 lines make batches starting at 0, 400 and 800, the last
    // with 200 lines.
    for (std::size_t first = 0; first < corpus.size(); first += 400) {
        Batch b;
        b.lines.assign(corpus.begin() + static_cast<long>(first),
                       corpus.begin() + static_cast<long>(std::min(corpus.size(), first + 400)));
        b.Layout();
        // This GNU as option accepts register names without the "%" prefix, as the lines write
        // them.
        const auto literal = test::GnuAssemble(b.GnuSource(GnuLine), "--register-prefix-optional");
        ASSERT_TRUE(literal.ok) << literal.errors;
        // This source swaps in the first choice's alternative for any line it covers, and uses the
        // literal GNU line for the rest.
        const auto alternative = test::GnuAssemble(b.GnuSource([](const std::string& l) {
            for (const auto& c : Choices())
                if (auto alt = c.alternative(l)) return *alt;
            return GnuLine(l);
        }),
                                                   "--register-prefix-optional");
        ASSERT_TRUE(alternative.ok) << alternative.errors;
        Assembly a;
        // Each label is defined at the address Layout gave it by setting the location first.
        for (const auto& [name, address] : b.labels) {
            a.location = static_cast<int32_t>(address);
            a.DefineLabel(name);
        }
        for (std::size_t i = 0; i < b.lines.size(); ++i) {
            const std::string& line = b.lines[i];
            SCOPED_TRACE(line);
            const uint32_t slot = b.codeBase + kSlot * static_cast<uint32_t>(i);
            // Clearing the fix-ups leaves only the current line's fix-ups for Compare.
            a.fixups.clear();
            // Starting the line at its slot address makes branch displacements and fix-up offsets
            // match the GNU layout.
            a.BeginLine(2, static_cast<int32_t>(slot));
            const Encoding ours = a.EncodeInstruction(line);
            ++checked;
            const Check plain = Compare(line, slot, ours, a.fixups, literal, i);
            if (plain.failure.empty()) continue;
            const Choice* why = nullptr;
            // The same first-match order as in the alternative source, so both pick the same
            // choice.
            for (const auto& c : Choices())
                if (!why && c.alternative(line)) why = &c;
            EXPECT_NE(why, nullptr)
                << "differs from GNU as and is no listed choice: " << plain.failure;
            if (why == nullptr) continue;
            // Both sources share one Layout, so the line sits at the same slot in the alternative
            // object.
            const Check alt = Compare(line, slot, ours, a.fixups, alternative, i);
            EXPECT_TRUE(alt.failure.empty()) << why->reason << ": " << alt.failure;
            ++chosen[why->reason];
        }
        // Messages build up across the whole batch, so they are checked once per batch.
        EXPECT_TRUE(a.messages.empty()) << a.messages.front().text;
    }
    // Stops an empty or unreadable corpus from passing without checking anything.
    EXPECT_GT(checked, 200);
    // Reports how many lines took each listed choice.
    for (const auto& [reason, count] : chosen)
        std::printf("  %d line(s): %s\n", count, reason.c_str());
}

}  // namespace
}  // namespace qor
