// The register check: it catches a value kept in a scratch register across a call, and the
// compiler's output passes it (the examples, and thousands of generated programs).
#include <random>

#include "TestSupport.h"
#include "core/compiler/RegisterCheck.h"
#include "core/project/ProjectIO.h"

namespace qor::compiler::test {
namespace {

// Each fixture is a code sequence the compiler used to emit; the check names the register.
TEST(RegisterCheck, CatchesValuesKeptAcrossCalls) {
    // Each fixture carries a label for the trace, the assembly text, the register the check must
    // name, and the 1-based line it must report.
    struct Case {
        const char* what;
        std::string text;
        const char* reg;
        int line;  // of the reading instruction
    };
    const std::string caller = Asm({"_main:", "bsr F", "move.w d0,d1", "rts"});
    const Case cases[] = {
        // A function with a local array: the result in d0, then the block released by a ROM call.
        {"result across the release",
         caller + Asm({"F:", "move.w 8(a7),d1", "add.w #1,d1", "move.w d1,d0", "move.l a7,a4",
                       "move.l (a4),a4", "move.l a4,-(a7)", "ROM_CALL HeapFreePtr", "add.l #4,a7",
                       "add.l #8,a7", "rts"}),
         "d0", 15},
        // A public array's address taken before an index that calls rand.
        {"address across an index call",
         Asm({"_main:", "move.l #7,d1", "lea.l field(pc),a0", "move.l d1,-(a7)", "bsr rand",
              "move.w d0,d1", "add.l d1,a0", "move.l (a7)+,d1", "move.w d1,(a0)", "rts"}),
         "a0", 7},
        // A string element's base in a4 before an index that calls a user function using strings.
        {"read pointer across a user call",
         Asm({"_main:", "lea.l names(pc),a4", "bsr Idx", "add.l d0,a4", "move.b (a4)+,d1", "rts",
              "Idx:", "move.l a7,a4", "move.w #2,d0", "rts"}),
         "a4", 4},
    };
    // F and Idx are listed as returning a number, so d0 after their calls counts as a result. Each
    // case should then report exactly one problem, the register kept across the call.
    FunctionResults functions;
    functions.numeric = {"F", "Idx"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto problems = CheckRegisters(c.text, functions);
        // ASSERT rather than EXPECT: a wrong count returns from the whole test, which skips the
        // remaining cases and never indexes an empty vector.
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].reg, c.reg);
        EXPECT_EQ(problems[0].line, c.line) << problems[0].Describe();
    }
}

// Saves on the stack, results, and routines that restore what they change are not problems.
TEST(RegisterCheck, AcceptsSavedRegistersAndResults) {
    // d3 survives "bsr G" because G saves and restores d3-d7/a2-a6 with movem. a0 survives because
    // it is pushed before the call and popped after. After HeapAllocPtr, the read of a0 passes
    // while the read of d0 is flagged.
    const std::string text = Asm({"_main:",
                                  "move.l #1,d3",
                                  "move.l a0,-(a7)",
                                  "bsr G",
                                  "move.l (a7)+,a0",
                                  "move.l (a0),d1",
                                  "add.l d3,d1",
                                  "pea.l 10",
                                  "ROM_CALL HeapAllocPtr",
                                  "add.l #4,a7",
                                  "move.l a0,a1",
                                  "move.w d0,d2",
                                  "rts",
                                  "G:",
                                  "movem.l d3-d7/a2-a6,-(a7)",
                                  "move.l #5,d3",
                                  "move.l #0,a6",
                                  "movem.l (a7)+,d3-d7/a2-a6",
                                  "move.w #1,d0",
                                  "rts"});
    FunctionResults functions;
    // G is declared numeric, although nothing reads d0 after "bsr G"; its final "move.w #1,d0" is
    // its result.
    functions.numeric = {"G"};
    const auto problems = CheckRegisters(text, functions);
    // Only d0 after HeapAllocPtr, which returns nothing there.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].reg, "d0");
}

// Each bundled example is opened from the source tree, compiled, and must build before the
// register check runs on the compiled result.
TEST(RegisterCheck, ExamplesAreClean) {
    for (const char* example : {"demo/demo.qpr", "game/game.qpr"}) {
        SCOPED_TRACE(example);
        Project project;
        ScriptedUserInterface ui;
        Workspace ws{ui};
        const std::string path = std::string(QOR_SOURCE_DIR) + "/examples/" + example;
        // OpenProject gets both the full path and the relative example name. It reports through a
        // result whose Ok() must hold before compiling.
        ASSERT_TRUE(OpenProject(project, ws, path, example).Ok());
        RecordingOutput out;
        const CompileResult r = CompileProject(project, out);
        // On failure the recorded compiler output is printed, since the register check cannot run
        // without a result.
        ASSERT_FALSE(r.Failed) << out.All();
        ExpectRegistersClean(r);
    }
}

// Random programs built from the shapes that keep values across calls: calls in indices, in
// string pieces and in operands, arrays in functions, strings that read their target.
class ProgramGenerator {
public:
    // The seed fully determines the program. The test seeds generator n with n, so a failing
    // program number can be rebuilt exactly.
    explicit ProgramGenerator(unsigned seed) : rng_(seed) {}

    // A fixed header declares three publics and three functions, Fi, Fs and Fl, each with a local
    // array, as in the first fixture. MAIN with five locals follows, then 3 to 10 random
    // statements. Lines end in "\r\n", as in project sources.
    std::string Program() {
        std::string s =
            "Public pn[4] as Integer\r\nPublic ps[3] as String\r\nPublic pl as Long\r\n";
        s += "Function Fi(n as Integer) as Integer\r\nLocal buf[3] as Integer\r\nLocal q as "
             "String\r\n";
        s += "q = \"k\" & n\r\nbuf[1] = n\r\nReturn buf[1] + pn[Random(4)] * " +
             std::to_string(Pick(3)) + "\r\n";
        s += "Function Fs(t as String) as String\r\nLocal w[2] as String\r\nw[0] = t\r\nReturn "
             "w[0] & \"!\"\r\n";
        s += "Function Fl(a as Long) as Long\r\nLocal v[2] as Long\r\nv[0] = a * 3\r\nReturn v[0] "
             "/ 2\r\n";
        s += "Procedure MAIN\r\nLocal i as Integer\r\nLocal l as Long\r\nLocal s as String\r\n"
             "Local la[4] as Integer\r\nLocal sa[3] as String\r\n";
        // Pick(8) yields 0..7, so MAIN gets between 3 and 10 top-level statements.
        const int statements = 3 + Pick(8);
        for (int k = 0; k < statements; ++k) s += Statement(0);
        return s;
    }

private:
    // Returns a uniform value in 0..n-1. With n = 1 it is always 0. Every draw advances rng_, so
    // the order of calls shapes the whole program.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    std::string Int(int depth) {
        // Past depth 2 only the three leaves (literal, i, la[k]) can be picked, which ends the
        // recursion. Below that, 9 choices include calls, Random and operators, and Pick returning
        // 8 falls to the default.
        switch (depth > 2 ? Pick(3) : Pick(9)) {
            case 0:
                return std::to_string(Pick(5));
            case 1:
                return "i";
            case 2:
                return "la[" + std::to_string(Pick(4)) + "]";
            case 3:
                return "Fi(" + Int(depth + 1) + ")";
            case 4:
                return "pn[Random(4)]";
            case 5:
                return "(" + Int(depth + 1) + " + " + Int(depth + 1) + ")";
            case 6:
                return Int(depth + 1) + " * " + Int(depth + 1);
            case 7:
                return Int(depth + 1) + " / " + Int(depth + 1);
            default:
                // Two calls inside one index, the shape where an address or partial index must
                // survive a call.
                return "la[Fi(" + std::to_string(Pick(3)) + ") - Fi(0)]";
        }
    }
    std::string Long(int depth) {
        // Past depth 2 only a literal (0..99999) or l can be picked. Shallower, Fl calls and
        // products or quotients may nest.
        switch (depth > 2 ? Pick(2) : Pick(5)) {
            case 0:
                return std::to_string(Pick(100000));
            case 1:
                return "l";
            case 2:
                return "Fl(" + Long(depth + 1) + ")";
            case 3:
                return Long(depth + 1) + " * " + Long(depth + 1);
            default:
                return Long(depth + 1) + " / " + Long(depth + 1);
        }
    }
    // Builds 1 to 3 pieces joined by " & ". Past depth 1 only the literal, s or ps[k] remain. The
    // default piece is an Integer expression converted inside the string.
    std::string Str(int depth) {
        std::string s;
        const int pieces = 1 + Pick(3);
        for (int k = 0; k < pieces; ++k) {
            if (k > 0) s += " & ";
            switch (depth > 1 ? Pick(3) : Pick(7)) {
                case 0:
                    s += "\"x\"";
                    break;
                case 1:
                    s += "s";
                    break;
                case 2:
                    s += "ps[" + std::to_string(Pick(3)) + "]";
                    break;
                case 3:
                    s += "Fs(" + Str(depth + 1) + ")";
                    break;
                case 4:
                    // A string element whose index calls Fi: the element's base must not be kept
                    // in a scratch register across that call, as in the third fixture.
                    s += "sa[Fi(0) - " + std::to_string(1 + Pick(2)) + " + 1]";
                    break;
                case 5:
                    s += "ps[Fi(" + std::to_string(Pick(2)) + ")]";
                    break;
                default:
                    s += Int(depth + 1);
            }
        }
        return s;
    }
    // At depth 2 and deeper only the six simple statements are drawn, so If and For nest at most
    // two levels below MAIN's top.
    std::string Statement(int depth) {
        switch (depth > 1 ? Pick(6) : Pick(9)) {
            case 0:
                return "i = " + Int(0) + "\r\n";
            case 1:
                return "l = " + Long(0) + "\r\n";
            case 2:
                return "s = " + Str(0) + "\r\n";
            case 3:
                return "pn[Random(4)] = " + Int(0) + "\r\n";
            case 4:
                return "ps[Fi(" + std::to_string(Pick(2)) + ")] = " + Str(0) + "\r\n";
            case 5:
                return "la[Fi(0) + " + std::to_string(Pick(2)) + "] = " + Int(0) + "\r\n";
            case 6:
                return "If 0 + " + Int(0) + " > " + Int(0) + " Then\r\n" + Statement(depth + 1) +
                       "EndIf\r\n";
            case 7:
                // The loop reuses i, so any assignment to i in the body changes the iteration
                // count, which is still valid source.
                return "For i = 0 To 2\r\n" + Statement(depth + 1) + "Next\r\n";
            default:
                return "Locate 0, 0, " + Str(0) + ", 1\r\n";
        }
    }
    // One engine serves all Pick calls. Adding or reordering a Pick changes every program produced
    // for the same seed.
    std::mt19937 rng_;
};

// Seeds 0..2999 each give one program. A compile failure is recorded and skipped. The first
// register problem stops the loop with the source printed. Since compiled then falls short of
// kPrograms, that also fails the final count.
TEST(RegisterCheck, GeneratedProgramsAreClean) {
    constexpr int kPrograms = 3000;
    int compiled = 0;
    for (int n = 0; n < kPrograms; ++n) {
        ProgramGenerator gen(static_cast<unsigned>(n));
        const std::string source = gen.Program();
        Project project;
        AddModule(project, "M", source);
        RecordingOutput out;
        const CompileResult r = CompileProject(project, out);
        if (r.Failed) {
            ADD_FAILURE() << "program " << n << " does not compile:\n" << out.All() << source;
            continue;
        }
        ++compiled;
        // Here the function results come from ResultsOf on the compiled functions, not from a
        // hand-written list as in the fixtures.
        const auto problems = CheckRegisters(r.Text, ResultsOf(r.Functions));
        if (!problems.empty()) {
            ADD_FAILURE() << "program " << n << ": " << problems[0].Describe() << "\n" << source;
            break;
        }
    }
    EXPECT_EQ(compiled, kPrograms);
}

}  // namespace
}  // namespace qor::compiler::test
