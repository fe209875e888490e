// The reference interpreter, one table per language feature: programs and the trace lines they
// must print, programs it must refuse, and runs it must stop as undefined.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/interp/Interpreter.h"

namespace qor::interp::test {
namespace {

std::string Source(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

Result RunMain(const std::vector<std::string>& lines, const Options& options = {}) {
    return Interpret({{"Main", Source(lines)}}, options);
}

struct Row {
    const char* what;
    std::vector<std::string> source;
    std::vector<std::string> trace;
};

void Check(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Result r = RunMain(row.source);
        EXPECT_EQ(r.ending, Ending::Returned) << r.message << " (line " << r.line << ")";
        EXPECT_EQ(Joined(r.trace), Joined(row.trace));
    }
}

// Shows one Integer, Long or String expression on row y.
std::string Show(int y, const std::string& expr) {
    return "Locate 0, " + std::to_string(y) + ", \"\" & " + expr + ", 1";
}
std::string Shown(int y, const std::string& text) {
    return "DrawStr 0 " + std::to_string(y) + " \"" + text + "\" 1";
}

TEST(Interp, IntegerArithmeticWrapsOnSixteenBits) {
    Check({
        {"sum, product, overflow",
         {"Procedure MAIN", "Local a as Integer", "a = 32767", "a = a + 1", Show(0, "a"),
          Show(8, "300 * 300"), Show(16, "-5 - 3 * 2"), Show(24, "(2 + 3) * (4 - 9)")},
         {Shown(0, "-32768"), Shown(8, "24464"), Shown(16, "-11"), Shown(24, "-25")}},
        {"division truncates, by zero gives 0",
         {"Procedure MAIN", "Local z as Integer", "z = 0", Show(0, "-7 / 2"), Show(8, "7 / z"),
          Show(16, "(0 - 32767 - 1) / (0 - 1)"), Show(24, "100 / 7 * 7")},
         {Shown(0, "-3"), Shown(8, "0"), Shown(16, "-32768"), Shown(24, "98")}},
        {"operators of one level apply left to right",
         {"Procedure MAIN", Show(0, "20 - 5 - 3"), Show(8, "64 / 4 / 2"), Show(16, "7 * 3 / 2")},
         {Shown(0, "12"), Shown(8, "8"), Shown(16, "10")}},
    });
    EXPECT_EQ(RunMain({"Procedure MAIN", "Local z as Integer", "z = 0", "z = 5 / z"})
                  .notes.count(notes::IntegerDivisionByZero),
              1u);
}

TEST(Interp, LongArithmeticAndLiteralTypes) {
    Check({
        {"wrap and division",
         {"Procedure MAIN", "Local b as Long", "b = 2147483647", "b = b + 1", Show(0, "b"),
          Show(8, "100000 * 3 + 17"), Show(16, "0 - 7 / 2 * 100000"), Show(24, "b / 0")},
         {Shown(0, "-2147483648"), Shown(8, "300017"), Shown(16, "-300000"), Shown(24, "0")}},
        {"implicit declarations take the literal's type",
         {"Procedure MAIN", "n = 30000", "n = n + n", "m = 40000", "m = m + m", Show(0, "n"),
          Show(8, "m")},
         {Shown(0, "-5536"), Shown(8, "80000")}},
    });
}

TEST(Interp, StringsAreCutAtFortyNineCharactersAndAtAZeroByte) {
    Check({
        {"concatenation and numbers",
         {"Procedure MAIN", "Local s as String", "Local n as Integer", "n = -42",
          "s = \"Score: \" & n & \"!\" & (n + 50)", "Locate 0, 0, s, 1"},
         {Shown(0, "Score: -42!8")}},
        {"limit",
         {"Procedure MAIN", "Local t as String", "t = \"0123456789012345678901234567890123456789\"",
          "t = t & t", "Locate 0, 0, t, 1", Show(8, "Len(t)")},
         {Shown(0, "0123456789012345678901234567890123456789012345678"), Shown(8, "49")}},
        {"a zero byte ends the text, later pieces still run",
         {"Procedure MAIN", "Local s as String", "s = \"ab\" & Chr(0) & Tick()",
          "Locate 0, 0, s, 1", "Function Tick() as String", "Locate 0, 8, \"t\", 1",
          "Return \"cd\""},
         {Shown(8, "t"), Shown(0, "ab")}},
        {"an assignment may read its own target",
         {"Procedure MAIN", "Local t as String", "t = \"5\"", "t = \"0\" & t", "t = t & t",
          "Locate 0, 0, t, 1"},
         {Shown(0, "0505")}},
        {"a number may come first",
         {"Procedure MAIN", "Local s as String", "s = \"x\"", "s = 5 & s & 70000",
          "Locate 0, 0, s, 1"},
         {Shown(0, "5x70000")}},
        {"escapes in the trace",
         {"Procedure MAIN", "Locate 0, 0, \"a\" & Chr(34) & Chr(92) & Chr(200), 1"},
         {"DrawStr 0 0 \"a\\x22\\x5C\\xC8\" 1"}},
        {"a String function's result gets the room left",
         {"Procedure MAIN", "Local s as String",
          "s = \"0123456789012345678901234567890123456789012345\" & F()", "Locate 0, 0, s, 1",
          "Function F() as String", "Return \"abcdef\""},
         {Shown(0, "0123456789012345678901234567890123456789012345abc")}},
    });
}

TEST(Interp, StringBuiltIns) {
    Check({
        {"Left Right Mid and their edges",
         {"Procedure MAIN", "Local s as String", "s = \"abcdef\"",
          "Locate 0, 0, Left(s, 3) & \"|\" & Left(s, 0) & \"|\" & Left(s, 99), 1",
          "Locate 0, 8, Right(s, 2) & \"|\" & Right(s, 9) & \"|\" & Right(s, -1), 1",
          "Locate 0, 16, Mid(s, 2, 3) & \"|\" & Mid(s, 0, 2) & \"|\" & Mid(s, 9, 2), 1"},
         {Shown(0, "abc||abcdef"), Shown(8, "ef|abcdef|"), Shown(16, "bcd|ab|")}},
        {"ValInt ValLong Len Chr AbsInt",
         {"Procedure MAIN", Show(0, "ValInt(\"123\") + ValInt(\"-45x6\")"),
          Show(8, "ValInt(\"40000\")"), Show(16, "ValLong(\"-100000\")"),
          Show(24, "Len(\"\") + Len(\"hello\")"), Show(32, "AbsInt(-5) + AbsInt(7)"),
          Show(40, "AbsInt(0 - 32767 - 1)"), "Locate 0, 48, Chr(65) & Chr(322), 1"},
         {Shown(0, "78"), Shown(8, "-25536"), Shown(16, "-100000"), Shown(24, "5"), Shown(32, "12"),
          Shown(40, "-32768"), Shown(48, "AB")}},
        {"Rand and Random follow the calculator's generator",
         {"Procedure MAIN", Show(0, "Rand()"), Show(8, "Rand()"), Show(16, "Random(6)"),
          Show(24, "Random(6)"), Show(32, "Random(6)")},
         {Shown(0, "18046"), Shown(8, "32432"), Shown(16, "0"), Shown(24, "5"), Shown(32, "3")}},
    });
}

TEST(Interp, ControlFlow) {
    Check({
        {"For with and without Step",
         {"Procedure MAIN", "Local i as Integer", "Local t as Integer", "t = 0",
          "For i = 10 To 1 Step -3", "t = t * 10 + i", "Next", Show(0, "t"), "For i = 5 To 1",
          "t = 0", "Next", Show(8, "t & \",\" & i"), "For i = 0 To 9 Step 4", "t = t + 1", "Next",
          Show(16, "t & \",\" & i")},
         {Shown(0, "10741"), Shown(8, "10741,5"), Shown(16, "10744,12")}},
        {"the end of a For is read before every pass",
         {"Procedure MAIN", "Local i as Integer", "Local e as Integer", "e = 3", "For i = 1 To e",
          "e = e - 1", "Next", Show(0, "i & \",\" & e")},
         {Shown(0, "3,1")}},
        {"Do While and Loop While",
         {"Procedure MAIN", "Local n as Integer", "n = 0", "Do While n < 7", "n = n + 1", "Loop",
          "Do", "n = n + 2", "Loop While n < 5", Show(0, "n")},
         {Shown(0, "9")}},
        {"If, ElseIf, Else and Not",
         {"Procedure MAIN", "Local i as Integer", "For i = 0 To 5", "If i = 0 Or i = 5 Then",
          Show(0, "i"), "ElseIf i > 1 And i < 4 And Not i = 3 Then", Show(8, "i"),
          "ElseIf (i = 1 Or i = 3) And i <> 1 Then", Show(16, "i"), "Else", Show(24, "i"), "EndIf",
          "Next"},
         {Shown(0, "0"), Shown(24, "1"), Shown(8, "2"), Shown(16, "3"), Shown(24, "4"),
          Shown(0, "5")}},
        {"And and Or stop early",
         {"Procedure MAIN", "If 1 = 2 And Say(1) = 1 Then", "EndIf", "If 1 = 1 Or Say(2) = 1 Then",
          "EndIf", "If 1 = 2 Or Say(3) = 1 Then", "EndIf", "Function Say(n as Integer) as Integer",
          Show(0, "n"), "Return n"},
         {Shown(0, "3")}},
        {"Return leaves loops and ends MAIN",
         {"Procedure MAIN", Show(0, "First()"), "Return", Show(8, "1"),
          "Function First() as Integer", "Local i as Integer", "For i = 1 To 10",
          "If i * i > 20 Then", "Return i", "EndIf", "Next", "Return 0"},
         {Shown(0, "5")}},
        {"a declaration inside a loop is one variable",
         {"Procedure MAIN", "Local i as Integer", "For i = 1 To 3", "sq = i * i",
          "Local k as Integer", "k = i", "Next", Show(0, "sq & \",\" & i & \",\" & k")},
         {Shown(0, "9,4,3")}},
    });
}

TEST(Interp, ArraysRecordsAndPublics) {
    Check({
        {"row-major arrays, local and public",
         {"Public grid[3,4] as Integer", "Procedure MAIN", "Local arr[2,3] as Long",
          "Local i as Integer", "arr[1,2] = 70000", "arr[0,1] = 5", "For i = 0 To 2",
          "grid[i, 3] = i * 10", "Next", Show(0, "arr[1,2] + arr[0,1]"),
          Show(8, "grid[2,3] + grid[1,3] + grid[0,0]")},
         {Shown(0, "70005"), Shown(8, "30")}},
        {"publics start at zero and empty",
         {"Public n as Integer", "Public s as String", "Procedure MAIN",
          "Locate 0, 0, \"[\" & s & n & \"]\", 1"},
         {Shown(0, "[0]")}},
        {"records: copy, compare, fields of elements",
         {"Type Point", "x as Integer", "y as Integer", "EndType", "Procedure MAIN",
          "Local p as Point", "Local q as Point", "Local ps[2] as Point", "p.x = 3", "p.y = 4",
          "q = p", "ps[1].x = q.x * 2", "If p = q Then", Show(0, "ps[1].x"), "EndIf", "q.y = 5",
          "If p <> q Then", Show(8, "q.y"), "EndIf"},
         {Shown(0, "6"), Shown(8, "5")}},
        {"functions returning records",
         {"Type Point", "x as Integer", "y as Integer", "EndType", "Procedure MAIN",
          "Local p as Point", "p = MakeP(6)", Show(0, "p.x & \",\" & p.y"),
          "Function MakeP(a as Integer) as Point", "Local q as Point", "q.x = a", "q.y = 0 - a * 2",
          "Return q"},
         {Shown(0, "6,-12")}},
        {"a record argument's String fields are the caller's own",
         {"Type Tag", "n as Integer", "s as String", "EndType", "Procedure MAIN", "Local t as Tag",
          "t.n = 1", "t.s = \"a\"", "Touch t", Show(0, "t.n & t.s"), "Procedure Touch(g as Tag)",
          "g.n = 9", "g.s = g.s & \"b\""},
         {Shown(0, "1ab")}},
    });
}

TEST(Interp, CallsPassArgumentsLastFirstAndRecurse) {
    Check({
        {"argument order",
         {"Procedure MAIN", "P Say(1), Say(2)", "Procedure P(a as Integer, b as Integer)",
          Show(16, "a * 10 + b"), "Function Say(n as Integer) as Integer", Show(0, "n"),
          "Return n"},
         {Shown(0, "2"), Shown(0, "1"), Shown(16, "12")}},
        {"String parameters are copies",
         {"Procedure MAIN", "Local s as String", "s = \"x\"", "P s", "Locate 0, 0, s, 1",
          "Procedure P(t as String)", "t = \"changed\""},
         {Shown(0, "x")}},
        {"recursion",
         {"Procedure MAIN", Show(0, "Fact(7)"), Show(8, "Fib(10)"),
          "Function Fact(n as Integer) as Integer", "If n < 2 Then", "Return 1", "EndIf",
          "Return n * Fact(n - 1)", "Function Fib(n as Integer) as Integer", "If n < 2 Then",
          "Return n", "EndIf", "Return Fib(n - 1) + Fib(n - 2)"},
         {Shown(0, "5040"), Shown(8, "55")}},
        {"modules share one name space",
         {"Public total as Integer", "Procedure MAIN", "Add 5", "Add 6", Show(0, "total"),
          "Procedure Add(n as Integer)", "total = total + n"},
         {Shown(0, "11")}},
    });
}

TEST(Interp, DisplayAndKeys) {
    Options keys;
    keys.keys = {65, 66, 257, 67, 13, 264};
    const Result r =
        RunMain({"Procedure MAIN", "Local s as String", "Font 2", "Line 0, 1, 20, 1, 1",
                 "DrawPixel 3, 4, 1", "Clear", "s = InputString(5, 6)",
                 "Locate 0, 0, s & GetKey(), 1", "Wait 20", "WaitKey"},
                keys);
    EXPECT_EQ(r.ending, Ending::WaitingForKey);
    EXPECT_EQ(Joined(r.trace),
              Joined({"FontSetSys 2", "DrawLine 0 1 20 1 1", "DrawPix 3 4 1", "ScreenClear",
                      "DrawStr 5 6 \"\" 4", "ngetchx -> 65", "DrawStr 5 6 \"A\" 4", "ngetchx -> 66",
                      "DrawStr 5 6 \"AB\" 4", "ngetchx -> 257", "DrawStr 5 6 \"A\" 4",
                      "ngetchx -> 67", "DrawStr 5 6 \"AC\" 4", "ngetchx -> 13", "ngetchx -> 264",
                      "DrawStr 0 0 \"AC264\" 1", "OSFreeTimer 6", "OSRegisterTimer 6 20"}));
    EXPECT_TRUE(IsComparedTraceLine("DrawStr 0 0 \"x\" 1"));
    EXPECT_FALSE(IsComparedTraceLine("HeapAllocPtr 3840"));
    EXPECT_FALSE(IsComparedTraceLine("OSTimerExpired 6"));
}

TEST(Interp, RefusesWhatTheLanguageRejects) {
    const struct {
        std::vector<std::string> source;
        const char* message;
    } rows[] = {
        {{"Procedure P"}, "ERROR: No main procedure: the program needs a Procedure MAIN"},
        {{"Procedure MAIN", "x = y + 1"}, "Undeclared:y"},
        {{"Procedure MAIN", "Local a as Integer", "Local b as Long", "b = 1", "a = b"},
         "Type mismatch:b is declared as Long"},
        {{"Procedure MAIN", "Local s as String", "If 5 = s Then", "EndIf"},
         "Type mismatch: can't compare"},
        {{"Procedure MAIN", "Local s as String", "s = \"a\"", "If s < \"b\" Then", "EndIf"},
         "Unacceptable comparator:<"},
        {{"Procedure MAIN", "If 1 = 1 Then"}, "If without EndIf"},
        {{"Procedure MAIN", "Do", "Loop"}, "Unexpected: "},
        {{"Procedure MAIN", "For i = 1 To 3", "Next"},
         "The variable must be explicitly declared:i"},
        {{"Procedure MAIN", "Foo 1, 2"}, "Syntax Error:Foo 1, 2"},
        {{"Procedure MAIN", "Locate 0, 0"}, "Wrong number of arguments"},
        {{"Procedure MAIN", "Return 1"}, "A procedure can't return a value"},
        {{"Procedure MAIN", "Local a[2] as Integer", "a = 1"}, "ERROR:Array expected:a"},
        {{"Procedure MAIN", "Local a[2] as Integer", "a[1, 1] = 1"}, "ERROR:Dimension :a"},
        {{"Type N", "n as N", "EndType", "Procedure MAIN"},
         "ERROR:Circular dependencies between types:N & N"},
        {{"Procedure MAIN", "Local s as String", "s = \"a\"", "If 5 & s = s Then", "EndIf"},
         "Multiple types in expression"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        const Result r = RunMain(row.source);
        EXPECT_EQ(r.ending, Ending::Refused);
        EXPECT_EQ(r.message, row.message);
    }
}

TEST(Interp, StopsOnWhatTheLanguageLeavesOpen) {
    const struct {
        std::vector<std::string> source;
        Ending ending;
        int line;
    } rows[] = {
        {{"Procedure MAIN", "Local a as Integer", "Locate 0, 0, \"\" & a, 1"},
         Ending::Undefined,
         3},
        {{"Procedure MAIN", "Local a[3] as Integer", "a[3] = 1"}, Ending::Undefined, 3},
        {{"Procedure MAIN", "Local i as Integer", "i = 0", "Do While i = 0", "Loop"},
         Ending::OutOfSteps,
         4},
        {{"Procedure MAIN", "Show", "Function F() as Integer", "Procedure Show",
          "Locate 0, 0, \"\" & F(), 1"},
         Ending::Undefined,
         5},
        {{"Procedure MAIN", "R 1", "Procedure R(n as Integer)", "R n + 1"}, Ending::Undefined, 4},
        {{"Procedure MAIN", "PutTile 1, 2, Ball"}, Ending::NotModelled, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        Options o;
        o.maxSteps = 10000;
        const Result r = RunMain(row.source, o);
        EXPECT_EQ(r.ending, row.ending) << r.message;
        EXPECT_EQ(r.line, row.line) << r.message;
    }
}

}  // namespace
}  // namespace qor::interp::test
