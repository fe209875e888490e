// The two passes: line classes, labels, data directives, alignment, library labels, messages.
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace qor {
namespace {

using test::Hex;
using test::Text;

// Returns -1 for a name the tests expect to be undefined.
int32_t Address(const Assembly& a, std::string_view name) {
    int32_t address = -1;
    a.LabelAddress(name, address);
    return address;
}

// Each case sits between a 2-byte nop and "y:". A defined x is therefore at 2, and y at 2 plus the
// bytes the line adds. For example, "dc.w\t$0001,$FFFF" adds 4, so y is at 6.
TEST(Passes, DataLines) {
    struct DataCase {
        const char* line;
        const char* bytes;  // hex of the data buffer
        int32_t advance;
        // Whether the line is expected to define the label "x".
        bool defines;  // defines "x"
    };
    const DataCase cases[] = {
        {"x\tdc.b\t\"AB\",0", "4142 00", 3, true},
        {"x\tdc.b\t\"\",0", "00", 1, true},
        {"x\tdc.b\t\"AB", "4100", 2, true},  // no closing quote: up to the last character
        {"x\tdc.w\t$0001,$FFFF", "0001 FFFF", 4, true},
        {"x\tdc.l\t$0001,$FFFF", "0001 FFFF", 4, true},
        {"x\tdc.b\t%10000001,", "81", 1, true},
        {"x\tdc.w\t%1000000000000001", "8001", 2, true},
        {"x\tdc.l\t%10000000000000000000000000000001", "8000 0001", 4, true},
        {"x\tds\t4", "0000 0000", 4, true},
        {"x\tdc.w\t12", "", 0, false},  // a decimal value produces nothing
        {"x: ", "", 0, false},          // a blank after the colon: nothing
        {"x:", "", 0, true},
        {"\t\t\tdc.b\t%00000011,", "03", 1, false},
        {"END", "", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Assembly a;
        // Data addresses follow the code, so the nop shifts every label by 2.
        a.Run(Text({"\tnop", c.line, "y:"}));
        EXPECT_EQ(Hex(a.data), c.bytes);
        EXPECT_EQ(Address(a, "x"), c.defines ? 2 : -1);
        EXPECT_EQ(Address(a, "y"), 2 + c.advance);
    }
}

// "even" pads odd-sized data with one zero byte so the next label can be read as words or longs;
// after even-sized data it adds nothing.
TEST(Passes, EvenAlignsTheNextDataLabel) {
    // "ab",0 is 3 bytes, so even pads it to 4 and w lands at 2 + 4 = 6. dc.w is 2 bytes, so the
    // second even adds nothing and l is at 8.
    Assembly a;
    a.Run(Text({"\tnop", "s\tdc.b\t\"ab\",0", "\teven", "w\tdc.w\t$1234", "\teven",
                "l\tdc.l\t$0001,$0002"}));
    EXPECT_EQ(Hex(a.data), "6162 0000 1234 0001 0002");
    EXPECT_EQ(Address(a, "w"), 6);
    EXPECT_EQ(Address(a, "l"), 8);
    EXPECT_EQ(Hex(a.code), "4E71");
    EXPECT_TRUE(a.messages.empty());
}

TEST(Passes, LinesEndAtCarriageReturnAndTextMayEndWithoutOne) {
    Assembly a;
    a.Run("start:\r\n\tmove.l\t#5,d0\r\n;comment\r\n\r\n\tbra\tstart\r\nlast:\r\n\trts");
    // move.l #5 takes 6 bytes and bra 4. The displacement FFF8 is -8, from 8 back to start at 0.
    EXPECT_EQ(Hex(a.code), "203C 0000 0005 6000 FFF8 4E75");
    EXPECT_EQ(Address(a, "last"), 10);
    // codeSize counts the final rts, so 10 + 2 = 12.
    EXPECT_EQ(a.codeSize, 12);
}

TEST(Passes, ProgramFrameAndDataPlacement) {
    // The include, xdef, comment and END lines produce no bytes. The code is lea 4 + move.l
    // absolute 6 + rts 2 + rte 2 = 14, so counter is at 14 and msg at 18.
    const std::string text =
        Text({"", "", ";Made with QOR", "", "\tinclude \"os.h\"", "\txdef _main", "\txdef _nostub",
              "\txdef _ti89", "_main:", "\tlea\tmsg(pc),a0", "\tmove.l\tcounter,d0", "\trts",
              "_sysdummy:", "\trte", "counter\tds\t4", "msg\tdc.b\t\"hi\",0",
              "_comment\tdc.b \"c\",0", "", "END"});
    Assembly a;
    a.Run(text);
    // The lea displacement 0x0010 goes from 2 to msg at 18. The absolute field holds 0x0E and gets
    // a fix-up at offset 6.
    EXPECT_EQ(Hex(a.code), "41FA 0010 2039 0000 000E 4E75 4E73");
    EXPECT_EQ(Hex(a.data), "0000 0000 6869 0063 00");
    EXPECT_EQ(Address(a, "counter"), 14);
    EXPECT_EQ(Address(a, "msg"), 18);
    ASSERT_EQ(a.fixups.size(), 1u);
    EXPECT_EQ(a.fixups[0].labelAddress, 14);
    EXPECT_EQ(a.fixups[0].fieldOffset, 6);
    EXPECT_TRUE(a.messages.empty());
}

// rand goes after the code and data rounded up to a multiple of 4. For example, with 2 data bytes,
// 4 + 2 = 6 rounds to 8.
TEST(Passes, AlignmentAndLibraryLabels) {
    struct AlignCase {
        int dataBytes;
        int32_t rand;
    };
    // code is 4 bytes (bsr rand): 4 + 3 -> 8; 4 + 1 -> 8; 4 + 4 -> 8; 4 + 0 -> 4
    const AlignCase cases[] = {{3, 8}, {1, 8}, {4, 8}, {0, 4}, {2, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dataBytes);
        Assembly a;
        const std::string data = "d\tds\t" + std::to_string(c.dataBytes);
        a.Run(Text({"\tbsr\trand", data}));
        EXPECT_EQ(Address(a, "rand"), c.rand);
    }
    Assembly both;
    // Three bsr and two pc-relative move.l lines take 4 bytes each, 20 in all.
    both.Run(Text({"\tbsr\tGrayOn", "\tbsr\trand", "\tbsr\tGrayOff", "\tmove.l\t__L_plane(pc),a0",
                   "\tmove.l\t__D_plane(pc),a1", "b\tdc.b\t\"x\",0"}));
    // 20 bytes of code and 2 of data align to 24; the grayscale library follows the 56 of rand.
    EXPECT_EQ(Address(both, "rand"), 24);
    EXPECT_EQ(Address(both, "GrayOn"), 80);
    EXPECT_EQ(Address(both, "GrayOff"), 80 + 804);
    EXPECT_EQ(Address(both, "__D_plane"), 80 + 314);
    EXPECT_EQ(Address(both, "__L_plane"), 80 + 310);
    // The first bsr reaches GrayOn at 80 from 2, so its displacement is 78, or 0x4E.
    EXPECT_EQ(Hex(both.code.substr(0, 4)), "6100 004E");
    // Both displacements are 0x178 = 376: 390 - 14 for __L_plane and 394 - 18 for __D_plane.
    EXPECT_EQ(Hex(both.code.substr(12)), "207A 0178 227A 0178");
    EXPECT_TRUE(both.messages.empty());
}

TEST(Passes, ErrorsAreListedOncePerPassAndUndefinedLabelsOnce) {
    RecordingOutput out;
    Assembly a;
    a.Run(Text({"\tjsr\tsomewhere", "\tbra\tnowhere", "\trts"}), &out);
    // The unknown instruction is reported in each of the two passes, and the undefined label only
    // once, for 3 messages in all.
    EXPECT_EQ(test::Count(out, "instruction Inconnu:jsr\tsomewhere"), 2);
    EXPECT_EQ(test::Count(out, "Symbol bulunamadi:bra\tnowhere"), 1);
    EXPECT_EQ(Hex(a.code), "6000 0000 4E75");  // both passes ran to the end
    EXPECT_EQ(a.messages.size(), 3u);
}

// Each entry pairs a number with a text. With four lines the progress reports end at 75%.
TEST(Passes, StatusTexts) {
    RecordingOutput out;
    Assembly a;
    a.Run(Text({"\tnop", "\tnop", "\tnop", "\tnop"}), &out);
    ASSERT_GE(out.statusLog.size(), 3u);
    EXPECT_EQ(out.statusLog[0], std::make_pair(1, std::string("Linking..")));
    EXPECT_EQ(out.statusLog[1], std::make_pair(2, std::string("Preparing..")));
    EXPECT_EQ(out.statusLog[2], std::make_pair(2, std::string("Linking: 0%")));
    EXPECT_EQ(out.statusLog.back(), std::make_pair(2, std::string("Linking: 75%")));
}

// Each of the 5000 labels is followed by a 6-byte move.l of a label taken from the other end. L7
// is then defined again, and the first definition must be the one kept.
TEST(Passes, FirstDefinitionWinsAndTablesGrowPastAThousand) {
    std::string text;
    for (int i = 0; i < 5000; ++i) {
        text += "L" + std::to_string(i) + ":\r\n";
        text += "\tmove.l\t#L" + std::to_string(4999 - i) + ",d0\r\n";
    }
    text += "L7:\r\n\tbra\tL7\r\n";
    Assembly a;
    a.Run(text);
    EXPECT_TRUE(a.messages.empty());
    EXPECT_EQ(a.SymbolCounter(), 5002);
    EXPECT_EQ(a.fixups.size(), 5000u);
    EXPECT_EQ(a.fixups[0].labelAddress, 4999 * 6);
    EXPECT_EQ(a.fixups[4999].fieldOffset, 4999 * 6 + 2);
    EXPECT_EQ(Address(a, "L7"), 7 * 6);
    EXPECT_EQ(a.FindLabel("L7"), 8);
    EXPECT_EQ(a.FindLabel("none"), a.SymbolCounter());
    // The bra sits at 30000, so its displacement runs from 30002 back to 42: -29960, written as
    // two big-endian bytes.
    EXPECT_EQ(Hex(a.code.substr(a.code.size() - 4)),
              "6000 " + Hex(std::string{static_cast<char>(((7 * 6 - (5000 * 6 + 2)) >> 8) & 0xFF),
                                        static_cast<char>((7 * 6 - (5000 * 6 + 2)) & 0xFF)}));
}

TEST(Passes, HexAndBinaryConversions) {
    EXPECT_EQ(Hex(HexToBytes("0A1F")), "0A1F");
    EXPECT_EQ(Hex(HexToBytes("0a1")), "00");  // lower case counts as 0, the odd digit is dropped
    // The first eight digits, 10100001, give A1, and the last two digits are dropped.
    EXPECT_EQ(BinaryToHex("1010000111"), "A1");
}

}  // namespace
}  // namespace qor
