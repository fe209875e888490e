// The module editor's tip line and completion lists, without any window.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/editing/TipTable.h"
#include "core/project/Project.h"

namespace qor::editing {
namespace {

// The header text mixes a trailing colon on MAIN, an indented lowercase "function" and a ' comment
// after Score, so each signature below shows how the collector treats one of these.
TEST(TipTable, HeaderLinesAndCaretCases) {
    TipTable t;
    t.IncludePreviews();
    t.CollectFromText(
        "Procedure MAIN:\r\n  function Score(a as Integer) as Integer ' best\r\nType Point\r\n");
    // Lookup ignores case: the header says MAIN, and both "main" and "MAIN" find the same entry.
    ASSERT_NE(t.Find("main"), nullptr);
    EXPECT_EQ(t.Find("MAIN")->signature, "MAIN:");
    ASSERT_NE(t.Find("Score"), nullptr);
    // The signature is the header after its keyword, with the ' comment cut off but the space
    // before it kept.
    EXPECT_EQ(t.Find("Score")->signature, "Score(a as Integer) as Integer ");
    ASSERT_EQ(t.Types().size(), 1u);
    EXPECT_EQ(t.Types()[0], "Point");
    // In every case the caret sits at the end of the line; the tip belongs to the innermost call
    // still open left of the caret. In "x = Mid(a, Len(b), " Len's parenthesis is closed, so the
    // tip falls back to Mid. An unknown name, a word inside a string literal, a bare keyword with
    // no space after it and a name being declared by Type all give an empty tip.
    struct Case {
        const char* line;
        int col;
        const char* expected;
    } cases[] = {
        {"  wait ", 7, "Wait (delay as Long)"},
        {"x = 3 + score(1, ", 17, "Score(a as Integer) as Integer "},
        {"x = Mid(a, Len(", 15, "Len (str as String) as Integer"},
        {"x = Mid(a, Len(b), ", 19,
         "Mid (str as String,start as Integer,len as Integer) as String"},
        {"x = Unknown(", 12, ""},
        {"Message \"Locate ", 16, ""},
        {"Locate", 6, ""},
        {"Type Locate ", 12, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(TipForCaret(t, c.line, c.col), c.expected);
    }
}

TEST(Completions, KeywordsBuiltInsAndProjectNamesByPrefix) {
    Project project;
    project.File(1).Name = "Main";
    project.File(1).Kind = FileKind::Module;
    project.File(1).Text =
        "Procedure MAIN:\r\nFunction LoadLevel(n as Integer) as Integer\r\nType Level\r\n";
    TipTable t;
    t.IncludePreviews();
    // Reading the project's module texts is what makes LoadLevel and the type Level completions
    // beside the keywords and built-in names.
    t.CollectFromProject(project);
    struct Case {
        const char* prefix;
        std::vector<std::string> expected;
    };
    // Prefixes match regardless of case ("LOADL" gives "LoadLevel"), and the results come back
    // sorted; a prefix matching nothing gives an empty list.
    const Case cases[] = {
        {"loc", {"Local", "Locate"}},
        {"LOADL", {"LoadLevel"}},
        {"lev", {"Level"}},
        {"KEY89_E", {"KEY89_ENTER", "KEY89_ESC"}},
        {"zzz", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Completions(t, project, c.prefix), c.expected) << c.prefix;
    // An empty prefix offers everything, sorted and without repeats.
    const auto all = Completions(t, project, "");
    // The floor of 80 only shows that keywords and built-ins are all included, not just the three
    // project names.
    EXPECT_GT(all.size(), 80u);
    EXPECT_EQ(std::count(all.begin(), all.end(), "Locate"), 1);
}

}  // namespace
}  // namespace qor::editing
