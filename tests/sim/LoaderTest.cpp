// Loading program files: checks of the file, placement, relocation, start and return.
#include <gtest/gtest.h>

#include "SimTestSupport.h"
#include "core/calc/VariableFile.h"

namespace qor::sim::test {
namespace {

// Each malformed file must fail with a message containing the expected phrase. It must also leave
// the calculator in the Empty state, with nothing half-loaded.
TEST(Loader, RejectsMalformedFiles) {
    // The valid file wraps a two-byte body, 0x4E 0x75 (the 68000 RTS opcode), as a TI-89 variable
    // named "ok" of type 0x21. Each bad case is a copy of it with one change.
    const std::vector<uint8_t> good = WrapVariable(ProgramContents({0x4E, 0x75}), "ok", 0x21, true);
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        const char* message;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, "too short"});
    cases.push_back(
        {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 3), "size field"});
    auto badSignature = good;
    badSignature[2] = 'X';
    cases.push_back({"signature", badSignature, "signature"});
    auto badChecksum = good;
    // The checksum sits in the final bytes, so flipping one bit of the last byte breaks it without
    // touching the header.
    badChecksum[good.size() - 1] ^= 0x40;
    cases.push_back({"checksum", badChecksum, "checksum"});
    auto badLength = good;
    // Bumping this header byte makes the stored variable length disagree with the contents.
    badLength[0x57] += 1;
    cases.push_back({"length word", badLength, "variable length"});
    // This body lacks the trailing program tag that ProgramContents adds, and the error message
    // names F3.
    cases.push_back(
        {"no tag", WrapVariable({0x4E, 0x75, 0x00, 0x00, 0x00}, "ok", 0x21, true), "F3"});
    // A type-0x1C data variable passes every structural check but must still be refused as a
    // program.
    cases.push_back({"data, not program",
                     WrapVariable({0x00, 'M', 'A', 'P', 'S', 0x00, 0xF8}, "map", 0x1C, true),
                     "not an assembly program"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Calculator calc(Model::Ti89);
        const Status s = calc.LoadProgram(c.file);
        ASSERT_FALSE(s.Ok());
        EXPECT_NE(s.Message().find(c.message), std::string::npos) << s.Message();
        EXPECT_EQ(calc.State(), RunState::Empty);
    }
}

TEST(Loader, ReadsHeaderFields) {
    // The name is stored lowercased and the folder defaults to main. The image is seven bytes for
    // the two-byte body.
    auto v = ReadVariableFile(WrapVariable(ProgramContents({0x4E, 0x75}), "MyProg", 0x21, false));
    ASSERT_TRUE(v.Ok()) << v.Message();
    EXPECT_EQ(v->signature, FileSignature::Ti92Plus);
    EXPECT_EQ(v->name, "myprog");
    EXPECT_EQ(v->folder, "main");
    EXPECT_EQ(v->image.size(), 2u + 2 + 2 + 1);
}

// The relocated long must hold the run-time address of its target, on both models.
TEST(Loader, AppliesRelocationsAndReturns) {
    // The program checks two things at run time. First, the relocated pointer equals the address
    // of target. Second, the long at 4(%sp) equals the program's own start address. Any mismatch
    // reaches illegal.
    const std::string body = R"(
start:  lea target(%pc),%a1
        cmp.l pointer(%pc),%a1
        bne.s bad
        move.l 4(%sp),%d0        | the system leaves the program address above the return
        lea start(%pc),%a1
        cmp.l %a1,%d0
        bne.s bad
        rts
bad:    illegal
        .even
pointer: .long 0
target: .word 0
)";
    const std::vector<uint8_t> code = Assemble(body);
    ASSERT_GE(code.size(), 8u);
    // target is the final word of the assembled code and pointer is the long just before it. For a
    // 30-byte body, target is offset 28 and the patched long is at offset 24.
    const auto target = static_cast<uint16_t>(code.size() - 2);
    const auto location = static_cast<uint16_t>(code.size() - 6);
    for (const bool ti89 : {true, false}) {
        SCOPED_TRACE(ti89 ? "TI-89" : "TI-92 Plus");
        // The relocation entry pairs the target offset with the location to patch. The loader
        // writes the run-time address of target into that long.
        const auto file =
            WrapVariable(ProgramContents(code, {{target, location}}), "reloc", 0x21, ti89);
        RunOptions options;
        options.ti89 = ti89;
        const RunResult r = RunProgram(file, options);
        EXPECT_EQ(r.state, RunState::Returned) << r.fault.Describe();
    }
    // Without the relocation entry the pointer stays 0 and the first check fails, by name.
    const RunResult r = RunProgram(WrapVariable(ProgramContents(code), "reloc", 0x21, true));
    EXPECT_EQ(r.state, RunState::Crashed);
    // The fault text numbers the failed check among the program's two bne.s bad branches and
    // quotes the compare and branch that led to it.
    EXPECT_EQ(r.fault.kind,
              "illegal instruction: check 1 of 2 failed (cmp.l pointer(%pc),%a1 / bne.s bad)");
}

TEST(Loader, StartsInUserModeWithStackAndTableProbesPass) {
    // Probes made by start-up code: user mode, a big stack, the routine count, the model bits.
    const RunResult r = RunSource(R"(
        move.w %sr,%d0
        btst #13,%d0
        bne.s bad
        cmp.l #0x1000,%sp
        bcs.s bad
        move.l 0xC8,%a0
        cmp.l #0x5B7,-4(%a0)
        bcs.s bad
        move.l %a0,%d0
        and.l #0x400000,%d0
        bne.s bad                | TI-89: table below $400000
        move.l 0x2F*4(%a0),%a1
        cmp.b #200,2(%a1)
        bcc.s bad                | ScrRect x1 < 200 means TI-89
        move.l %a0,%d0
        and.l #0xE00000,%d0
        move.l %d0,%a1
        move.l 0x104(%a1),%a1    | hardware parameter block
        cmp.w #22,(%a1)
        bls.s bad
        cmp.l #2,22(%a1)
        bne.s bad
        rts
bad:    illegal
)");
    // Reaching rts means every probe passed: supervisor bit clear, stack at or above 0x1000, a
    // large enough routine count before the table, and TI-89 model indications.
    EXPECT_EQ(r.state, RunState::Returned) << r.fault.Describe();
}

}  // namespace
}  // namespace qor::sim::test
