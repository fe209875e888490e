// Procedures and functions: headers, frames, argument passing, calls and Return.
#include "Run68k.h"
#include "TestSupport.h"

namespace qor::compiler::test {
namespace {

// P's arguments are pushed last first: b's Long (4 bytes), then a's Integer (2 bytes). After bsr
// the caller pops 4 + 2 = 6 bytes.
TEST(Routines, CallPassesArgumentsLastFirstAndFrameMatches) {
    InProcedure f;
    f.b.DeclareProcedure("P(a as Integer, b as Long)");
    ASSERT_FALSE(f.b.CompileFailed) << f.out.All();
    EXPECT_EQ(f.b.CompileStatement("P 1, 2"),
              Asm({"move.l #2,d1", "move.l d1,-(a7)", "move.w #1,d1", "move.w d1,-(a7)", "bsr P",
                   "add.l #6,a7"}));
    // The argument pushes leave no entries behind in the local table.
    EXPECT_EQ(f.b.Locals.Top(), 1);
    // A routine header compiles to nothing but its label.
    EXPECT_EQ(f.b.CompileStatement("Procedure P(a as Integer, b as Long)"), "P:\r\n");
    // a sits right above the 4-byte return address at 4. b, pushed first, is deeper at 4 + 2 = 6.
    EXPECT_EQ(f.b.Locals.StackOffset(f.b.FindLocal("a")), 4);
    EXPECT_EQ(f.b.Locals.StackOffset(f.b.FindLocal("b")), 6);
    // The newest entry stands for the return address that bsr pushed, recognised by its typeName.
    EXPECT_EQ(f.b.Locals[f.b.Locals.Top() - 1].typeName, "bsr");
    // Integer into Long: a mismatch; the store is still emitted, with no code before it.
    EXPECT_EQ(f.b.CompileStatement("b = a"), Asm({"move.l d1,6(a7)"}));
    EXPECT_TRUE(f.out.Has("Type mismatch:a is declared as Integer", KindError));
}

// The caller reserves a 50-byte buffer, saves d1 and d2, and copies t into the buffer with the
// limit a5 = a6 + 49. It passes the buffer's address, then unwinds in reverse. t is read at 58 =
// its offset 0 + 50 buffer + 2 + 2 saved words + 4 saved a5. x ends at 50, just above t.
TEST(Routines, StringArgumentOfAFunctionInAnExpression) {
    InProcedure f;
    f.b.DeclareFunction("F(s as String) as Integer");
    f.Declare({"Local x as Integer", "Local t as String"});
    EXPECT_EQ(f.b.CompileStatement("x = F(t)"),
              Asm({"sub.l #50,a7",    "move.w d1,-(a7)", "move.w d2,-(a7)", "move.l a7,a0",
                   "add.l #4,a0",     "move.l a0,a6",    "move.l a5,-(a7)", "lea.l 49(a6),a5",
                   "move.l a7,a4",    "add.l #58,a4",    "sys_strcpy1:",    "tst.b (a4)",
                   "beq sys_strend1", "cmpa.l a5,a6",    "bcc sys_strend1", "move.b (a4)+,d1",
                   "move.b d1,(a6)+", "bra sys_strcpy1", "sys_strend1:",    "move.b #0,(a6)+",
                   "move.l (a7)+,a5", "move.l a0,-(a7)", "bsr F",           "add.l #4,a7",
                   "move.w (a7)+,d2", "move.w (a7)+,d1", "add.l #50,a7",    "move.w d0,d1",
                   "move.w d1,50(a7)"}));
    // Only the two locals were added to the table. The buffer and saved registers leave no
    // entries.
    EXPECT_EQ(f.b.Locals.Top(), 3);
    EXPECT_FALSE(f.b.CompileFailed) << f.out.All();
}

// Locals take 12 bytes: i 2, j 2, and arr 8 (a 4-byte block pointer plus two words, as grid's
// layout in the statements tests shows). The exit frees the block whose pointer is read from (a7),
// then drops all 12 bytes. i, declared first, is deepest at 10.
TEST(Routines, ReturnReleasesLocalsAndKeepsTheTable) {
    InProcedure f;
    f.b.DeclareProcedure("Q");
    f.b.CompileStatement("Procedure Q");
    std::string code =
        f.Declare({"Local i as Integer", "Local j as Integer", "Local arr[n] as Integer"});
    const std::string exit = Asm({"move.l a7,a4", "move.l (a4),a4", "move.l a4,-(a7)",
                                  "ROM_CALL HeapFreePtr", "add.l #4,a7", "add.l #12,a7"});
    EXPECT_TRUE(
        f.out.Has("Undeclared:n", KindError));  // n is no variable; the declaration still goes on
    // Return emits the same release as the routine's end, followed by rts.
    EXPECT_EQ(f.b.CompileStatement("Return"), exit + Asm({"rts"}));
    // The table still holds the locals after Return, so code after it in the same routine compiles
    // with the old offsets.
    EXPECT_EQ(f.b.CompileStatement("i = 1"), Asm({"move.w #1,d1", "move.w d1,10(a7)"}));
    // UnwindCode(false) yields the release without rts and pops the routine's entries, which is
    // why Top drops back to 1.
    EXPECT_EQ(f.b.UnwindCode(false), exit);
    EXPECT_EQ(f.b.Locals.Top(), 1);
}

// An Integer result goes out in d0. A String or record result is written through an address read
// above the return address. For the Point, o's 4 bytes push that address to 8. dbra with count 3
// copies 4 bytes before o's 4 bytes are released.
TEST(Routines, FunctionReturns) {
    InProcedure f;
    f.b.DefineType("Point", {"x as Integer", "y as Integer"});
    f.b.DeclareFunction("Twice(n as Integer) as Integer");
    f.b.DeclareFunction("Name() as String");
    f.b.DeclareFunction("Origin() as Point");
    ASSERT_FALSE(f.b.CompileFailed) << f.out.All();
    EXPECT_EQ(f.b.CompileStatement("Function Twice(n as Integer) as Integer"), "Twice:\r\n");
    EXPECT_EQ(f.b.CompileStatement("Return n*2"),
              Asm({"move.w 4(a7),d1", "muls.w #2,d1", "move.w d1,d0", "rts"}));
    // Each function is unwound before the next header, so every one starts with an empty frame.
    f.b.UnwindCode(false);
    f.b.CompileStatement("Function Name() as String");
    EXPECT_EQ(f.b.CompileStatement("Return \"AB\""),
              Asm({"move.l a7,a6", "add.l #4,a6", "move.l (a6),a6", "cmpa.l a5,a6",
                   "bcc sys_strend1", "move.b #65,(a6)+", "cmpa.l a5,a6", "bcc sys_strend1",
                   "move.b #66,(a6)+", "sys_strend1:", "rts"}));
    f.b.UnwindCode(false);
    f.b.CompileStatement("Function Origin() as Point");
    f.Declare({"Local o as Point"});
    EXPECT_EQ(f.b.CompileStatement("Return o"),
              Asm({"move.l a7,a6", "add.l #8,a6", "move.l (a6),a6", "move.l a7,a0", "move.l #3,d1",
                   "_syscopy1:", "move.b (a0)+,d0", "move.b d0,(a6)+", "dbra d1,_syscopy1",
                   "add.l #4,a7", "rts"}));
    EXPECT_FALSE(f.b.CompileFailed) << f.out.All();
    // A number returned from a Point function emits no code and reports a type mismatch.
    EXPECT_EQ(f.b.CompileStatement("Return 5"), "");
    EXPECT_TRUE(f.out.Has("ERROR:Type Mismatch :Return 5", KindError));
}

// The Integer and the Long fields are pushed as values, but the String field goes as an address: 2
// + 4 + 4 = 10 bytes, popped after bsr. big is read at 52 = 50 + the 2 bytes already pushed, and
// label's address is a7 + 6 after 6 bytes are pushed.
TEST(Routines, RecordArgumentsArePushedFieldByField) {
    InProcedure f;
    f.b.DefineType("Named", {"x as Integer", "big as Long", "label as String"});
    f.b.DeclareProcedure("Show(n as Named)");
    f.Declare({"Local v as Named"});
    // v.x at 54, v.big at 50, v.label at 0.
    EXPECT_EQ(f.b.CompileStatement("Show v"),
              Asm({"move.w 54(a7),d1", "move.w d1,-(a7)", "move.l 52(a7),d1", "move.l d1,-(a7)",
                   "move.l a7,a0", "add.l #6,a0", "move.l a0,-(a7)", "bsr Show", "add.l #10,a7"}));
    f.b.UnwindCode(false);
    f.b.CompileStatement("Procedure Show(n as Named)");
    // The parameter's fields: x deepest, then big, then the address of label, the marker, bsr.
    EXPECT_EQ(f.b.Locals.StackOffset(f.b.FindLocal("n.x")), 12);
    EXPECT_EQ(f.b.Locals.StackOffset(f.b.FindLocal("n.big")), 8);
    EXPECT_EQ(f.b.Locals.StackOffset(f.b.FindLocal("n.label")), 4);
    // The label parameter is marked indirect: its slot holds the address of the caller's string,
    // not the text.
    EXPECT_TRUE(f.b.Locals[f.b.FindLocal("n.label")].indirect);
}

// The first letter of declare picks DeclareProcedure or DeclareFunction, and substr(2) drops "P "
// or "F ". Note that "As" with a capital A is rejected where "as" is expected.
TEST(Routines, Errors) {
    struct Case {
        const char* declare;    // first-pass declaration, "P ..." or "F ..."
        const char* statement;  // then compiled inside a procedure ("" for none)
        const char* message;
    };
    const Case cases[] = {
        {"P P(a as Integer)", "P 1, 2", "Wrong number of arguments"},
        {"P P(a as Integer)", "P", "Wrong number of arguments"},
        {"P MAIN(a as Integer)", "", "Main procedure doesn't accept any arguments"},
        {"P P a", "", "Unexpected:a"},
        {"P P(a as Integer", "", "Missing: \")\""},
        {"P P(a as Integer) x", "", "Unexpected: x"},
        {"P P(a Integer)", "", "Expected: \"as\""},
        {"P P(a as Boolean)", "", "Unknown type:Boolean"},
        {"P P(a as Integer extra)", "", "Unexpected: extra"},
        {"F F", "", "Unexpected:F"},
        {"F F(s As String) as Integer", "", "Expected: \"as\""},
        {"F F(s as String) Integer", "", "Expected word : \"as\""},
        {"F F() as Thing", "", "Unknown type:Thing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.declare);
        InProcedure f;
        const std::string d = c.declare;
        if (d[0] == 'P')
            f.b.DeclareProcedure(d.substr(2));
        else
            f.b.DeclareFunction(d.substr(2));
        // An empty statement means only the declaration is compiled.
        if (*c.statement) f.b.CompileStatement(c.statement);
        EXPECT_TRUE(f.b.CompileFailed);
        EXPECT_TRUE(f.out.Has(c.message, KindError)) << f.out.All();
    }
}

TEST(Routines, ReturnOutsideARoutine) {
    InProcedure f;
    // With the procedure flag cleared, Return yields no code and an error.
    f.b.InProcedure = false;
    EXPECT_EQ(f.b.CompileStatement("Return"), "");
    EXPECT_TRUE(f.out.Has("Return is not allowed here", KindError));
}

// Each source is compiled as a whole project. Locate clashes with a built-in name, G and g clash
// regardless of case, and MAIN, a procedure, may not return a value.
TEST(Routines, DuplicatesAndBuiltInNamesInAProject) {
    struct Case {
        const char* source;
        const char* message;
    };
    const Case cases[] = {
        {"Procedure MAIN\r\nProcedure Locate\r\n", "Multiple definition of procedure:Locate:"},
        {"Procedure MAIN\r\nFunction G() as Integer\r\nFunction g() as Long\r\n",
         "Multiple definition of function:g:"},
        {"Procedure MAIN\r\nReturn 1\r\n", "A procedure can't return a value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        Project project;
        AddModule(project, "M", c.source);
        RecordingOutput out;
        EXPECT_TRUE(CompileProject(project, out).Failed);
        EXPECT_TRUE(out.Has(c.message, KindError)) << out.All();
    }
}

}  // namespace
}  // namespace qor::compiler::test
