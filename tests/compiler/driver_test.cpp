// The build driver: program frame, order of routines, data section, failure and internal errors.
#include <algorithm>
#include <stdexcept>
#include <thread>

#include "TestSupport.h"
#include "core/assembler/Assembler.h"
#include "support/Output.h"

namespace qor::compiler::test {
namespace {

// Bundles a build's result with everything it wrote to the recording output, so a test can check
// both the generated text and the messages.
struct Built {
    CompileResult result;
    RecordingOutput out;
};

// Adds each source as its own module, named Module1, Module2 and so on in list order. It then
// compiles the whole project with the given options and runs the shared register check on the
// result before handing both back.
Built CompileModules(Project& project, std::initializer_list<std::string> modules,
                     const CompileOptions& options = {}) {
    int k = 0;
    // The pre-increment makes the first name "Module1"; the error-location check in
    // FailedBuildListsErrorsThenFailure relies on that name.
    for (const auto& m : modules) AddModule(project, "Module" + std::to_string(++k), m);
    Built b;
    b.result = CompileProject(project, b.out, options);
    ExpectRegistersClean(b.result);
    return b;
}

TEST(Driver, FrameMainFirstAndDataSection) {
    Project project;
    // With CompFor92 at zero, the header declares _ti89 and never _ti92plus, as the check after
    // the header asserts.
    project.Settings.CompFor92 = 0;
    project.Settings.ProjectComment = "hello";
    // The first module writes Helper before MAIN and MAIN calls it; the second module holds only a
    // public, so the data section gets an entry from another module.
    const Built b = CompileModules(
        project,
        {Source({"Procedure Helper", "Local n as Integer", "n = 1", "Procedure MAIN:", "Helper"}),
         Source({"Public score as Integer"})});
    ASSERT_FALSE(b.result.Failed) << b.out.All();
    const std::string& t = b.result.Text;
    // rfind with start position 0 can only match at position 0, so this asserts the text begins
    // with the exact program header.
    EXPECT_EQ(
        t.rfind(
            "\r\n\r\n;Made with QOR\r\n\r\n\tinclude \"os.h\"\r\n\txdef _main\r\n\txdef _nostub\r\n"
            "\txdef _ti89\r\n\r\n\r\n\r\n\r\n;beginning of program\r\n\r\n",
            0),
        0u);
    EXPECT_EQ(t.find("_ti92plus"), std::string::npos);
    // MAIN's label must come before Helper's even though Helper is written first, and both come
    // before _sysdummy, which closes the code with the end-of-program marker.
    const auto main = t.find("_main:\r\n");
    const auto helper = t.find("Helper:\r\n");
    const auto dummy = t.find("_sysdummy:\r\n\trte\r\n\r\n\r\n;END of program\r\n");
    ASSERT_NE(main, std::string::npos);
    EXPECT_LT(main, helper);
    EXPECT_LT(helper, dummy);
    // Helper has one Integer local: 2 bytes are reserved, n = 1 goes through d1 into 0(a7), and
    // the same 2 bytes are freed before rts.
    EXPECT_NE(t.find("Helper:\r\n\tsub.l\t#2,a7\r\n\tmove.w\t#1,d1\r\n\tmove.w\td1,0(a7)\r\n"
                     "\tadd.l\t#2,a7\r\n\trts\r\n"),
              std::string::npos);
    EXPECT_NE(t.find("\tbsr\tHelper\r\n"), std::string::npos);
    // A Public Integer is 2 bytes of storage in the data section, which lies after the
    // end-of-program marker.
    const auto score = t.find("score\tds\t2\r\n");
    EXPECT_LT(dummy, score);
    // The format strings open the data, within reach of the code whatever data follows.
    const auto formats =
        t.find("\r\n\r\n_sysiformat\tdc.b \"%i\",0\r\n_syslformat\tdc.b \"%li\",0\r\n\teven\r\n");
    EXPECT_LT(dummy, formats);
    EXPECT_LT(formats, score);
    // The project comment becomes the last data item, a zero-terminated string placed just before
    // END.
    EXPECT_NE(t.find("\r\n_comment\tdc.b \"hello\",0\r\n\r\nEND"), std::string::npos);
    // The text ends on END with no line break after it; the last five characters are "\r\nEND".
    EXPECT_EQ(t.substr(t.size() - 5), "\r\nEND");
    ASSERT_GE(b.out.lines.size(), 2u);
    EXPECT_EQ(b.out.lines.front().text, "Compiling...");
    EXPECT_EQ(b.out.lines.front().kind, KindProgress);
    EXPECT_EQ(b.out.lines.back().text, "COMPILATION SUCCEEDED");
    EXPECT_EQ(b.out.lines.back().kind, KindNote);
    // The status line uses two slots: [1] names the step and [2] gives the outcome.
    EXPECT_EQ(b.out.status[1], "Compilation");
    EXPECT_EQ(b.out.status[2], "SUCCESFUL!!");
}

// Three graphics are defined: an 8 x 8 tile, a 16 x 16 tile with one dark-grey pixel, and a 240 x
// 128 TI bitmap. Each must come out as byte or word planes with correct bit order and row count,
// at an even address.
TEST(Driver, TilePlanesAndBitmapPlanes) {
    Project project;
    const int t = project.FreeEntry();
    project.File(t).Name = "ball";
    project.File(t).Kind = FileKind::Tile;
    project.File(t).Tile.size = 8;
    // Row 0 is one white pixel then seven empty ones; rows 1 to 7 are all black. The expected
    // planes show the seven empty pixels as the set mask bits %01111111, and a black row as light
    // %11111111 with mask 0.
    project.File(t).Tile.At(0, 0) = ColorWhite;
    for (int x = 1; x < 8; ++x) project.File(t).Tile.At(x, 0) = ColorEmpty;
    for (int y = 1; y < 8; ++y)
        for (int x = 0; x < 8; ++x) project.File(t).Tile.At(x, y) = ColorBlack;
    const int u = project.FreeEntry();
    project.File(u).Name = "t";
    project.File(u).Kind = FileKind::Tile;
    project.File(u).Tile.size = 16;
    // Only pixel (15,0) is set, and the dark plane's first row is %0000000000000001, so the last
    // column maps to the lowest bit of the word.
    project.File(u).Tile.At(15, 0) = ColorDarkGrey;
    const int v = project.FreeEntry();
    project.File(v).Name = "pic";
    project.File(v).Kind = FileKind::TiBitmap;
    // Link 3 ties this file to project.Bitmap(3), which holds the pixels.
    project.File(v).Link = 3;
    project.Bitmap(3).width = 240;
    project.Bitmap(3).height = 128;
    // Pixel 0 is the top bit of word 0 ($8000) and pixel 17 is bit 14 of word 1 ($4000). Light
    // grey appears only in the light plane, while black appears in both, hence pic_dark's
    // $0000,$4000.
    project.Bitmap(3).At(0, 0) = ColorLightGrey;
    project.Bitmap(3).At(17, 0) = ColorBlack;
    const Built b = CompileModules(project, {Source({"Procedure MAIN"})});
    ASSERT_FALSE(b.result.Failed) << b.out.All();
    const std::string& text = b.result.Text;
    EXPECT_NE(text.find("\r\nball_light\tdc.b\t%00000000,\r\n\t\t\tdc.b\t%11111111,\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("\r\nball_mask\tdc.b\t%01111111,\r\n\t\t\tdc.b\t%00000000,\r\n"),
              std::string::npos);
    // A 16 x 16 tile: 16 word rows per plane, all but the last ending with a comma.
    const auto dark = text.find("\r\nt_dark\tdc.w\t%0000000000000001,\r\n");
    ASSERT_NE(dark, std::string::npos);
    // Searching for the mask label from the dark plane's position bounds the dark plane's text, so
    // only its rows are counted.
    const auto mask = text.find("\r\nt_mask\t", dark);
    const std::string plane = text.substr(dark, mask - dark);
    int rows = 0;
    for (auto p = plane.find("dc.w"); p != std::string::npos; p = plane.find("dc.w", p + 1)) ++rows;
    EXPECT_EQ(rows, 16);
    // The final row has no trailing comma, which is what this pattern with a bare line break
    // finds.
    EXPECT_NE(plane.find("%0000000000000000\r\n"), std::string::npos);
    // A 240 x 128 bitmap: one line of 15 x 128 words per plane.
    const auto light = text.find("\r\npic_light\tdc.w\t$8000,$4000,$0000,");
    ASSERT_NE(light, std::string::npos) << text.substr(text.find("pic_light"), 80);
    // light + 2 skips the "\r\n" that precedes the label, so the search finds the line's own end.
    const auto lineEnd = text.find("\r\n", light + 2);
    const std::string words = text.substr(light + 2, lineEnd - light - 2);
    EXPECT_EQ(std::count(words.begin(), words.end(), '$'), 1920);
    EXPECT_NE(text.find("\r\npic_dark\tdc.w\t$0000,$4000,"), std::string::npos);
    EXPECT_LT(text.find("ball_light"), text.find("pic_light"));
    // The format strings come before the first tile plane, and ball's planes come before pic's.
    EXPECT_LT(text.find("_sysiformat"), text.find("ball_light"));
    // Planes are read as words and longs: each starts at an even address whatever comes before.
    Assembly assembled;
    assembled.Run(text);
    for (const char* label :
         {"ball_light", "ball_dark", "ball_mask", "t_light", "t_mask", "pic_light", "pic_dark"}) {
        EXPECT_NE(text.find(std::string("\teven\r\n") + label + "\t"), std::string::npos) << label;
        // The address starts odd, so a label that LabelAddress leaves unset also fails the
        // evenness check.
        int32_t address = 1;
        EXPECT_TRUE(assembled.LabelAddress(label, address)) << label;
        EXPECT_EQ(address % 2, 0) << label;
    }
}

TEST(Driver, FailedBuildListsErrorsThenFailure) {
    Project project;
    const Built b = CompileModules(project, {Source({"Procedure MAIN", "x = zz + 1", "Foo 1, 2"})});
    EXPECT_TRUE(b.result.Failed);
    EXPECT_EQ(b.result.Text, "");
    EXPECT_TRUE(b.out.Has("Syntax Error:Foo 1, 2 (unknown word: Foo)", KindError)) << b.out.All();
    EXPECT_EQ(b.out.lines.back().text, "Compilation FAILED..");
    EXPECT_EQ(b.out.lines.back().kind, KindError);
    EXPECT_EQ(b.out.status[2], "FAILED!!");
    // The error carries its module and line.
    for (const auto& l : b.out.lines) {
        if (l.text != "Syntax Error:Foo 1, 2 (unknown word: Foo)") continue;
        EXPECT_EQ(l.where.module, "Module1");
        EXPECT_EQ(l.where.line, 3);
    }
}

TEST(Driver, ProjectWithoutMainIsACompileError) {
    // Both an empty module and one holding only another procedure must report the missing MAIN.
    for (const char* source : {"", "Procedure Other\r\n"}) {
        SCOPED_TRACE(source);
        Project project;
        const Built b = CompileModules(project, {source});
        EXPECT_TRUE(b.result.Failed);
        EXPECT_TRUE(
            b.out.Has("ERROR: No main procedure: the program needs a Procedure MAIN", KindError))
            << b.out.All();
    }
}

TEST(Driver, FullTablesAreCompileErrorsNamingTheLimit) {
    struct Case {
        std::string source;
        const char* message;
    };
    std::string publics;
    // Each loop runs to <= its limit, so every table gets one entry more than it can hold.
    for (int i = 0; i <= MaxPublics; ++i)
        publics += "Public v" + std::to_string(i) + " as Integer\r\n";
    std::string locals;
    for (int i = 0; i <= MaxLocals; ++i)
        locals += "Local v" + std::to_string(i) + " as Integer\r\n";
    std::string fields = "Type Big\r\n";
    for (int i = 0; i <= MaxTypeFields; ++i) fields += "f" + std::to_string(i) + " as Integer\r\n";
    fields += "EndType\r\n";
    std::string params = "Procedure P(";
    for (int i = 0; i <= MaxParameters; ++i)
        params += (i ? ", p" : "p") + std::to_string(i) + " as Integer";
    params += ")\r\n";
    const Case cases[] = {
        {publics, "Too many public variables (limit 3000)"},
        {locals, "Too many local variables and temporaries in one routine (limit 3000)"},
        {fields, "Too many fields in user types (limit 1500)"},
        {params, "ERROR: Too many parameters (at most 50)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Project project;
        // MAIN comes first so that the only error is the exceeded limit, not a missing main
        // procedure.
        const Built b = CompileModules(project, {"Procedure MAIN\r\n" + c.source});
        EXPECT_TRUE(b.result.Failed);
        // A full table is a user's compile error, never an internal error.
        EXPECT_FALSE(b.result.InternalError);
        EXPECT_TRUE(b.out.Has(c.message, KindError)) << b.out.lines.back().text;
        EXPECT_EQ(b.out.lines.back().text, "Compilation FAILED..");
    }
}

// The lines that end a build the compiler or the build driver could not finish.
TEST(Driver, InternalErrorLines) {
    RecordingOutput out;
    // The contact address passed in appears in both the third output line and the status text.
    ReportInternalError(out, "help@example.org");
    ASSERT_EQ(out.lines.size(), 3u);
    EXPECT_EQ(out.lines[0].text, "Internal error..");
    EXPECT_EQ(out.lines[0].kind, KindError);
    EXPECT_EQ(out.lines[1].text, "   ..please check a more recent version of QOR Studio,");
    EXPECT_EQ(out.lines[1].kind, KindNote);
    EXPECT_EQ(out.lines[2].text,
              " if you have the latest version, send a mail to help@example.org");
    EXPECT_EQ(out.status[2], "Internal error!! Please send an e-mail to help@example.org");
}

// One build run alone gives the reference text. Two more builds of the same project then run at
// once on two threads, and both must produce exactly the reference text.
TEST(Driver, TwoBuildsRunInParallel) {
    Project project;
    AddModule(project, "M",
              Source({"Procedure MAIN", "Local i as Integer", "For i = 1 To 3", "i = i", "Next"}));
    RecordingOutput out1;
    RecordingOutput out2;
    const CompileResult first = CompileProject(project, out1);
    CompileResult a;
    CompileResult c;
    // a and c are each written by only their own thread and read only after both joins. t1 records
    // into out1 again, which already holds the first build's lines.
    std::thread t1([&] { a = CompileProject(project, out1); });
    std::thread t2([&] { c = CompileProject(project, out2); });
    t1.join();
    t2.join();
    EXPECT_FALSE(first.Failed) << out1.All();
    EXPECT_EQ(a.Text, first.Text);
    EXPECT_EQ(c.Text, first.Text);
}

}  // namespace
}  // namespace qor::compiler::test

namespace qor::compiler::test {
namespace {

// Text nested far deeper than any program needs is a compile error naming its line, not a crash
// of the compiler: parentheses, conditions, strings, Not, calls, indices and blocks.
TEST(Driver, DeepNestingIsACompileError) {
    // Returns open repeated n times, then inner, then close repeated n times; for example, ("(",
    // "1", ")", 2) gives "((1))".
    auto nest = [](const std::string& open, const std::string& inner, const std::string& close,
                   int n) {
        std::string s;
        for (int k = 0; k < n; ++k) s += open;
        s += inner;
        for (int k = 0; k < n; ++k) s += close;
        return s;
    };
    std::string blocks;
    // 5000 If blocks, each inside the previous one, around a single statement, closed by 5000
    // EndIfs.
    for (int k = 0; k < 5000; ++k) blocks += "If y = 0 Then\r\n";
    blocks += "y = 1\r\n";
    for (int k = 0; k < 5000; ++k) blocks += "EndIf\r\n";
    const struct {
        const char* what;
        std::string body;
        int line;
    } cases[] = {
        {"parentheses", "y = " + nest("(", "1", ")", 30000), 7},
        {"a condition", "If " + nest("(", "y = 1", ")", 5000) + " Then\r\ny = 2\r\nEndIf", 7},
        {"a string", "s = " + nest("(", "1", ")", 20000), 7},
        {"Not", "If " + nest("Not (", "y = 1", ")", 20000) + " Then\r\ny = 2\r\nEndIf", 7},
        {"built-in calls", "y = " + nest("AbsInt(", "1", ")", 1000), 7},
        {"user calls", "y = " + nest("G(", "1", ")", 1000), 7},
        {"indices", "y = " + nest("a[", "0", "]", 1000), 7},
        // The 101st If: 100 blocks inside one another compile.
        {"blocks", blocks, 107},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Project project;
        AddModule(project, "M",
                  "Function G(n as Integer) as Integer\r\nReturn n\r\nProcedure MAIN\r\n"
                  "Local y as Integer\r\nLocal s as String\r\nLocal a[3] as Integer\r\n");
        // The body is appended to the module text after the six-line prelude that AddModule
        // stored.
        project.File(1).Text += c.body + "\r\n";  // from line 7
        RecordingOutput out;
        EXPECT_TRUE(CompileProject(project, out).Failed);
        bool found = false;
        for (const auto& l : out.lines)
            found = found ||
                    (l.text.rfind("ERROR: Nested too deeply", 0) == 0 && l.where.line == c.line);
        EXPECT_TRUE(found) << out.All();
    }
}

// Nesting at the block limit compiles, with the If labels of every level; one more block is
// refused at its line before any code is made, and a long flat module inside the deepest block
// compiles as it does flat.
TEST(Driver, BlockNestingLimitIsTheOneStated) {
    // Exactly at the block limit the program must compile; one block more must fail.
    for (const int depth : {MaxBlockDepth, MaxBlockDepth + 1}) {
        SCOPED_TRACE(depth);
        std::string body = "Procedure MAIN\r\nLocal y as Integer\r\n";
        for (int k = 0; k < depth; ++k) body += "If y = 0 Then\r\n";
        // 2000 flat statements inside the deepest block, so the deep nesting must cope with a long
        // body.
        for (int k = 0; k < 2000; ++k) body += "y = y + 1\r\n";
        for (int k = 0; k < depth; ++k) body += "EndIf\r\n";
        Project project;
        AddModule(project, "M", body);
        RecordingOutput out;
        const CompileResult r = CompileProject(project, out);
        if (depth == MaxBlockDepth) {
            ASSERT_FALSE(r.Failed) << out.All();
            // A "Then<depth>:" label shows that the innermost If got its own numbered label.
            EXPECT_NE(r.Text.find("Then" + std::to_string(depth) + ":"), std::string::npos);
            continue;
        }
        EXPECT_TRUE(r.Failed);
        EXPECT_TRUE(out.Has("ERROR: Nested too deeply (more than " + std::to_string(MaxBlockDepth) +
                                " levels of If, Do and For blocks)",
                            KindError))
            << out.All();
        // Exactly two error lines: the nesting error and the FAILED line. Nothing else in the 2000
        // statements is reported.
        EXPECT_EQ(qor::test::ErrorLines(out), 2) << out.All();  // and "Compilation FAILED.."
    }
}

}  // namespace
}  // namespace qor::compiler::test

namespace qor::compiler::test {
namespace {

// A tile or TI bitmap whose name cannot be a label is a compile error naming it.
TEST(Driver, GraphicsNamesThatCannotBeLabels) {
    // A space, a tab or a leading digit makes a name refused; letters, digits after the first
    // character, and underscores are accepted.
    const struct {
        const char* kind;
        const char* name;
        bool refused;
    } cases[] = {{"Tile", "my tile", true},
                 {"Tile", "a\tb", true},
                 {"TiBitmap", "9lives", true},
                 {"Tile", "ok_tile2", false},
                 {"TiBitmap", "Title", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Project project;
        const int n = project.FreeEntry();
        project.File(n).Name = c.name;
        project.File(n).Kind = KindFromName(c.kind);
        // Link 1 points each graphic at the first entry of its kind.
        project.File(n).Link = 1;
        AddModule(project, "M", "Procedure MAIN\r\n");
        RecordingOutput out;
        EXPECT_EQ(CompileProject(project, out).Failed, c.refused) << out.All();
        bool named = false;
        for (const auto& l : out.lines)
            named =
                named || l.text.rfind("ERROR: \"" + std::string(c.name) + "\" cannot name", 0) == 0;
        // Refused names must yield the message and accepted names must yield none.
        EXPECT_EQ(named, c.refused) << out.All();
    }
}

}  // namespace
}  // namespace qor::compiler::test
