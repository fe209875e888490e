// Statements, blocks, conditions and string expressions: exact code and messages.
#include "TestSupport.h"

namespace qor::compiler::test {
namespace {

// Joins the lines into source text and compiles them as one block.
std::string Block(InProcedure& f, std::initializer_list<std::string> lines) {
    return f.b.CompileBlock(Source(lines));
}

// Integer comparison a = n against the local at offset off.
std::string Compare(const std::string& off, const std::string& n, const std::string& branch) {
    // Loads the local through d1 into d5, loads the literal into d1, compares, and takes the given
    // branch.
    return Asm({"move.w " + off + "(a7),d1", "move.w d1,d5", "move.w #" + n + ",d1", "cmp.w d1,d5",
                branch});
}

// b is at 0 and a at 2. Each false test falls through to the next ElseIf or to Else, and each
// taken branch jumps to the single EndIf1.
TEST(Blocks, IfWithTwoElseIfAndElse) {
    InProcedure f;
    f.Declare({"Local a as Integer", "Local b as Integer"});
    const auto set = [](const char* n) {
        return Asm({std::string("move.w #") + n + ",d1", "move.w d1,0(a7)"});
    };
    EXPECT_EQ(Block(f, {"If a = 1 Then", "b = 1", "ElseIf a = 2 Then", "b = 2", "ElseIf a = 3 Then",
                        "b = 3", "Else", "b = 4", "EndIf"}),
              Compare("2", "1", "bne ElseIf1") + Asm({"Then1:"}) + set("1") +
                  Asm({"bra EndIf1", "ElseIf1:"}) + Compare("2", "2", "bne ElseIf2") +
                  Asm({"Then2:"}) + set("2") + Asm({"bra EndIf1", "ElseIf2:"}) +
                  Compare("2", "3", "bne Else1") + Asm({"Then3:"}) + set("3") +
                  Asm({"bra EndIf1", "Else1:"}) + set("4") + Asm({"EndIf1:"}));
    EXPECT_FALSE(f.b.CompileFailed) << f.out.All();
}

TEST(Blocks, SimpleIfAndAndOrContinuationLabels) {
    InProcedure f;
    f.Declare({"Local x as Integer", "Local y as Integer", "Local z as Integer"});
    // x is at 4, y at 2, z at 0.
    EXPECT_EQ(Block(f, {"If x = 1 Then", "EndIf"}),
              Compare("4", "1", "bne EndIf1") + Asm({"Then1:", "EndIf1:"}));
    // x <= 0 skips to etq1 to try the Or part. If y > 0 also holds, the code jumps straight to
    // Then2. Otherwise it falls into the z test.
    EXPECT_EQ(Block(f, {"If x > 0 And y > 0 Or z = 1 Then", "EndIf"}),
              Compare("4", "0", "ble etq1") + Compare("2", "0", "bgt Then2") + Asm({"etq1:"}) +
                  Compare("0", "1", "bne EndIf2") + Asm({"Then2:", "EndIf2:"}));
    // A parenthesised condition that is not the last part gets its own label.
    EXPECT_EQ(Block(f, {"If (x = 1 Or y = 1) And Not z = 2 Then", "EndIf"}),
              Compare("4", "1", "beq parenEtq2") + Asm({"etq3:"}) +
                  Compare("2", "1", "bne EndIf3") + Asm({"parenEtq2:"}) +
                  Compare("0", "2", "beq EndIf3") + Asm({"Then3:", "EndIf3:"}));
    EXPECT_FALSE(f.b.CompileFailed) << f.out.All();
}

TEST(Blocks, LoopWhileNotKey) {
    InProcedure f;
    // The key test leaves its bit in d0, and bne repeats the loop while that bit is set.
    EXPECT_EQ(Block(f, {"Do", "Loop While Not(KEY89_ESC)"}),
              Asm({"_sysdo1:", "move.w #65534,d0", "rol.w #6,d0", "move.w d0,($600018)", "nop",
                   "nop", "nop", "nop", "nop", "nop", "nop", "move.b ($60001B),d0", "and.b #1,d0",
                   "tst.b d0", "bne _sysdo1", "_sysloop1:"}));
    f.Declare({"Local n as Integer"});
    // The condition is tested before the body. n >= 3 leaves through _sysloop2, and the body ends
    // by jumping back to _sysdo2.
    EXPECT_EQ(Block(f, {"Do While n < 3", "n = n + 1", "Loop"}),
              Asm({"_sysdo2:"}) + Compare("0", "3", "bge _sysloop2") +
                  Asm({"_sysetq1:", "move.w 0(a7),d1", "add.w #1,d1", "move.w d1,0(a7)",
                       "bra _sysdo2", "_sysloop2:"}));
}

TEST(Blocks, ForWithAndWithoutStep) {
    InProcedure f;
    f.Declare({"Local i as Integer"});
    const std::string incr = Asm({"move.w 0(a7),d1", "add.w #1,d1", "move.w d1,0(a7)"});
    // i is set, then tested against 10 before each pass. The body and the increment run only while
    // i <= 10.
    EXPECT_EQ(Block(f, {"For i = 1 To 10", "Next"}),
              Asm({"move.w #1,d1", "move.w d1,0(a7)", "_sysFor1:"}) +
                  Compare("0", "10", "bgt _sysNext1") + Asm({"_sysEtq1:"}) + incr +
                  Asm({"bra _sysFor1", "_sysNext1:"}));
    // The step's sign is tested at run time. For a step <= 0 the loop leaves when i < 1, otherwise
    // when i > 1. The step is then subtracted as 1.
    EXPECT_EQ(Block(f, {"For i = 10 To 1 Step -1", "Next"}),
              Asm({"move.w #10,d1", "move.w d1,0(a7)", "_sysFor2:", "move.w #0,d1", "sub.w #1,d1",
                   "move.w d1,d5", "move.w #0,d1", "cmp.w d1,d5", "ble _sysloop9", "_sysloop10:"}) +
                  Compare("0", "1", "bgt _sysNext2") + Asm({"bra _sysEtq2", "_sysloop9:"}) +
                  Compare("0", "1", "blt _sysNext2") +
                  Asm({"_sysEtq2:", "move.w 0(a7),d1", "sub.w #1,d1", "move.w d1,0(a7)",
                       "bra _sysFor2", "_sysNext2:"}));
    EXPECT_FALSE(f.b.CompileFailed) << f.out.All();
}

TEST(Conditions, StringComparisonUsesTwoBuffers) {
    InProcedure f;
    f.Declare({"Local s as String"});
    // Two 50-byte buffers are reserved. s is copied into the first (read at 104 = 100 + 4 for the
    // saved a5) and "AB" is written into the second. A byte mismatch releases both buffers and
    // jumps to EndIf1. Reaching the shared zero releases them and falls into Then1.
    EXPECT_EQ(Block(f, {"If s = \"AB\" Then", "EndIf"}),
              Asm({"sub.l #100,a7",   "move.l a7,a0",     "move.l a0,a6",     "move.l a5,-(a7)",
                   "lea.l 49(a6),a5", "move.l a7,a4",     "add.l #104,a4",    "sys_strcpy1:",
                   "tst.b (a4)",      "beq sys_strend1",  "cmpa.l a5,a6",     "bcc sys_strend1",
                   "move.b (a4)+,d1", "move.b d1,(a6)+",  "bra sys_strcpy1",  "sys_strend1:",
                   "move.b #0,(a6)+", "move.l (a7)+,a5",  "move.l a7,a0",     "add.l #50,a0",
                   "move.l a0,a6",    "move.b #65,(a6)+", "move.b #66,(a6)+", "move.b #0,(a6)+",
                   "move.l a7,a0",    "move.l a7,a4",     "add.l #50,a4",     "_sysloop1:",
                   "move.b (a0)+,d1", "move.b (a4)+,d2",  "cmp.b d1,d2",      "bne _sysloop2",
                   "tst.b d1",        "bne _sysloop1",    "add.l #100,a7",    "bra _sysloop3",
                   "_sysloop2:",      "add.l #100,a7",    "bra EndIf1",       "_sysloop3:",
                   "Then1:",          "EndIf1:"}));
    // The 100 bytes of buffers leave no entries in the table.
    EXPECT_EQ(f.b.Locals.Top(), 2);
    EXPECT_FALSE(f.b.CompileFailed) << f.out.All();
}

// a.x is at 6, a.y at 4, b.x at 2, b.y at 0.
TEST(Conditions, RecordComparisonFieldByField) {
    InProcedure f;
    f.b.DefineType("Point", {"x as Integer", "y as Integer"});
    f.Declare({"Local a as Point", "Local b as Point"});
    // a.x 6, a.y 4, b.x 2, b.y 0
    const auto cmp = [](const char* l, const char* r, const char* br) {
        return Asm({std::string("move.w ") + l + "(a7),d1", "move.w d1,d5",
                    std::string("move.w ") + r + "(a7),d1", "cmp.w d1,d5", br});
    };
    // For = every field must match, so any difference jumps to EndIf.
    EXPECT_EQ(
        Block(f, {"If a = b Then", "EndIf"}),
        cmp("6", "2", "bne EndIf1") + cmp("4", "0", "bne EndIf1") + Asm({"Then1:", "EndIf1:"}));
    // For <> the first difference jumps to Then. Otherwise the second pair decides: equal there
    // means skipping the block.
    EXPECT_EQ(Block(f, {"If a <> b Then", "EndIf"}), cmp("6", "2", "bne Then2") + Asm({"etq1:"}) +
                                                         cmp("4", "0", "beq EndIf2") +
                                                         Asm({"Then2:", "EndIf2:"}));
    EXPECT_FALSE(f.b.CompileFailed) << f.out.All();
}

// With true, CompileString ends the text with a zero byte; the empty literal without it emits
// nothing. A concatenation saves a5 and sets the limit to a6 + 49. Each piece is then read 4 bytes
// further up for the saved a5, e.g. t at 50 + 4 = 54. Label numbers keep rising across calls.
TEST(Strings, ExactCode) {
    InProcedure f;
    f.Declare(
        {"Local n as Integer", "Local s as String", "Local t as String", "Local u as String"});
    // n at 150, s at 100, t at 50, u at 0
    EXPECT_EQ(f.b.CompileString("\"AB\"", true),
              Asm({"move.b #65,(a6)+", "move.b #66,(a6)+", "move.b #0,(a6)+"}));
    EXPECT_EQ(f.b.CompileString("\"\"", false), "");
    const auto copy = [](const std::string& k) {
        return Asm({"sys_strcpy" + k + ":", "tst.b (a4)", "beq sys_strend" + k, "cmpa.l a5,a6",
                    "bcc sys_strend" + k, "move.b (a4)+,d1", "move.b d1,(a6)+",
                    "bra sys_strcpy" + k, "sys_strend" + k + ":"});
    };
    EXPECT_EQ(f.b.CompileString("t & u", true),
              Asm({"move.l a5,-(a7)", "lea.l 49(a6),a5", "move.l a7,a4", "add.l #54,a4"}) +
                  copy("1") + Asm({"move.l a7,a4", "add.l #4,a4"}) + copy("2") +
                  Asm({"move.b #0,(a6)+", "move.l (a7)+,a5"}));
    // n is formatted by sprintf into a 12-byte stack area and copied from there. n is read at 158
    // = 150 + 4 (a5) + 4 (a0). The area starts at 6(a7) after the 2-byte value and 4-byte format
    // address are pushed. 2 + 4 + 4 = 10 bytes are popped after the call.
    EXPECT_EQ(f.b.CompileString("\"Score: \" & n", true),
              Asm({"move.l a5,-(a7)", "lea.l 49(a6),a5", "move.b #83,(a6)+", "move.b #99,(a6)+",
                   "move.b #111,(a6)+", "move.b #114,(a6)+", "move.b #101,(a6)+",
                   "move.b #58,(a6)+", "move.b #32,(a6)+", "move.l a0,-(a7)", "move.w 158(a7),d1",
                   "sub.l #12,a7", "move.w d1,-(a7)", "pea.l _sysiformat(pc)", "pea.l 6(a7)",
                   "ROM_CALL sprintf", "add.l #10,a7", "move.l a7,a4"}) +
                  copy("3") +
                  Asm({"add.l #12,a7", "move.l (a7)+,a0", "move.b #0,(a6)+", "move.l (a7)+,a5"}));
    // After a piece of unknown length, a literal is written only while there is room.
    EXPECT_EQ(f.b.CompileString("t & \"!\"", true),
              Asm({"move.l a5,-(a7)", "lea.l 49(a6),a5", "move.l a7,a4", "add.l #54,a4"}) +
                  copy("4") +
                  Asm({"cmpa.l a5,a6", "bcc sys_strend5", "move.b #33,(a6)+",
                       "sys_strend5:", "move.b #0,(a6)+", "move.l (a7)+,a5"}));
    EXPECT_EQ(f.b.Locals.Top(), 5);
    EXPECT_FALSE(f.b.CompileFailed) << f.out.All();
}

TEST(Statements, AssignmentsExactCode) {
    InProcedure f;
    f.b.DefineType("Point", {"x as Integer", "y as Integer"});
    // grid's declaration emits code, kept in decl but not checked.
    std::string decl = f.Declare({"Local x as Integer", "Local grid[4,5] as Integer",
                                  "Local a as Point", "Local b as Point"});
    ASSERT_FALSE(f.b.CompileFailed) << f.out.All();
    // x 18, grid.dim2 16, dim1 14, dim 12, grid 8, a.x 6, a.y 4, b.x 2, b.y 0
    EXPECT_EQ(f.b.CompileStatement("x=5"), Asm({"move.w #5,d1", "move.w d1,18(a7)"}));
    EXPECT_EQ(f.b.CompileStatement("a = b"),
              Asm({"move.w 2(a7),d1", "move.w d1,6(a7)", "move.w 0(a7),d1", "move.w d1,4(a7)"}));
    // The index is the first subscript times the dimension word at 16(a7), read as 18 while 2
    // bytes are pushed, plus the second subscript. It is then doubled for 2-byte Integers and
    // added to the block pointer at 8(a7).
    EXPECT_EQ(f.b.CompileStatement("grid[2,3] = 7"),
              Asm({"move.l #0,d1",    "move.w d1,-(a7)",  "move.w d1,-(a7)", "move.w d2,-(a7)",
                   "move.w #2,d1",    "move.w d1,d3",     "move.w (a7)+,d2", "move.w (a7)+,d1",
                   "move.w d3,d2",    "muls.w 18(a7),d2", "move.w d2,d1",    "add.w #3,d1",
                   "move.w d1,d3",    "move.w (a7)+,d1",  "move.w d3,d1",    "muls.w #2,d1",
                   "move.l a7,a0",    "add.l #8,a0",      "move.l (a0),a0",  "add.l d1,a0",
                   "move.l a0,-(a7)", "move.w #7,d1",     "move.l (a7)+,a0", "move.w d1,(a0)"}));
    // An undeclared target is given 2 new bytes and a warning. The build does not fail, as the
    // final check shows.
    EXPECT_EQ(f.b.CompileStatement("count = 0"),
              Asm({"sub.l #2,a7", "move.w #0,d1", "move.w d1,0(a7)"}));
    EXPECT_TRUE(
        f.out.Has("WARNING: Undeclared count was implicitly declared as Integer", KindError));
    EXPECT_FALSE(f.b.CompileFailed) << f.out.All();
}

TEST(Statements, PublicAssignments) {
    InProcedure f;
    // Publics are addressed by their labels and add no table entries, so Top stays at 1.
    f.Declare({"Public total as Long", "Public tab[10] as Long", "Public msg as String"});
    EXPECT_EQ(f.b.CompileStatement("total = total + 1"),
              Asm({"move.l total,d1", "add.l #1,d1", "move.l d1,total"}));
    // The value 9 is computed and pushed first, then the index (3 * 4 bytes) is added to tab's
    // address, then the value is popped into the element.
    EXPECT_EQ(
        f.b.CompileStatement("tab[3] = 9"),
        Asm({"move.l #9,d1", "move.l d1,-(a7)", "move.l #0,d1", "move.w d1,-(a7)", "move.w #3,d1",
             "move.w d1,d3", "move.w (a7)+,d1", "move.w d3,d1", "muls.w #4,d1", "lea.l tab(pc),a0",
             "add.l d1,a0", "move.l (a7)+,d1", "move.l d1,(a0)"}));
    EXPECT_EQ(f.b.CompileStatement("msg = \"Hi\""),
              Asm({"lea.l msg(pc),a0", "move.l a0,a6", "move.b #72,(a6)+", "move.b #105,(a6)+",
                   "move.b #0,(a6)+"}));
    EXPECT_EQ(f.b.Locals.Top(), 1);
}

// Every case starts from a fresh procedure with the same five locals. kind defaults to KindError.
// An empty message stands for the too-long-string error: 50 x's, or 30 + 20 joined, exceed the
// 49-character limit.
TEST(Statements, Messages) {
    struct Case {
        std::string line;
        const char* message;
        int kind = KindError;
    };
    const Case cases[] = {
        {"Foo 1, 2", "Syntax Error:Foo 1, 2 (unknown word: Foo)"},
        {"GoTo 10", "Syntax Error:GoTo 10 (unknown word: GoTo)"},
        {"x 5", "Expected: \"=\""},
        {"arr = 1", "ERROR:Array expected:arr"},
        {"x[1] = 2", "ERROR:Array Not Expected:x[1] = 2"},
        {"arr[1,2] = 2", "ERROR:Dimension :arr[1,2]"},
        {"p = q", "Expression cannot be evaluated: q"},
        {"p = pts[1]", "Expression cannot be evaluated: pts[1]"},
        {"p.z = 1", "ERROR: member not found: p.z"},
        {"y = zz", "Can't find type of expression: zz"},
        {"nn[2] = 1", "Undeclared:nn"},
        {"s = p", "Overloading not allowed there:p", KindExpressionError},
        {"s = \"" + std::string(50, 'x') + "\"", "", KindExpressionError},
        {"s = \"" + std::string(30, 'x') + "\" & \"" + std::string(20, 'y') + "\"", "",
         KindExpressionError},
        {"s = zz & \"a\"", "Undeclared:zz", KindExpressionError},
        {"PutTile", "Wrong number of arguments"},
        {"PutTile 1, 2, a, b", "Wrong number of arguments"},
        {"DrawBitmap", "Wrong number of arguments"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        InProcedure f;
        f.b.DefineType("Point", {"x as Integer", "y as Integer"});
        f.Declare({"Local x as Integer", "Local arr[3] as Integer", "Local p as Point",
                   "Local s as String", "Local pts[2] as Point"});
        ASSERT_FALSE(f.b.CompileFailed) << f.out.All();
        f.b.CompileStatement(c.line);
        EXPECT_TRUE(f.b.CompileFailed);
        // For an empty message the expected text is the last output line, which must begin with
        // the too-long prefix (rfind at 0).
        const std::string expected = *c.message            ? c.message
                                     : f.out.lines.empty() ? ""
                                                           : f.out.lines.back().text;
        if (!*c.message) {
            EXPECT_EQ(expected.rfind("ERROR: String too long (more than 49 characters): ", 0), 0u)
                << expected;
        }
        EXPECT_TRUE(f.out.Has(expected, c.kind)) << f.out.All();
    }
}

// Each case's lines are compiled as one block after the same four locals, and the message must
// appear with the given kind.
TEST(Blocks, Messages) {
    struct Case {
        std::vector<std::string> lines;
        const char* message;
        int kind = KindError;
    };
    const Case cases[] = {
        {{"If i = 1 Then"}, "If without EndIf"},
        {{"If i = 1", "EndIf"}, "Expected: Then"},
        {{"If i = 1 Then i = 2", "EndIf"}, "Unexpected: i = 2"},
        {{"If i = 1 Then", "Else", "ElseIf i = 2 Then", "EndIf"}, "Expected EndIf after Else"},
        {{"Do", "i = 1"}, "Do without Loop"},
        {{"Do", "Loop"}, "Unexpected: Loop (a Do loop needs While after Do or after Loop)"},
        {{"Do While i < 1", "Loop While i < 2"}, "Unexpected: While i < 2"},
        {{"Do Until i = 1", "Loop"}, "Unexpected: Until i = 1"},
        {{"For i = 1", "Next"}, "Expected: To"},
        {{"For i = 1 To 2"}, "For without Next"},
        {{"For i To 2", "Next"}, "Expected affectation in expression:i"},
        {{"For q = 1 To 2", "Next"}, "The variable must be explicitly declared:q"},
        {{"For s = 1 To 2", "Next"}, "The variable must be Integer or Long:s"},
        {{"If (i = 1 Then", "EndIf"}, "Missing \")\""},
        {{"If i = l Then", "EndIf"}, "Type mismatch: can't compare: i and l"},
        {{"If s < \"a\" Then", "EndIf"}, "Unacceptable comparator:<"},
        {{"If p < p Then", "EndIf"},
         "ERROR: Unable to compare variables declared as user-defined types"},
        {{"If i Then", "EndIf"}, "Can't resolve symbol:i"},
        {{"If KEY89_FOO Then", "EndIf"},
         "Can't find system's boolean: KEY89_FOO",
         KindExpressionError},
        {{"Type T", "EndType"}, "ERROR: Type declaration in a procedure of function"},
        {{"If 5 & s = s Then", "EndIf"}, "Multiple types in expression"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        InProcedure f;
        f.b.DefineType("Point", {"x as Integer", "y as Integer"});
        f.Declare(
            {"Local i as Integer", "Local l as Long", "Local s as String", "Local p as Point"});
        std::string text;
        for (const auto& l : c.lines) text += l + "\r\n";
        f.b.CompileBlock(text);
        EXPECT_TRUE(f.b.CompileFailed);
        EXPECT_TRUE(f.out.Has(c.message, c.kind)) << f.out.All();
    }
}

TEST(Blocks, AnErrorEndsItsBlockButTheBuildCollectsMore) {
    Project project;
    AddModule(project, "M",
              Source({"Procedure MAIN", "Local i as Integer", "If i = 1 Then", "i = zz", "EndIf",
                      "Do", "Procedure Other", "Foo"}));
    RecordingOutput out;
    EXPECT_TRUE(CompileProject(project, out).Failed);
    EXPECT_TRUE(out.Has("Undeclared:zz", KindError)) << out.All();
    EXPECT_TRUE(out.Has("Do without Loop", KindError));
    EXPECT_TRUE(out.Has("Syntax Error:Foo (unknown word: Foo)", KindError));
    for (const auto& l : out.lines) {
        if (l.text == "Do without Loop") {
            EXPECT_EQ(l.where.line, 6);
        }
    }
}

// KEY92 names select a different rotate and mask from KEY89 ones. Names are case-sensitive, so a
// lower-case name yields empty text and an expression error.
TEST(KeyTests, ExactCodeAndUnknownNames) {
    InProcedure f;
    EXPECT_EQ(f.b.KeyTestText("KEY89_UP"),
              Asm({"move.w #65534,d0", "move.w d0,($600018)", "nop", "nop", "nop", "nop", "nop",
                   "nop", "nop", "move.b ($60001B),d0", "and.b #1,d0", "tst.b d0"}));
    const std::string esc92 = f.b.KeyTestText("KEY92_ESC");
    EXPECT_NE(esc92.find(Asm({"rol.w #8,d0"})), std::string::npos);
    EXPECT_NE(esc92.find(Asm({"and.b #64,d0"})), std::string::npos);
    EXPECT_NE(f.b.KeyTestText("KEY92_ENTER2").find(Asm({"rol.w #6,d0"})), std::string::npos);
    EXPECT_FALSE(f.b.CompileFailed);
    EXPECT_EQ(f.b.KeyTestText("key89_esc"), "");
    EXPECT_TRUE(f.out.Has("Can't find system's boolean: key89_esc", KindExpressionError));
}

}  // namespace
}  // namespace qor::compiler::test

namespace qor::compiler::test {
namespace {

// Messages that name what is wrong: the system's text first, then the word or the hint.
TEST(Statements, MessagesNameTheProblem) {
    // Each source is compiled as a full project, and an output line must equal the message
    // exactly.
    const struct {
        std::string source;
        std::string message;
    } cases[] = {
        {"Procedure MAIN\r\nLcate 10,20,\"x\",1\r\n",
         "Syntax Error:Lcate 10,20,\"x\",1 (unknown word: Lcate)"},
        {"Procedure MAIN\r\nLocate 0, 0, \"abc, 1\r\n",
         "Syntax Error:Locate 0, 0, \"abc, 1 (unclosed string: a \" is missing)"},
        {"Procedure MAIN\r\nDo\r\nLoop\r\n",
         "Unexpected: Loop (a Do loop needs While after Do or after Loop)"},
        {"Procedure MAIN\r\nLocal i as Integer\r\nDo\r\ni = 1\r\nLoop Until i = 1\r\n",
         "Unexpected: Until i = 1"},
        {"procedure main:\r\nLocate 0, 0, \"x\", 1\r\n",
         "Syntax Error:procedure main: (keywords are case-sensitive: write Procedure)"},
        {"Procedure MAIN\r\nLocal x as Integer\r\nif x = 1 Then\r\n",
         "Syntax Error:if x = 1 Then (keywords are case-sensitive: write If)"},
        {"Procedure MAIN\r\nIf key89_esc Then\r\nLocate 0, 0, \"x\", 1\r\nEndIf\r\n",
         "Can't find system's boolean: key89_esc"},
        {"Procedure MAIN\r\nZero()\r\nProcedure Zero\r\nLocate 0, 0, \"x\", 1\r\n",
         "Syntax Error:Zero() (a procedure call takes no parentheses: write Zero followed by its "
         "arguments, if any)"},
        {"Procedure MAIN\r\nLocal x as Integer\r\nx = 5 +\r\n",
         "Syntax Error: an operator without its operand: 5+"},
        {"Procedure MAIN\r\nLocal x as Integer\r\nx = 5 * / 2\r\n",
         "Syntax Error: an operator without its operand: 5*/2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        Project project;
        AddModule(project, "M", c.source);
        RecordingOutput out;
        EXPECT_TRUE(CompileProject(project, out).Failed);
        bool found = false;
        // found stays true once any line matches, so the order of messages does not matter.
        for (const auto& l : out.lines) found = found || l.text == c.message;
        EXPECT_TRUE(found) << out.All();
    }
}

}  // namespace
}  // namespace qor::compiler::test
