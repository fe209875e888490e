// Scanning functions, the line scanner, the stack model and the size rules.
#include "core/compiler/Scanning.h"
#include "TestSupport.h"

namespace qor::compiler::test {
namespace {

// Each case runs its scanner from position 0 and expects the operator's index, or the text's
// length when no top-level match exists. Operators inside parentheses, brackets or quotes are
// skipped, and Or or And inside a longer identifier does not count. Examples: "Order=1" gives 7,
// and "(a=1 Or b=2) And c" gives 18.
TEST(Scanning, OperatorsAreFoundAtTopLevelOutsideQuotes) {
    struct Case {
        const char* text;
        std::size_t (*fn)(std::string_view, std::size_t);
        std::size_t expected;
    };
    const Case cases[] = {
        {"a+(b+c)", NextAddSub, 1},
        {"(b+c)-a", NextAddSub, 5},
        {"f(a+b)", NextAddSub, 6},  // none at top level
        {"g[i+1]*2", NextMulDiv, 6},
        {"\"a*b\"*c", NextMulDiv, 5},
        {"\"x&y\"&z", NextAmpersand, 5},
        {"x=1 Or y=2", NextOr, 4},
        {"Order=1", NextOr, 7},  // an identifier is not split
        {"x=1 Or Order=2", NextOr, 4},
        {"Android=1 And b=2", NextAnd, 10},
        {"(a=1 Or b=2) And c", NextOr, 18},
        {"s=\"Or\"", NextOr, 6},
        {"a b", WordEnd, 1},
        {"\"a b\" c", WordEnd, 5},
        {"Foo(x)", NameEnd, 3},
        {"Integer,y", ArgEnd, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.fn(c.text, 0), c.expected);
    }
}

TEST(Scanning, ClosingParenCountsBracketsAndQuotes) {
    // Scanning starts just past the opening parenthesis. The ")" inside the brackets is skipped,
    // so the match is at 6.
    EXPECT_EQ(ClosingParen("(a[1)]) x", 1), 6u);
    EXPECT_EQ(ClosingParen("(\")\")", 1), 4u);
    EXPECT_EQ(ClosingParen("(a", 1), 2u);  // none: the length
}

TEST(Scanning, LiteralsAndBlanks) {
    // Only unsigned whole numbers without a leading zero count as numeric literals, apart from "0"
    // itself.
    EXPECT_TRUE(IsNumericLiteral("0"));
    EXPECT_TRUE(IsNumericLiteral("40000"));
    EXPECT_FALSE(IsNumericLiteral("007"));
    EXPECT_FALSE(IsNumericLiteral("-5"));
    EXPECT_FALSE(IsNumericLiteral("1.5"));
    // Blanks are removed outside quotes but kept inside "b c".
    EXPECT_EQ(StripBlanks("a + \"b c\"\t& d"), "a+\"b c\"&d");
    // Only top-level commas split, so the commas inside f(...) and g[...] leave three parts.
    EXPECT_EQ(SplitTopLevel("a,f(b,c),g[1,2]").size(), 3u);
}

TEST(Scanning, LineScannerCutsCommentsButNotInsideStrings) {
    // Leading blanks and tabs go, but the blank before a cut comment stays. A quote inside a
    // string is not a comment. A bare "\n" also ends a line, and line numbers count from 1.
    const auto lines =
        ScanStatements("  x = 1 ' set x\r\n' only a comment\r\n\ts = \"it's\"\nlast");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, "x = 1 ");
    EXPECT_EQ(lines[1].text, "");
    EXPECT_EQ(lines[2].text, "s = \"it's\"");
    EXPECT_EQ(lines[2].line, 3);
    EXPECT_EQ(lines[3].text, "last");
}

// Offsets count from the newest entry. With sizes 2, 4, 2, entry 3 is at 0, entry 2 at 2, and
// entry 1 at 2 + 4 = 6. A 4-byte temporary raises every offset by 4 until it is popped.
TEST(StackModel, OffsetsFollowPushesAndPops) {
    LocalStack s;
    for (int size : {2, 4, 2}) {
        VarEntry e;
        e.size = size;
        e.name = "v" + std::to_string(size) + std::to_string(s.Top());
        s.Push(e);
    }
    EXPECT_EQ(s.StackOffset(1), 6);
    EXPECT_EQ(s.StackOffset(2), 2);
    EXPECT_EQ(s.StackOffset(3), 0);
    s.PushTemp(4);
    EXPECT_EQ(s.StackOffset(1), 10);
    s.PopTemp(1);
    EXPECT_EQ(s.StackOffset(1), 6);
    EXPECT_EQ(s.Find("V21"), 1);     // names ignore case
    // The empty name returns Top(), the not-found result.
    EXPECT_EQ(s.Find(""), s.Top());  // anonymous entries are never found
}

// After MaxLocals temporaries, one more push must throw TableFull, and its message must contain
// 3000.
TEST(StackModel, FullTableIsReportedAsLimit) {
    LocalStack s;
    for (int i = 0; i < MaxLocals; ++i) s.PushTemp(2);
    try {
        s.PushTemp(2);
        FAIL() << "no TableFull";
    } catch (const TableFull& full) {
        EXPECT_NE(full.message.find("3000"), std::string::npos);
    }
}

// Named stores a 4-byte Point and a 50-byte String, 54 in all. In a slot the String field takes a
// 4-byte address, like the label parameter in the routines tests, so 4 + 4 = 8. Type names are
// found regardless of case.
TEST(SizeRules, UserTypes) {
    RecordingOutput out;
    Build b(EmptyProject(), out);
    b.DefineType("Point", {"x as Integer", "y as Integer"});
    b.DefineType("Named", {"p as Point", "label as String"});
    EXPECT_EQ(b.StorageSize("Point"), 4);
    EXPECT_EQ(b.SlotSize("Point"), 4);
    EXPECT_EQ(b.LeafCount("Point"), 2);
    EXPECT_EQ(b.StorageSize("named"), 54);
    EXPECT_EQ(b.SlotSize("Named"), 8);
    EXPECT_EQ(b.LeafCount("Named"), 3);
    EXPECT_FALSE(b.CompileFailed);
}

// A type with a field of its own type is circular. A field without "as" or without a type name
// gives the same message, quoting the field.
TEST(SizeRules, TypeErrors) {
    struct Case {
        std::vector<std::string> body;
        const char* message;
    };
    const Case cases[] = {
        {{"next as Node"}, "ERROR:Circular dependencies between types:Node & Node"},
        {{"x Integer"}, "Expected word: \"as\"  x Integer"},
        {{"x as"}, "Expected word: \"as\"  x as"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        RecordingOutput out;
        Build b(EmptyProject(), out);
        b.DefineType("Node", c.body);
        EXPECT_TRUE(b.CompileFailed);
        EXPECT_TRUE(out.Has(c.message, KindError)) << out.All();
    }
}

}  // namespace
}  // namespace qor::compiler::test
