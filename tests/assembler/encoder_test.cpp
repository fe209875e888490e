// The instruction encoder: encodings, fix-ups, flags and messages of single lines.
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace qor {
namespace {

// An assembly in pass 2 at address `at`, with labels defined at fixed addresses.
struct LineFixture {
    Assembly a;
    LineFixture(std::initializer_list<std::pair<const char*, int32_t>> labels) {
        for (const auto& [name, address] : labels) {
            a.location = address;
            a.DefineLabel(name);
        }
    }
    std::string Encode(std::string_view line, int32_t at, int pass = 2) {
        a.BeginLine(pass, at);
        return EncodingHex(a.EncodeInstruction(line));
    }
};

struct Case {
    const char* line;
    int32_t at;
    const char* hex;
};

TEST(Encoder, EncodesLinesAsChosen) {
    const Case cases[] = {
        {"move.l\t#0,d0", 0, "7000"},  // the whole-line table wins over the move rule
        {"move.l\t#5,d0", 0, "203C 0000 0005"},
        {"tst.l\t4(a7)", 0, "4AAF 0004"},
        {"tst.w\t8(a7)", 0, "4A6F 0008"},
        {"tst.l\t8(a7)", 0, "4AAF 0008"},  // the size written, not always TST.W
        {"tst.w\td3", 0, "4A43"},
        {"tst.l\t(a2)", 0, "4A92"},
        {"sub.l\t#100,a7", 0, "4FEF FF9C"},
        {"add.l\t#100000,a7", 0, "DFFC 0001 86A0"},
        {"add.l\t#8,a7", 0, "508F"},
        {"add.l\t#3,a7", 0, "568F"},
        {"sub.l\t#40000,a7", 0, "9FFC 0000 9C40"},
        {"add.b\t#20,d1", 0, "0601 0014"},
        {"add.l\t#20,d1", 0, "0681 0000 0014"},
        {"sub.w\t#8,d2", 0, "5142"},
        {"add.w\td1,d0", 0, "D041"},
        {"sub.l\td3,a7", 0, "9FC3"},
        {"add.w\td2,a0", 0, "D0C2"},
        {"add.l\t(a7),d0", 0, "D097"},
        {"add.l\t0(a7),d0", 0, "D097"},
        {"sub.w\t6(a7),d1", 0, "926F 0006"},
        {"add.w\t#1,8(a7)", 0, "526F 0008"},
        {"cmp.b\t#13,d0", 0, "0C00 000D"},
        {"cmp.w\t#240,d0", 0, "0C40 00F0"},
        {"cmp.w\t#-1,d1", 0, "0C41 FFFF"},
        {"cmp.w\t#3,10(a7)", 0, "0C6F 0003 000A"},
        {"and.b\t#1,d5", 0, "0205 0001"},
        {"and.l\t#255,d0", 0, "0280 0000 00FF"},
        {"and.w\td1,d2", 0, "C441"},
        {"or.w\td1,d2", 0, "8441"},
        {"rol.w\t#8,d0", 0, "E158"},
        {"rol.w\t#6,d0", 0, "ED58"},
        {"rol.l\td0,d3", 0, "E1BB"},
        {"muls.w\td1,d0", 0, "C1C1"},
        {"divs.w\t#7,d2", 0, "85FC 0007"},
        {"muls.w\t-4(a6),d0", 0, "C1EE FFFC"},
        {"move.w\td0,-(a7)", 0, "3F00"},
        {"move.l\t(a7)+,d1", 0, "221F"},
        {"move.b\t3(a0),d1", 0, "1228 0003"},
        {"move.l\t-8(a6),8(a5)", 0, "2B6E FFF8 0008"},
        {"move.w\t#-20,d0", 0, "303C FFEC"},
        {"move.w\t#65534,d1", 0, "323C FFFE"},
        {"move.l\td0,a1", 0, "2240"},
        {"move.b\td0,(a1)+", 0, "12C0"},
        {"move.l\t0(a0),d0", 0, "2010"},
        {"pea.l\t$4C00", 0, "4878 4C00"},
        {"pea.l\t100", 0, "4878 0064"},
        {"pea.l\t6(a7)", 0, "486F 0006"},
        {"pea.l\t8(sp)", 0, "486F 0008"},
        {"pea.l\t-12(a6)", 0, "486E FFF4"},
        {"ROM_CALL\tDrawStr", 0, "2878 00C8 286C 06A4 4E94"},
        {"ROM_CALL\tngetchx", 0, "2878 00C8 286C 0144 4E94"},
        {"rts", 0, "4E75"},
        {"rts\tanything", 0, "4E75"},
        {"include \"os.h\"", 0, ""},
        {"xdef _main", 0, ""},
        {"movem.l d3-d7/a2-a6,-(a7)", 0, "48E7 1F3E"},
        {"movem.l\t(sp)+,d3-d5/a2-a5", 0, "4CDF 3C38"},
        {"link\ta6,#-20", 0, "4E56 FFEC"},
        {"bclr.b\t#2,$600001", 0, "08B9 0002 0060 0001"},
        {"cmpa.l\ta5,a6", 0, "BDCD"},
        {"cmpa.w\td0,a1", 0, "B2C0"},
    };
    LineFixture f({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(f.Encode(c.line, c.at), c.hex);
        EXPECT_EQ(f.a.lastLength * 2 + (f.a.lastLength > 1 ? f.a.lastLength / 2 - 1 : 0),
                  static_cast<int>(std::string(c.hex).size()));
    }
    EXPECT_TRUE(f.a.messages.empty());
    EXPECT_TRUE(f.a.fixups.empty());
}

TEST(Encoder, LabelReferencesAndFixups) {
    LineFixture f({{"table", 0x100},
                   {"var", 0x120},
                   {"near", 0x1040},
                   {"back", 0x1000 - 10},
                   {"loop", 0x0FF0}});
    struct LabelCase {
        const char* line;
        int32_t at;
        const char* hex;
        std::vector<Fixup> fixups;
    };
    const LabelCase cases[] = {
        {"move.l\t#table,(a0)", 0x200, "20BC 0000 0100", {{0x100, 0x202}}},
        {"move.w\t#5,var", 0x200, "33FC 0005 0000 0120", {{0x120, 0x204}}},
        {"move.l\td0,var", 0x200, "23C0 0000 0120", {{0x120, 0x202}}},
        {"move.l\t(a0),var", 0x200, "23D0 0000 0000", {{0x120, 0x202}}},  // field left 0
        {"move.w\tvar,d1", 0x200, "3239 0000 0120", {{0x120, 0x202}}},
        {"move.l\tnear(pc),a0", 0x1000, "207A 003E", {}},
        {"bne\tback", 0x1000, "6600 FFF4", {}},
        {"bra\tnear", 0x1000, "6000 003E", {}},
        {"bsr\tnear", 0x1000, "6100 003E", {}},
        {"bge\tnear", 0x1000, "6C00 003E", {}},
        {"dbra\td1,loop", 0x1000, "51C9 FFEE", {}},
        {"dbf\td2,loop", 0x1000, "51CA FFEE", {}},
        {"lea\ttable(pc),a1", 0x200, "43FA FEFE", {}},
        {"pea.l\ttable(pc)", 0x200, "487A FEFE", {}},
        {"add.l\tvar,d0", 0x200, "D0B9 0000 0120", {{0x120, 0x202}}},
        {"muls.w\tvar,d2", 0x200, "C5F9 0000 0120", {{0x120, 0x202}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        f.a.fixups.clear();
        EXPECT_EQ(f.Encode(c.line, c.at), c.hex);
        ASSERT_EQ(f.a.fixups.size(), c.fixups.size());
        for (std::size_t i = 0; i < c.fixups.size(); ++i) {
            EXPECT_EQ(f.a.fixups[i].labelAddress, c.fixups[i].labelAddress);
            EXPECT_EQ(f.a.fixups[i].fieldOffset, c.fixups[i].fieldOffset);
        }
    }
    EXPECT_TRUE(f.a.messages.empty());
    f.a.fixups.clear();
    // Pass 1 keeps the length, records no fix-up and needs no label.
    EXPECT_EQ(f.Encode("move.w\t#5,nowhere", 0, 1), "33FC 0005 0000 0000");
    EXPECT_EQ(f.Encode("bra\tnowhere", 0, 1), "6000 0000");
    EXPECT_TRUE(f.a.fixups.empty());
    EXPECT_TRUE(f.a.messages.empty());
}

TEST(Encoder, FlagsAreSetInPassOne) {
    struct FlagCase {
        const char* line;
        bool gray, random;
    };
    const FlagCase cases[] = {
        {"bsr\tGrayOn", true, false},
        {"bsr\tGrayOff", true, false},
        {"bsr\trand", false, true},
        {"bra\trand", false, false},
        {"move.l\t__L_plane(pc),-(a7)", true, false},
        {"move.l\t__D_plane,a0", true, false},
        {"move.l\td0,a0", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Assembly a;
        a.BeginLine(1, 0);
        a.EncodeInstruction(c.line);
        EXPECT_EQ(a.grayscaleUsed, c.gray);
        EXPECT_EQ(a.randomUsed, c.random);
    }
}

TEST(Encoder, ReportsItsMessagesWithTheLine) {
    struct MessageCase {
        const char* line;
        int pass;
        std::string message;
    };
    const MessageCase cases[] = {
        {"dbra\td3,x", 1, "operande inconnu: dbra\td3,x"},
        {"jsr\t(a0)", 1, "instruction Inconnu:jsr\t(a0)"},
        {"dbf\td2,missing", 2, "Symbol bulunamadi!!: dbf\td2,missing"},
        {"dbra\td0,missing", 2, "Symbol bulunamadi!!: dbra\td0,missing"},
        {"pea.l\tmissing(pc)", 2, "PEA Symbol bulunamadi!!: pea.l\tmissing(pc)"},
        {"bra\tmissing", 2, "Symbol bulunamadi:bra\tmissing"},
        {"beq\tmissing", 2, "Symbol bulunamadi:beq\tmissing"},
        {"lea\tmissing(pc),a0", 2, "Symbol bulunamadi:lea\tmissing(pc),a0"},
        {"move.l\tmissing,d0", 2, "Symbol bulunamadi:move.l\tmissing,d0"},
        {"muls.w\tmissing,d0", 2, "Symbol bulunamadi:muls.w\tmissing,d0"},
        {"tst.w\t-(a0)", 1, "MA inconnu:tst.w\t-(a0):"},
        {"cmp.l\t#1,d0", 1, "MA inconnu:cmp.l\t#1,d0"},
        {"cmp.w\td0,d2", 1, "MA inconnu:cmp.w\td0,d2"},
        {"or.l\td1,d2", 1, "MA inconnu:or.l\td1,d2"},
        {"and.w\t(a0),d0", 1, "MA inconnu:and.w\t(a0),d0"},
        {"rol.w\td1,d2", 1, "MA inconnu:rol.w\td1,d2"},
        {"lea\ttable,a0", 1, "MA inconnu:lea\ttable,a0"},
        {"lea\ttable(pc),d0", 1, "Lea bulamadi"},
        {"muls.w\td0,a1", 1, "MA inconnu:muls.w\td0,a1"},
        {"add.b\td0,a1", 1, "MA:inconnu:add.b\td0,a1"},
        {"add.l\tmissing,d0", 2, "MA:inconnu:add.l\tmissing,d0"},
        {"add.w\t#2,4(a7)", 1, "MA: inconnu:add.w\t#2,4(a7)"},
        {"sub.l\td0,(a0)", 1, "MA: inconnu:sub.l\td0,(a0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        RecordingOutput out;
        Assembly a;
        a.Run("", &out);  // attaches the output
        out.lines.clear();
        a.BeginLine(c.pass, 0);
        a.EncodeInstruction(c.line);
        ASSERT_EQ(out.lines.size(), 1u);
        EXPECT_EQ(out.lines[0].text, c.message);
        EXPECT_EQ(out.lines[0].kind, KindError);
    }
}

TEST(Encoder, LengthIsTheSameInBothPassesEvenOnErrors) {
    const char* lines[] = {"move.l\tmissing,d0", "add.l\tmissing,d1",  "dbf\td2,missing",
                           "bsr\tmissing",       "move.w\t#1,missing", "lea\tmissing(pc),a0"};
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        Assembly a;
        a.BeginLine(1, 0);
        const int first = a.EncodeInstruction(line).length;
        a.BeginLine(2, 0);
        EXPECT_EQ(a.EncodeInstruction(line).length, first);
    }
}

TEST(Encoder, OutOfRangeDisplacementsAndAddressesAreErrors) {
    LineFixture f({{"far", 0x9000}, {"high", 0x10010}});
    struct RangeCase {
        const char* line;
        int32_t at;
    };
    const RangeCase cases[] = {
        {"bra\tfar", 0x0010},  // 36 KB forward
        {"lea\tfar(pc),a0", 0x0010},  {"move.l\tfar(pc),d0", 0x0010},
        {"move.l\thigh,d0", 0x0100},   // label beyond 64 KB
        {"move.l\t#far,d0", 0x10000},  // field beyond 64 KB
        {"move.w\t40000(a7),d0", 0},   // literal displacement
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const int before = f.a.rangeErrors;
        const auto messages = f.a.messages.size();
        f.Encode(c.line, c.at);
        EXPECT_EQ(f.a.rangeErrors, before + 1);
        ASSERT_EQ(f.a.messages.size(), messages + 1);
    }
    const int before = f.a.rangeErrors;
    f.Encode("bra\tfar", 0x1100);  // 32 KB - 2 - 0x100 back: fits
    EXPECT_EQ(f.a.rangeErrors, before);
}

}  // namespace
}  // namespace qor
