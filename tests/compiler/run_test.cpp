// Whole programs compiled, assembled by GNU as and run on an emulated 68000: the generated code
// does what the source says.
#include "Run68k.h"
#include "TestSupport.h"

namespace qor::compiler::test {
namespace {

// Compiles one module, checks its registers, and runs it on the emulator. On a compile failure it
// returns an empty ProgramRun, which callers spot through empty symbols and then skip their value
// checks.
ProgramRun Compile(const std::string& source) {
    const auto project = std::make_unique<Project>();
    AddModule(*project, "M", source);
    RecordingOutput out;
    const CompileResult r = CompileProject(*project, out);
    EXPECT_FALSE(r.Failed) << out.All();
    if (r.Failed) return {};
    ExpectRegistersClean(r);
    ProgramRun run = RunProgram(r.Text);
    // An empty machine error means the emulated run finished without a fault.
    EXPECT_EQ(run.machine.error, "");
    return run;
}

TEST(Run, LoopsAndConditions) {
    const ProgramRun run = Compile(Source({
        "Public sum as Integer",
        "Public down as Integer",
        "Public steps as Integer",
        "Public none as Integer",
        "Public whiles as Integer",
        "Public untils as Integer",
        "Public picks as Long",
        "Procedure MAIN",
        "Local i as Integer",
        "Local n as Integer",
        "For i = 1 To 10",
        "sum = sum + i",
        "Next",
        "For i = 10 To 1 Step -3",
        "down = down * 10 + i",
        "Next",
        "For i = 0 To 9 Step 4",
        "steps = steps + 1",
        "Next",
        "For i = 5 To 1",
        "none = none + 1",
        "Next",
        "n = 0",
        "Do While n < 7",
        "n = n + 1",
        "whiles = whiles + 1",
        "Loop",
        "n = 0",
        "Do",
        "untils = untils + 1",
        "n = n + 2",
        "Loop While n < 5",
        "For i = 0 To 5",
        "If i = 0 Or i = 5 Then",
        "picks = picks * 10 + 1",
        "ElseIf i > 1 And i < 4 And Not i = 3 Then",
        "picks = picks * 10 + 2",
        "ElseIf (i = 1 Or i = 3) And i <> 1 Then",
        "picks = picks * 10 + 3",
        "Else",
        "picks = picks * 10 + 4",
        "EndIf",
        "Next",
    }));
    if (run.symbols.empty()) return;
    EXPECT_EQ(run.Word("sum"), 55);
    // Step -3 from 10 gives 10, 7, 4, 1, and down builds those digits one by one:
    // ((10*10+7)*10+4)*10+1 = 10741.
    EXPECT_EQ(run.Word("down"), 10741);  // 10, 7, 4, 1
    EXPECT_EQ(run.Word("steps"), 3);     // 0, 4, 8
    EXPECT_EQ(run.Word("none"), 0);
    EXPECT_EQ(run.Word("whiles"), 7);
    // Loop While tests after the body, so n goes 2, 4, 6 and the body runs 3 times.
    EXPECT_EQ(run.Word("untils"), 3);
    // i from 0 to 5 picks branches 1, 4, 2, 3, 4, 1. i=1 fails the third test through i <> 1, and
    // i=3 fails the second through Not i = 3. picks is a Long because 142341 does not fit in 16
    // bits.
    EXPECT_EQ(run.Long("picks"), 142341);
}

TEST(Run, StringsNumbersAndTheBufferLimit) {
    const ProgramRun run = Compile(Source({
        "Public a as String",
        "Public b as String",
        "Public c as String",
        "Public d as String",
        "Public e as String",
        "Public eq as Integer",
        "Public big as Long",
        "Procedure MAIN",
        "Local n as Integer",
        "Local t as String",
        "Local empty as String",
        "n = -42",
        "big = 0 - 2147483647 - 1",
        "a = \"Score: \" & n & \"!\" & (n + 50)",
        "t = \"0123456789012345678901234567890123456789\"",
        "b = t & t",
        "empty = \"\"",
        "c = empty & \"x\" & empty",
        "d = \"L\" & big",
        "e = t & \"abcdefghijklm\"",
        "If c = \"x\" And Not a = b Then",
        "eq = 1",
        "EndIf",
        "If b <> t & t Then",
        "eq = eq + 10",
        "EndIf",
    }));
    if (run.symbols.empty()) return;
    EXPECT_EQ(run.Text("a"), "Score: -42!8");
    // t & t would be 80 characters; the buffer keeps 49.
    EXPECT_EQ(run.Text("b"),
              std::string("0123456789012345678901234567890123456789012345678"));  // 49
    EXPECT_EQ(run.Text("c"), "x");
    EXPECT_EQ(run.Text("d"), "L-2147483648");
    // 40 digits plus 9 letters reach the 49-character limit, so "jklm" is dropped.
    EXPECT_EQ(run.Text("e"), "0123456789012345678901234567890123456789abcdefghi");
    // b and t & t are both cut to the same 49 characters, so they compare equal and the +10 is
    // never added.
    EXPECT_EQ(run.Word("eq"), 1);
}

TEST(Run, CallsRecordsAndArrays) {
    const ProgramRun run = Compile(Source({
        "Type Point",
        "x as Integer",
        "y as Integer",
        "EndType",
        "Public r1 as Integer",
        "Public r2 as String",
        "Public r3 as Long",
        "Public r4 as Integer",
        "Public r5 as Integer",
        "Public grid[3,4] as Integer",
        "Public r6 as Integer",
        "Public gp as Point",
        "Public r7 as Integer",
        "Public r8 as Integer",
        "Public r9 as Integer",
        "Procedure MAIN",
        "Local p as Point",
        "Local q as Point",
        "Local arr[2,3] as Long",
        "Local i as Integer",
        "Local pts[2] as Point",
        "p.x = 3",
        "p.y = 4",
        "q = p",
        "r1 = Dist(q, 10)",
        "r2 = \"<\" & Greet(\"Bob\", 7) & \">\"",
        "arr[1,2] = 70000",
        "arr[0,1] = 5",
        "r3 = arr[1,2] + arr[0,1]",
        "For i = 0 To 2",
        "grid[i, 3] = i * 10",
        "Next",
        "r4 = grid[2,3] + grid[1,3]",
        "r9 = 1 + 2 * grid[2,3]",
        "If p = q Then",
        "r5 = 1",
        "EndIf",
        "q.y = 9",
        "If p <> q Then",
        "r5 = r5 + 2",
        "EndIf",
        "r6 = Fact(6) / 8",
        "If r6 = Fact(3) * 15 Then",
        "r6 = r6 + 1",
        "EndIf",
        "gp.x = 11",
        "gp.y = 22",
        "q = MakeP()",
        "r7 = q.x * 100 + q.y",
        "pts[1].y = 5",
        "pts[1].x = 6",
        "pts[0].y = 1",
        "r8 = pts[1].x * 10 + pts[1].y + pts[0].y * 100",
        "Function Dist(pt as Point, k as Integer) as Integer",
        "Return pt.x * k + pt.y",
        "Function Greet(who as String, n as Integer) as String",
        "Return who & \" x\" & n",
        "Function MakeP() as Point",
        "Return gp",
        "Function Fact(n as Integer) as Integer",
        "If n < 2 Then",
        "Return 1",
        "EndIf",
        "Return n * Fact(n - 1)",
    }));
    if (run.symbols.empty()) return;
    // Dist(q, 10) = 3 * 10 + 4 = 34 with q copied from p.
    EXPECT_EQ(run.Word("r1"), 34);
    EXPECT_EQ(run.Text("r2"), "<Bob x7>");
    EXPECT_EQ(run.Long("r3"), 70005);
    // grid[2,3] = 20 and grid[1,3] = 10, so r4 = 30 and r9 = 1 + 2 * 20.
    EXPECT_EQ(run.Word("r4"), 30);
    EXPECT_EQ(run.Word("r9"), 41);  // the term's d2 survives the element's offset code
    // p = q gives 1. After q.y = 9 they differ, giving +2.
    EXPECT_EQ(run.Word("r5"), 3);
    // Fact(6) / 8 = 720 / 8 = 90 and Fact(3) * 15 = 90, so the branch runs and adds 1.
    EXPECT_EQ(run.Word("r6"), 91);  // Fact compares in d5 too: the left value survives the call
    EXPECT_EQ(run.Word("r7"), 1122);
    EXPECT_EQ(run.Word("r8"), 165);
}

}  // namespace
}  // namespace qor::compiler::test
