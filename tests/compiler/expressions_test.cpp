// Integer and Long expressions: exact code, results on a 68000, types and messages.
#include "Run68k.h"
#include "TestSupport.h"

namespace qor::compiler::test {
namespace {

// Locals are declared a, b, k as Integers, so the last one declared sits on top of the stack: k at
// 0, b at 2, a at 4. Each push of d1 or d2 raises these offsets by 2 until the matching pop.
TEST(WordCompiler, ExactCode) {
    struct Case {
        const char* expr;
        std::string expected;
    };
    // Locals: a at 4, b at 2, k at 0 (Integers).
    const Case cases[] = {
        {"a + b * 2", Asm({"move.w 4(a7),d1", "move.w 2(a7),d2", "muls.w #2,d2", "add.w d2,d1"})},
        {"(a + b) * k", Asm({"move.w d1,-(a7)", "move.w 6(a7),d1", "add.w 4(a7),d1", "move.w d1,d3",
                             "move.w (a7)+,d1", "move.w d3,d1", "muls.w 0(a7),d1"})},
        {"-5", Asm({"move.w #0,d1", "sub.w #5,d1"})},
        {"a / 3", Asm({"move.w 4(a7),d1", "ext.l d1", "divs.w #3,d1"})},
        {"a - b * (k + 1)",
         Asm({"move.w 4(a7),d1", "move.w 2(a7),d2", "move.w d1,-(a7)", "move.w d2,-(a7)",
              "move.w 4(a7),d1", "add.w #1,d1", "move.w d1,d3", "move.w (a7)+,d2",
              "move.w (a7)+,d1", "muls.w d3,d2", "sub.w d2,d1"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expr);
        InProcedure f;
        f.Declare({"Local a as Integer", "Local b as Integer", "Local k as Integer"});
        // The result is left in d1. The last argument is the result's size in bytes, 2 for Integer
        // and 4 for Long.
        EXPECT_EQ(f.b.CompileNumber(c.expr, "Integer", 2), c.expected);
        EXPECT_EQ(f.b.Locals.Top(), 4) << "the stack model is left as found";
        EXPECT_FALSE(f.b.CompileFailed) << f.out.All();
    }
}

// Long locals a (offset 4) and b (offset 0): the inline multiplication and division routines.
TEST(LongCompiler, MultiplicationAndDivisionSequences) {
    InProcedure f;
    // a is declared first, so it sits at offset 4 above b.
    f.Declare({"Local a as Long", "Local b as Long"});
    // Shift and add over 32 bits, then shift and subtract over 32 bits: no loop runs for as many
    // steps as an operand's value.
    EXPECT_EQ(
        f.b.CompileNumber("a*b", "Long", 4),
        Asm({"move.l 4(a7),d1",  "move.l 0(a7),-(a7)", "move.l d3,-(a7)", "move.l d4,-(a7)",
             "move.l d5,-(a7)",  "move.l 12(a7),d3",   "move.l d1,d4",    "move.l #0,d1",
             "move.l #31,d5",    "_sysMultEtq1:",      "add.l d1,d1",     "add.l d3,d3",
             "bcc _sysMultEtq2", "add.l d4,d1",        "_sysMultEtq2:",   "dbf d5,_sysMultEtq1",
             "move.l (a7)+,d5",  "move.l (a7)+,d4",    "move.l (a7)+,d3", "add.l #4,a7"}));
    // d5 counts the negative operands while both are made positive. A zero divisor branches to the
    // end with d1 = 0. Restoring division then runs for 32 steps. The quotient is negated when the
    // count is odd (and.b #1); for example, -7 / 2 gives -3.
    EXPECT_EQ(f.b.CompileNumber("a/b", "Long", 4),
              Asm({"move.l 4(a7),d1",  "move.l 0(a7),-(a7)", "move.l d1,-(a7)",  "move.l d3,-(a7)",
                   "move.l d4,-(a7)",  "move.l d5,-(a7)",    "move.l #0,d5",     "tst.l 16(a7)",
                   "bge _syslabel4",   "add.b #1,d5",        "move.l #0,d3",     "sub.l 16(a7),d3",
                   "move.l d3,16(a7)", "_syslabel4:",        "tst.l 12(a7)",     "bge _syslabel5",
                   "add.b #1,d5",      "move.l #0,d3",       "sub.l 12(a7),d3",  "move.l d3,12(a7)",
                   "_syslabel5:",      "move.l #0,d1",       "tst.l 16(a7)",     "beq _syslabel9",
                   "move.l 12(a7),d3", "move.l d5,12(a7)",   "move.l #0,d4",     "move.l #31,d5",
                   "_syslabel6:",      "add.l d1,d1",        "add.l d4,d4",      "add.l d3,d3",
                   "bcc _syslabel7",   "add.l #1,d4",        "_syslabel7:",      "add.l #1,d1",
                   "sub.l 16(a7),d4",  "bcc _syslabel8",     "add.l 16(a7),d4",  "sub.l #1,d1",
                   "_syslabel8:",      "dbf d5,_syslabel6",  "move.l 12(a7),d5", "and.b #1,d5",
                   "tst.b d5",         "beq _syslabel9",     "move.l #0,d3",     "sub.l d1,d3",
                   "move.l d3,d1",     "_syslabel9:",        "move.l (a7)+,d5",  "move.l (a7)+,d4",
                   "move.l (a7)+,d3",  "add.l #8,a7"}));
    // Both sequences draw on one shared label counter: the product used 1 and 2, and the quotient
    // used 4 to 9.
    EXPECT_EQ(f.b.Labels.etq, 9);
}

// The generated code computes the right values (run on an emulated 68000).
TEST(Expressions, ResultsOnTheProcessor) {
    struct Case {
        const char* type;
        long a, b;
        const char* expr;
        long expected;
    };
    const Case cases[] = {
        {"Long", 7, -3, "a*b", -21},
        {"Long", -7, 2, "a/b", -3},
        {"Long", 7, 2, "a/b", 3},
        {"Long", -7, -2, "a/b", 3},
        {"Long", 6, 3, "a/b", 2},
        {"Long", 7, 0, "a/b", 0},
        {"Long", -7, 0, "a/b+1", 1},  // a zero divisor gives 0
        {"Long", 0, 5, "a*b", 0},
        {"Long", 100000, 3, "a*b-1", 299999},
        {"Long", 5, 3, "(a+b)*(a-b)", 16},
        {"Long", 1, 2, "a+b*3+40000", 40007},
        {"Integer", 5, 3, "a+b*2", 11},
        {"Integer", 5, 3, "(a+b)*2", 16},
        {"Integer", 5, 3, "-a+b", -2},
        {"Integer", 17, 5, "a/b*b+a-a/b*b", 17},
        {"Integer", -17, 5, "a/b", -3},
        {"Integer", 2, 3, "a*(b-(a+1))*4", 0},
        {"Integer", 2, 4, "a-b-1", -3},
        // The edges of the Long range: one step past the largest sum, the smallest Long.
        {"Long", 2147483647, 2147483647, "a/b", 1},
        {"Long", -2147483647 - 1, 65536, "a/b", -32768},
        {"Long", -2147483647 - 1, 1, "a/b", -2147483647 - 1},
        {"Long", -2147483647 - 1, 1, "a*b", -2147483647 - 1},
        {"Long", 2147483647, 2, "a/b", 1073741823},
        {"Long", -1000000, 7, "a/b", -142857},
        {"Long", 46341, 46341, "a*b", -2147479015},
        {"Long", -65536, -65536, "a*b", 0},
        {"Long", 123456, -789, "a*b", -97406784},
        // Integer division by zero gives 0 whatever the divisor's form.
        {"Integer", 7, 0, "a/b", 0},
        {"Integer", 7, 0, "a/0+1", 1},
        {"Integer", 7, 0, "a/(b*3)", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expr);
        InProcedure f;
        const bool isLong = std::string(c.type) == "Long";
        const std::string mv = isLong ? "move.l" : "move.w";
        std::string code =
            f.Declare({std::string("Local a as ") + c.type, std::string("Local b as ") + c.type});
        // The two locals are stored into their slots: Long a at 4(a7) and b at 0(a7), or Integer a
        // at 2(a7).
        code += Asm({mv + " #" + std::to_string(c.a) + "," + (isLong ? "4" : "2") + "(a7)",
                     mv + " #" + std::to_string(c.b) + ",0(a7)"});
        code += f.b.CompileNumber(c.expr, c.type, isLong ? 4 : 2);
        ASSERT_FALSE(f.b.CompileFailed) << f.out.All();
        const Machine m = Run68k(code);
        ASSERT_EQ(m.error, "");
        // The result is read from d1, register index 1.
        EXPECT_EQ(isLong ? m.Long(1) : m.Word(1), c.expected);
        // Only the two locals remain on the stack afterwards: 8 bytes for Longs and 4 for
        // Integers.
        EXPECT_EQ(m.a[7], kStackTop - (isLong ? 8 : 4)) << "stack balanced";
    }
}

TEST(Expressions, FactorErrors) {
    struct Case {
        const char* expr;
        const char* type;
        const char* message;
    };
    const Case cases[] = {
        {"n + 1", "Integer", "Type mismatch:n is declared as Long"},
        {"zz * 2", "Integer", "Undeclared:zz"},
        {"f(1)", "Integer", "Undeclared:f(1)"},
        {"n[1]", "Long", "ERROR: Array not expected:n[1]"},
        {"grid[1]", "Integer", "ERROR:Dimension :grid[1]"},
        {"grid[1,2]", "Long", "Type mismatch:grid[1,2] is declared as Integer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expr);
        InProcedure f;
        f.Declare({"Local n as Long", "Local grid[3,5] as Integer"});
        ASSERT_FALSE(f.b.CompileFailed) << f.out.All();
        // On an error, CompileNumber returns no code and sets CompileFailed.
        EXPECT_EQ(f.b.CompileNumber(c.expr, c.type, std::string(c.type) == "Long" ? 4 : 2), "");
        EXPECT_TRUE(f.b.CompileFailed);
        EXPECT_TRUE(f.out.Has(c.message, KindError)) << f.out.All();
    }
}

TEST(Expressions, SameLengthWarning) {
    InProcedure f;
    f.b.DefineType("Pair", {"x as Integer"});
    f.Declare({"Local s as String", "Local p as Pair"});
    // A String local is 50 bytes: its size matches no numeric width; a one-Integer record field
    // does.
    EXPECT_EQ(f.b.CompileFactor("p.x", "Integer", 2), "trm:0(a7)");
    EXPECT_FALSE(f.b.CompileFailed);
}

TEST(ExpressionType, Table) {
    struct Case {
        const char* expr;
        const char* type;
    };
    // "LI" is reported for constant-only sums that fit an Integer, with 32768 still "LI" and 32769
    // "Long". A variable decides the type of an expression that mixes it with constants.
    const Case cases[] = {
        {"1 + 40000", "Long"},
        {"2 + 3", "LI"},
        {"s & \"x\"", "String"},
        {"i + 1", "Integer"},
        {"1 + i", "Integer"},
        {"l * 2", "Long"},
        {"(i + 2) * 3", "Integer"},
        {"p", "Point"},
        {"arr[1] + 2", "Long"},
        {"pts[2].y", "Integer"},
        {"s & i", "String"},
        {"\"a+b\" & s", "String"},
        {"32768", "LI"},
        {"32769", "Long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expr);
        InProcedure f;
        f.b.DefineType("Point", {"x as Integer", "y as Integer"});
        f.Declare({"Local s as String", "Local i as Integer", "Local l as Long", "Local p as Point",
                   "Local arr[4] as Long", "Local pts[3] as Point"});
        EXPECT_EQ(f.b.ExpressionType(c.expr), c.type);
        EXPECT_FALSE(f.b.CompileFailed) << f.out.All();
    }
}

TEST(ExpressionType, MixedTypesAreReported) {
    for (const char* expr : {"5 & s", "i + l", "s + p", "p + 1"}) {
        SCOPED_TRACE(expr);
        InProcedure f;
        f.b.DefineType("Point", {"x as Integer", "y as Integer"});
        f.Declare(
            {"Local s as String", "Local i as Integer", "Local l as Long", "Local p as Point"});
        // Mixing types gives an empty type plus the error, whether strings, numbers of different
        // widths or records are mixed.
        EXPECT_EQ(f.b.ExpressionType(expr), "");
        EXPECT_TRUE(f.out.Has("Multiple types in expression", KindError)) << f.out.All();
    }
}

// The heap block of a local array comes from the system; on the test machine it is a fixed area.
std::string WithTestHeap(std::string code) {
    const std::string call = "\tROM_CALL\tHeapAllocPtr\r\n";
    // Every ROM_CALL line is replaced by a load of the fixed address into a0. The search restarts
    // from the beginning after each replacement, which is fine because the replacement text holds
    // no call.
    for (std::size_t at; (at = code.find(call)) != std::string::npos;)
        code.replace(at, call.size(), "\tlea.l\t0x60000,a0\r\n");
    return code;
}

// Array elements: the offset expression, the code that reads one, and the value read.
TEST(Arrays, ElementOffsetAndRead) {
    InProcedure f;
    // Row-major order: each index is multiplied by the product of the later dimensions, and the
    // total is scaled by the element size in bytes.
    EXPECT_EQ(f.b.ArrayOffsetExpression("grid", {"2", "3"}, 2), "((2)*grid.dim2+3)*2");
    EXPECT_EQ(f.b.ArrayOffsetExpression("c", {"i", "j", "k"}, 4),
              "((i)*c.dim2*c.dim3+(j)*c.dim3+k)*4");
    std::string code = f.Declare({"Local grid[3,5] as Integer"});
    // After the three pushes, 0(a7) = 2, 2(a7) = 3 and 4(a7) = 5, so the block is 3 x 5 x 2 = 30
    // bytes. Its address is pushed and tested, and a null address branches to _sysnoarray.
    EXPECT_EQ(code, Asm({"move.w #5,d1", "move.w d1,-(a7)", "move.w #3,d1", "move.w d1,-(a7)",
                         "move.w #2,-(a7)", "move.l #0,d1", "move.w 2(a7),d1", "muls.w 4(a7),d1",
                         "muls.w #2,d1", "move.l d1,-(a7)", "ROM_CALL HeapAllocPtr", "add.l #4,a7",
                         "move.l a0,-(a7)", "tst.l (a7)", "beq _sysnoarray"}));
    // grid: dim2 at 8, dim1 at 6, dim at 4, block address at 0.
    ASSERT_FALSE(f.b.CompileFailed) << f.out.All();
    const std::string read = f.b.CompileNumber("grid[1,2]", "Integer", 2);
    EXPECT_EQ(read,
              Asm({"move.l a7,a0",    "move.l (a0),a0",   "move.l d1,-(a7)", "move.l a0,-(a7)",
                   "move.l #0,d1",    "move.w d1,-(a7)",  "move.w d1,-(a7)", "move.w d2,-(a7)",
                   "move.w #1,d1",    "move.w d1,d3",     "move.w (a7)+,d2", "move.w (a7)+,d1",
                   "move.w d3,d2",    "muls.w 18(a7),d2", "move.w d2,d1",    "add.w #2,d1",
                   "move.w d1,d3",    "move.w (a7)+,d1",  "move.w d3,d1",    "muls.w #2,d1",
                   "move.l (a7)+,a0", "add.l d1,a0",      "move.l (a7)+,d1", "move.w (a0),d0",
                   "move.w d0,d1"}));
    // Element [1,2] is 1 x 5 + 2 = 7 elements, 14 bytes, into the block.
    code += Asm({"move.w #1234,0x6000E"}) + read;
    const Machine m = Run68k(WithTestHeap(code));
    ASSERT_EQ(m.error, "");
    EXPECT_EQ(m.Word(1), 1234);
}

}  // namespace
}  // namespace qor::compiler::test
