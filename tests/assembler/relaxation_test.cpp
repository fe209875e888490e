// Branches and PC-relative addresses whose label lies beyond a 16-bit displacement take the long
// form (an absolute address with a fix-up); the bytes and relocations agree with GNU as given
// those long forms written out, and a program that fits keeps its short forms.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "support/GnuAs.h"

namespace qor {
namespace {

using test::Hex;

// 17000 nops: 34000 bytes between the references and their far label.
constexpr int kNops = 17000;

std::string OurText() {
    std::string t =
        "start:\r\n\tbra\tfar\r\n\tbsr\tfar\r\n\tbeq\tfar\r\n\tbge\tfar\r\n\tdbra\td1,far\r\n"
        "\tlea.l\tfar(pc),a0\r\n\tpea.l\tfar(pc)\r\n\tmove.l\tfar(pc),d0\r\n\tbra\tnear\r\n"
        "near:\r\n";
    for (int i = 0; i < kNops; ++i) t += "\tnop\r\n";
    t += "far:\r\n\tbra\tstart\r\n\tlea.l\tstart(pc),a1\r\n\tbne\tnear2\r\nnear2:\r\n\trts\r\n";
    return t;
}

std::string GnuText() {
    std::string t =
        "\t.text\nstart:\n\tjmp\t(far).l\n\tjsr\t(far).l\n\tbne.s\t1f\n\tjmp\t(far).l\n"
        "1:\tblt.s\t2f\n\tjmp\t(far).l\n2:\tdbra\td1,3f\n\tbra.s\t4f\n"
        "3:\tjmp\t(far).l\n4:\tlea\t(far).l,a0\n\tpea\t(far).l\n"
        "\tmove.l\t(far).l,d0\n\tbra.w\tnear\nnear:\n";
    t += "\t.fill\t" + std::to_string(kNops) + ",2,0x4e71\n";
    t += "far:\n\tjmp\t(start).l\n\tlea\t(start).l,a1\n\tbne.w\tnear2\nnear2:\n\trts\n";
    return t;
}

TEST(Relaxation, LongFormsAgreeWithGnuAs) {
    if (!test::HaveGnuAs()) GTEST_SKIP() << "m68k-linux-gnu-as is not installed";
    Assembly a;
    a.Run(OurText());
    ASSERT_TRUE(a.messages.empty()) << a.messages.front().text;
    EXPECT_EQ(a.rangeErrors, 0);
    const test::GnuObject gnu = test::GnuAssemble(GnuText(), "--register-prefix-optional");
    ASSERT_TRUE(gnu.ok) << gnu.errors;
    ASSERT_EQ(a.code.size(), gnu.text.size());
    // The relocated fields: GNU as leaves the address in the addend, we in the field.
    std::string expected = gnu.text;
    ASSERT_EQ(a.fixups.size(), gnu.relocs.size());
    for (const auto& r : gnu.relocs) {
        bool found = false;
        for (const auto& f : a.fixups)
            found = found || (f.fieldOffset == static_cast<int32_t>(r.offset) &&
                              f.labelAddress == static_cast<int32_t>(r.addend));
        EXPECT_TRUE(found) << "no fix-up for the relocation at " << r.offset;
        for (int k = 0; k < 4; ++k)
            expected[r.offset + static_cast<uint32_t>(k)] =
                static_cast<char>(r.addend >> (24 - 8 * k));
    }
    // Compared in pieces so that a difference shows where it is.
    const std::size_t head = 64;
    EXPECT_EQ(Hex(a.code.substr(0, head)), Hex(expected.substr(0, head)));
    const std::size_t tail = a.code.size() - 24;
    EXPECT_EQ(Hex(a.code.substr(tail)), Hex(expected.substr(tail)));
    EXPECT_EQ(a.code, expected);
}

TEST(Relaxation, ProgramsWithinReachKeepTheirShortForms) {
    const std::string text = test::Text({"start:", "\tbra\tfar", "\tlea.l\tfar(pc),a0",
                                         "\tdbra\td1,start", "far:", "\trts", "big\tds\t40000"});
    Assembly a;
    a.Run(text);
    ASSERT_TRUE(a.messages.empty()) << a.messages.front().text;
    EXPECT_EQ(Hex(a.code), "6000 000A 41FA 0006 51C9 FFF6 4E75");
    EXPECT_TRUE(a.fixups.empty());
}

// A reference within reach until the lines between it and its label grow: the passes repeat
// until no line grows, and every label keeps the address its references use.
TEST(Relaxation, GrowthThatPushesAnotherReferenceOutOfReach) {
    // "bra mid" reaches with 32766 while the three branches after it are short; they must grow
    // (their label lies further), which pushes "mid" out of reach.
    std::string t = "start:\r\n\tbra\tmid\r\n";
    for (int i = 0; i < 3; ++i) t += "\tbra\tend\r\n";
    for (int i = 0; i < 16376; ++i) t += "\tnop\r\n";
    t += "mid:\r\n";
    for (int i = 0; i < 11; ++i) t += "\tnop\r\n";
    t += "end:\r\n\trts\r\n";
    Assembly a;
    a.Run(t);
    ASSERT_TRUE(a.messages.empty()) << a.messages.front().text;
    int32_t mid = 0, end = 0;
    ASSERT_TRUE(a.LabelAddress("mid", mid));
    ASSERT_TRUE(a.LabelAddress("end", end));
    EXPECT_EQ(mid, 4 * 6 + 16376 * 2);
    EXPECT_EQ(static_cast<int>(a.code.size()), end + 2);
    const std::string expectedStart =
        "4EF9 0000 " + Hex(std::string{static_cast<char>(mid >> 8), static_cast<char>(mid & 255)});
    EXPECT_EQ(Hex(a.code.substr(0, 6)), expectedStart);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(Hex(a.code.substr(6 * k, 2)), "4EF9");
    ASSERT_EQ(a.fixups.size(), 4u);
    EXPECT_EQ(a.fixups[0].labelAddress, mid);
    EXPECT_EQ(a.fixups[0].fieldOffset, 2);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(a.fixups[static_cast<std::size_t>(k)].labelAddress, end);
}

}  // namespace
}  // namespace qor
