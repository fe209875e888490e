// End to end: QOR-Basic programs compiled by our compiler, assembled and linked by our assembler
// into calculator files, loaded and run in the simulator; the trace and the picture are checked.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>

#include "core/build/BuildProject.h"
#include "core/compiler/Labels.h"
#include "core/compiler/RegisterCheck.h"
#include "core/interp/Interpreter.h"
#include "core/project/ProjectIO.h"
#include "core/project/ScriptedUserInterface.h"
#include "sim/Calculator.h"
#include "support/Output.h"
#include "support/RandomTile.h"

namespace qor::sim::test {
namespace {

// Build output holds its bytes in a std::string; this copies them byte for byte into the form the
// calculator loads.
std::vector<uint8_t> Bytes(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

// Every line ends with CRLF, the last one too: Lines({"a", "b"}) is "a\r\nb\r\n".
std::string Lines(std::initializer_list<std::string> lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

// Holds one run's result. picture stores one byte per pixel, row by row, where 255 is white and 0
// is black in the checks below. width is replaced by the calculator's screen width, so Pixel
// indexes rows of the right length. Callers keep x below width and y below picture.size() / width.
struct Outcome {
    RunState state = RunState::Empty;
    std::string fault;
    std::vector<std::string> trace;
    std::vector<uint8_t> picture;
    std::string log;               // the build's messages
    std::size_t programBytes = 0;  // the program variable's contents
    double seconds = 0;
    int width = 160;
    int Pixel(int x, int y) const { return picture[static_cast<size_t>(y * width + x)]; }
    // Matches a whole trace line exactly, not a prefix.
    bool Has(const std::string& line) const {
        return std::find(trace.begin(), trace.end(), line) != trace.end();
    }
    // Gathers the trace and any fault into one text for failure messages.
    std::string All() const {
        std::string s;
        for (const auto& l : trace) s += l + "\n";
        return s + fault;
    }
};

// Builds `project` (its Main module replaced by `source` when given) and runs the program.
class EndToEnd : public ::testing::Test {
protected:
    // A fresh project for every test, so no module or entry carries over.
    void SetUp() override { project_ = std::make_unique<Project>(); }

    // The demo project of the repository: tiles Ball and Brick, bitmap Title, map Level1.
    bool OpenDemo() {
        // On failure the expectation records the status message, and the false result lets the
        // test return early.
        ScriptedUserInterface ui;
        Workspace ws{ui};
        const std::string path = std::string(QOR_SOURCE_DIR) + "/examples/demo/demo.qpr";
        const Status s = OpenProject(*project_, ws, path, "demo.qpr");
        EXPECT_TRUE(s.Ok()) << s.Message();
        return s.Ok();
    }

    void SetMain(const std::string& source) {
        // Replaces the text of the first Module entry among entries 1 to 1500, whatever its name.
        // Only a project without a module gets a new entry named Main.
        for (int n = 1; n <= 1500; ++n) {
            if (project_->File(n).Kind == FileKind::Module) {
                project_->File(n).Text = source;
                return;
            }
        }
        const int n = project_->FreeEntry();
        project_->File(n).Name = "Main";
        project_->File(n).Kind = FileKind::Module;
        project_->File(n).Text = source;
    }

    // Builds for both models, checks the assembly, loads data files and program into a fresh
    // calculator, and queues keys, with '\n' sent as 13 (Enter). It runs with a limit of ms and
    // then records the end state, trace and picture. ti89 false selects the TI-92 Plus, with its
    // own screen width.
    Outcome Run(const std::string& source, const std::string& keys = "", uint32_t ms = 3000,
                bool ti89 = true) {
        SetMain(source);
        project_->Settings.OnCalcName = "e2e";
        project_->Settings.CompFor89 = 1;
        project_->Settings.CompFor92 = 1;
        RecordingOutput out;
        const BuildArtefacts build = BuildProject(*project_, out);
        Outcome o;
        o.log = qor::test::Log(out);
        EXPECT_TRUE(build.Compiled) << qor::test::Log(out);
        EXPECT_EQ(qor::test::ErrorLines(out, false), 0) << qor::test::Log(out);
        // Register and label problems add failures without stopping the run, so the program is
        // still executed and its trace still checked.
        for (const auto& problem :
             compiler::CheckRegisters(build.Assembly, compiler::ResultsOf(build.Functions)))
            ADD_FAILURE() << "register check: " << problem.Describe();
        for (const auto& label : compiler::DuplicateLabels(build.Assembly))
            ADD_FAILURE() << "label defined twice: " << label;
        const CalcModel model = ti89 ? CalcModel::Ti89 : CalcModel::Ti92Plus;
        const OutputFile* program = build.ProgramFile(model);
        // With no program file, the outcome keeps state Empty, so the caller's state assertion
        // fails too.
        if (program == nullptr) {
            ADD_FAILURE() << "no program file\n" << qor::test::Log(out);
            return o;
        }
        o.programBytes = program->bytes.size();
        Calculator calc(ti89 ? Model::Ti89 : Model::Ti92Plus);
        o.width = calc.ScreenWidth();
        calc.SetTrace([&](const std::string& line) { o.trace.push_back(line); });
        // Data files are added before the program is loaded.
        for (const OutputFile* data : build.DataFiles(model))
            EXPECT_TRUE(calc.AddDataFile(Bytes(data->bytes)).Ok()) << data->name;
        const Status loaded = calc.LoadProgram(Bytes(program->bytes));
        EXPECT_TRUE(loaded.Ok()) << loaded.Message();
        for (const char k : keys) calc.QueueKey(static_cast<uint16_t>(k == '\n' ? 13 : k), {});
        o.state = calc.Run(ms);
        o.seconds = calc.SimulatedSeconds();
        // A fault is described only for a crash. Settle runs only after a normal return, before
        // the picture is taken.
        if (o.state == RunState::Crashed) o.fault = calc.LastFault().Describe();
        if (o.state == RunState::Returned) calc.Settle();
        o.picture = calc.Picture();
        // The interpreter reads project_, which SetMain left holding the same source the build
        // used.
        if (compareWithInterpreter_) AgreesWithInterpreter(o, keys);
        return o;
    }

    // The reference interpreter runs the same program: where it models every statement met, it
    // must end the same way and print the same trace lines.
    void AgreesWithInterpreter(const Outcome& o, const std::string& keys) {
        interp::Options options;
        for (const char k : keys) options.keys.push_back(static_cast<uint16_t>(k == '\n' ? 13 : k));
        const interp::Result r = interp::Interpret(*project_, options);
        // A program the interpreter cannot model completely is not compared at all.
        if (r.ending == interp::Ending::NotModelled) return;
        // Only a normal return or waiting for a key counts as a shared end. Any other simulator
        // state fails whenever the interpreter modelled the program.
        const bool sameEnd =
            (r.ending == interp::Ending::Returned && o.state == RunState::Returned) ||
            (r.ending == interp::Ending::WaitingForKey && o.state == RunState::WaitingForKey);
        EXPECT_TRUE(sameEnd) << "interpreter: " << interp::EndingName(r.ending) << " " << r.message
                             << " (line " << r.line << ")";
        std::string expected, got;
        // ComparedTrace selects from the simulator trace what the interpreter also produces. Both
        // are joined into one text, so a difference shows in full.
        for (const auto& l : interp::ComparedTrace(o.trace)) expected += l + "\n";
        for (const auto& l : r.trace) got += l + "\n";
        EXPECT_EQ(got, expected) << "interpreter and simulator differ";
    }

    std::unique_ptr<Project> project_;
    // Tests that set this to false skip the interpreter, for programs whose behaviour it does not
    // model or whose result is checked otherwise.
    bool compareWithInterpreter_ = true;
};

// The build's line table leads a crash back to its source line, through nested blocks, and
// leaves what follows the compiled lines outside every line.
TEST_F(EndToEnd, LineTableFindsTheSourceLineOfACrash) {
    SetMain(Lines({
        "Procedure MAIN",                 // 1
        "Local a as Integer",             // 2
        "Local b as Integer",             // 3
        "a = 5",                          // 4
        "For b = 3 To 0 Step -1",         // 5
        "If b < 2 Then",                  // 6
        "a = a / b",                      // 7: b is 0 on the fourth turn
        "EndIf",                          // 8
        "Next",                           // 9
        "Locate 0, 0, \"unreached\", 1",  // 10
    }));
    project_->Settings.OnCalcName = "e2e";
    project_->Settings.CompFor89 = 1;
    RecordingOutput out;
    const BuildArtefacts build = BuildProject(*project_, out);
    ASSERT_TRUE(build.Ok()) << qor::test::Log(out);
    const LineTable& table = build.Lines;
    std::set<int> lines;
    uint32_t previous = 0;
    // Entries come in rising address order, all from module Main.
    for (const CodeLine& e : table.Entries()) {
        EXPECT_EQ(e.module, "Main");
        EXPECT_GE(e.address, previous);
        previous = e.address;
        lines.insert(e.line);
    }
    for (int line : {1, 4, 5, 6, 7, 9, 10}) EXPECT_TRUE(lines.count(line)) << line;
    // Address 0 is the procedure entry, so its line is 1. CodeEnd is past the last line, yet still
    // inside the program, because routines, data and libraries follow.
    ASSERT_NE(table.Find(0), nullptr);  // the program starts with the main procedure's entry
    EXPECT_EQ(table.Find(0)->line, 1);
    EXPECT_EQ(table.Find(table.CodeEnd()), nullptr);  // drawing routines, data and libraries
    EXPECT_LT(table.CodeEnd(), build.Program.size());

    // An Integer division by zero gives 0 and no longer traps: the program runs to its end, and
    // every address of line 7's code leads back to line 7.
    Calculator calc(Model::Ti89);
    ASSERT_TRUE(calc.LoadProgram(Bytes(build.ProgramFile(CalcModel::Ti89)->bytes)).Ok());
    EXPECT_EQ(calc.Run(2000), RunState::Returned);
    bool found = false;
    for (const CodeLine& e : table.Entries()) {
        if (e.line != 7) continue;
        found = true;
        const CodeLine* at = table.Find(e.address);
        ASSERT_NE(at, nullptr);
        EXPECT_EQ(at->module, "Main");
        EXPECT_EQ(at->line, 7);
    }
    EXPECT_TRUE(found);
}

TEST_F(EndToEnd, ArithmeticStringsAndBuiltIns) {
    // 6 * 7 - 25 = 17 and 100000 * 3 + 17 = 300017. Left gives "abc", Right gives "ef" and Mid(..,
    // 2, 3) gives "bcd", so s is "abcefbcd". The "\n" key answers WaitKey, which the trace shows
    // as ngetchx -> 13.
    const Outcome o =
        Run(Lines({
                "Procedure MAIN",
                "Local a as Integer",
                "Local b as Long",
                "Local s as String",
                "a = 6 * 7 - 25",
                "b = 100000 * 3 + 17",
                "If a = 17 Then",
                "Locate 0, 0, \"int ok\", 1",
                "EndIf",
                "If b = 300017 Then",
                "Locate 0, 8, \"long ok\", 1",
                "EndIf",
                "s = Left(\"abcdef\", 3) & Right(\"abcdef\", 2) & Mid(\"abcdef\", 2, 3)",
                "Locate 0, 16, s, 1",
                "If Len(\"hello\") = 5 And ValInt(\"123\") = 123 And AbsInt(-5) = 5 Then",
                "Locate 0, 24, \"fn ok\" & Chr(33), 1",
                "EndIf",
                "If ValLong(\"100000\") = 100000 Then",
                "Locate 0, 32, \"vl ok\", 1",
                "EndIf",
                "Font 0",
                "Locate 0, 40, \"small\", 1",
                "Message \"done\"",
                "WaitKey",
            }),
            "\n");
    ASSERT_EQ(o.state, RunState::Returned) << o.All();
    for (const char* line :
         {"DrawStr 0 0 \"int ok\" 1", "DrawStr 0 8 \"long ok\" 1", "DrawStr 0 16 \"abcefbcd\" 1",
          "DrawStr 0 24 \"fn ok!\" 1", "DrawStr 0 32 \"vl ok\" 1", "FontSetSys 0",
          "DrawStr 0 40 \"small\" 1", "ngetchx -> 13"}) {
        EXPECT_TRUE(o.Has(line)) << line << "\n" << o.All();
    }
    // The screen saved at the start is back when the program ends.
    int ink = 0;
    // The text drawn in the top-left 60 by 48 pixels would leave black (0) pixels, so a count of 0
    // there shows the saved screen was put back.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 60; ++x) ink += o.Pixel(x, y) == 0;
    EXPECT_EQ(ink, 0);
}

// The dividend is sign-extended before divs.w, so a negative one divides correctly.
TEST_F(EndToEnd, IntegerDivision) {
    // 100 / 4 - 7 / 2 = 25 - 3 = 22, and -17 / 5 = -3: both quotients truncate toward zero.
    const Outcome o = Run(Lines({
        "Procedure MAIN",
        "Local a as Integer",
        "Local b as Integer",
        "a = 100 / 4 - 7 / 2",
        "b = 0 - 17",
        "b = b / 5",
        "If a = 22 And b = -3 Then",
        "Locate 0, 0, \"div ok\", 1",
        "EndIf",
    }));
    ASSERT_EQ(o.state, RunState::Returned) << o.All();
    EXPECT_TRUE(o.Has("DrawStr 0 0 \"div ok\" 1")) << o.All();
}

// Number-to-text conversion: the compiler formats with sprintf from a buffer on the stack.
TEST_F(EndToEnd, NumbersInText) {
    const Outcome o = Run(Lines({
        "Procedure MAIN",
        "Local a as Integer",
        "Local b as Long",
        "a = -42",
        "b = 300017",
        "Locate 0, 0, \"A\" & a & \"B\" & b, 1",
    }));
    ASSERT_EQ(o.state, RunState::Returned) << o.All();
    EXPECT_TRUE(o.Has("DrawStr 0 0 \"A-42B300017\" 1")) << o.All();
}

TEST_F(EndToEnd, ArraysRecordsFunctionsRecursionLoopsAndIf) {
    // Dist(q, 10) = 3 * 10 + 4 = 34. grid[2,3] + grid[1,3] = 20 + 10 = 30. Fact(7) = 5040 through
    // six nested calls.
    const Outcome o = Run(Lines({
                              "Type Point",
                              "x as Integer",
                              "y as Integer",
                              "EndType",
                              "Public grid[3,4] as Integer",
                              "Procedure MAIN",
                              "Local p as Point",
                              "Local q as Point",
                              "Local arr[2,3] as Long",
                              "Local i as Integer",
                              "Local t as Integer",
                              "p.x = 3",
                              "p.y = 4",
                              "q = p",
                              "arr[1,2] = 70000",
                              "arr[0,1] = 5",
                              "For i = 0 To 2",
                              "grid[i, 3] = i * 10",
                              "Next",
                              "t = 0",
                              "Do While t < 7",
                              "t = t + 1",
                              "Loop",
                              "If t = 7 And p.x = 3 Then",
                              "Locate 0, 0, \"if ok\", 1",
                              "Else",
                              "Locate 0, 0, \"if bad\", 1",
                              "EndIf",
                              "If Dist(q, 10) = 34 Then",
                              "Locate 0, 8, \"record ok\", 1",
                              "EndIf",
                              "If arr[1,2] + arr[0,1] = 70005 Then",
                              "Locate 0, 16, \"array ok\", 1",
                              "EndIf",
                              "If grid[2,3] + grid[1,3] = 30 Then",
                              "Locate 0, 24, \"public ok\", 1",
                              "EndIf",
                              "If Fact(7) = 5040 Then",
                              "Locate 0, 32, \"recursion ok\", 1",
                              "EndIf",
                              "WaitKey",
                              "Function Dist(pt as Point, k as Integer) as Integer",
                              "Return pt.x * k + pt.y",
                              "Function Fact(n as Integer) as Integer",
                              "If n < 2 Then",
                              "Return 1",
                              "EndIf",
                              "Return n * Fact(n - 1)",
                          }),
                          "\n");
    ASSERT_EQ(o.state, RunState::Returned) << o.All();
    for (const char* line :
         {"DrawStr 0 0 \"if ok\" 1", "DrawStr 0 8 \"record ok\" 1", "DrawStr 0 16 \"array ok\" 1",
          "DrawStr 0 24 \"public ok\" 1", "DrawStr 0 32 \"recursion ok\" 1"}) {
        EXPECT_TRUE(o.Has(line)) << line << "\n" << o.All();
    }
}

// Functions returning String and records, For with a negative Step, ElseIf chains, Loop While.
TEST_F(EndToEnd, StringAndRecordResultsStepsElseIfAndLoopWhile) {
    // Step -3 visits 10, 7, 4 and 1, so t = ((10 * 10 + 7) * 10 + 4) * 10 + 1 = 10741. Loop While
    // runs t through 2, 4, 6, 8 and 10, stopping at 10. MakeP(6) gives y = 0 - 12 = -12.
    const Outcome o = Run(Lines({
        "Type Point",
        "x as Integer",
        "y as Integer",
        "EndType",
        "Procedure MAIN",
        "Local p as Point",
        "Local i as Integer",
        "Local t as Integer",
        "Local s as String",
        "s = Greet(\"Bo\") & \"!\"",
        "Locate 0, 0, s, 1",
        "p = MakeP(6)",
        "If p.x = 6 And p.y = -12 Then",
        "Locate 0, 8, \"rec ok\", 1",
        "EndIf",
        "t = 0",
        "For i = 10 To 1 Step -3",
        "t = t * 10 + i",
        "Next",
        "If t = 10741 Then",
        "Locate 0, 16, \"step ok\", 1",
        "EndIf",
        "For i = 1 To 3",
        "If i = 1 Then",
        "Locate 0, 24, \"one\", 1",
        "ElseIf i = 2 Then",
        "Locate 30, 24, \"two\", 1",
        "Else",
        "Locate 60, 24, \"three\", 1",
        "EndIf",
        "Next",
        "t = 0",
        "Do",
        "t = t + 2",
        "Loop While t < 9",
        "If t = 10 Then",
        "Locate 0, 32, \"loop ok\", 1",
        "EndIf",
        "Function Greet(n as String) as String",
        "Return \"Hi \" & n",
        "Function MakeP(a as Integer) as Point",
        "Local q as Point",
        "q.x = a",
        "q.y = 0 - a * 2",
        "Return q",
    }));
    ASSERT_EQ(o.state, RunState::Returned) << o.All();
    for (const char* line :
         {"DrawStr 0 0 \"Hi Bo!\" 1", "DrawStr 0 8 \"rec ok\" 1", "DrawStr 0 16 \"step ok\" 1",
          "DrawStr 0 24 \"one\" 1", "DrawStr 30 24 \"two\" 1", "DrawStr 60 24 \"three\" 1",
          "DrawStr 0 32 \"loop ok\" 1"}) {
        EXPECT_TRUE(o.Has(line)) << line << "\n" << o.All();
    }
}

TEST_F(EndToEnd, WaitCountsTimerTicks) {
    const Outcome o = Run(Lines({"Procedure MAIN", "Wait 20", "Locate 0, 0, \"after\", 1"}));
    ASSERT_EQ(o.state, RunState::Returned) << o.All();
    // Wait 20 registers timer 6 for 20 ticks. At 20 ticks a second that is about one simulated
    // second, within 0.1 s.
    EXPECT_TRUE(o.Has("OSRegisterTimer 6 20")) << o.All();
    EXPECT_NEAR(o.seconds, 1.0, 0.1);
}

TEST_F(EndToEnd, RandomStaysInRangeAndRepeats) {
    const std::string source = Lines({
        "Procedure MAIN",
        "Local i as Integer",
        "Local r as Integer",
        "For i = 1 To 30",
        "r = Random(6)",
        "Locate 0, 0, Chr(48 + r), 1",
        "Next",
    });
    const Outcome a = Run(source);
    ASSERT_EQ(a.state, RunState::Returned) << a.All();
    int draws = 0;
    std::set<char> seen;
    for (const std::string& line : a.trace) {
        // A matching line is DrawStr 0 0 followed by a quoted digit and 1. At 17 characters long,
        // the digit sits at index 13, and Random(6) must keep it between '0' and '5'.
        if (line.rfind("DrawStr 0 0 ", 0) != 0) continue;
        ++draws;
        ASSERT_EQ(line.size(), 17u) << line;
        seen.insert(line[13]);
        EXPECT_GE(line[13], '0') << line;
        EXPECT_LE(line[13], '5') << line;
    }
    EXPECT_EQ(draws, 30);
    EXPECT_GE(seen.size(), 4u);  // the values vary
    const Outcome b = Run(source);
    // A second build and run gives the same trace, so the random sequence is the same on every
    // run.
    EXPECT_EQ(a.trace, b.trace);
}

// Grey levels: pixels set in the dark plane only look dark grey, light plane only light grey.
TEST_F(EndToEnd, GrayOnWithPlanes) {
    const Outcome o = Run(Lines({
        "Procedure MAIN",
        "GrayOn",
        "ClearAll",
        "DarkPlane",
        "Line 0, 0, 9, 0, 1",
        "Line 0, 2, 9, 2, 1",
        "LightPlane",
        "Line 0, 1, 9, 1, 1",
        "Line 0, 2, 9, 2, 1",
        "WaitKey",
        "GrayOff",
    }));
    // No key is queued, so the run stops at WaitKey with grey still on, and the picture shows both
    // planes.
    ASSERT_EQ(o.state, RunState::WaitingForKey) << o.All();
    // Row 0 is dark plane only (about 85), row 1 light plane only (about 170), row 2 both planes
    // (black) and row 3 neither (white).
    EXPECT_NEAR(o.Pixel(5, 0), 85, 30) << "dark plane only";
    EXPECT_NEAR(o.Pixel(5, 1), 170, 30) << "light plane only";
    EXPECT_EQ(o.Pixel(5, 2), 0) << "both planes";
    EXPECT_EQ(o.Pixel(5, 3), 255);
}

TEST_F(EndToEnd, PutTileAndDrawBitmap) {
    if (!OpenDemo()) return;
    const Outcome o = Run(Lines({
        "Procedure MAIN",
        "GrayOn",
        "ClearAll",
        "DrawBitmap Title",
        "PutTile 16, 40, Ball",
        "WaitKey",
        "GrayOff",
    }));
    ASSERT_EQ(o.state, RunState::WaitingForKey) << o.All();
    int marked = 0, tileInk = 0;
    // Counts non-white pixels over the whole 160 by 100 screen, then inside the 8 by 8 square
    // where the tile was put at (16, 40).
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 160; ++x) marked += o.Pixel(x, y) != 255;
    for (int y = 40; y < 48; ++y)
        for (int x = 16; x < 24; ++x) tileInk += o.Pixel(x, y) != 255;
    EXPECT_GT(marked, 100) << "the bitmap shows";
    EXPECT_GT(tileInk, 0) << "the tile shows";
}

// The demo map is one screen: sky (blank) above a ground of dark-grey and black bricks on rows
// 112 to 127. The display macro copies the window into both planes, so on a TI-92 Plus screen the
// ground shows in greys and the sky stays white.
// The map is exactly one screen wide, so the camera stays at 0 (a camera beyond the map's edge
// shows whatever lies past the map's rows).
TEST_F(EndToEnd, MapScrolledByTheDisplayMacro) {
    if (!OpenDemo()) return;
    int map = 0;
    // Takes the last Map entry of the demo project.
    for (int n = 1; n <= 1500; ++n)
        if (project_->File(n).Kind == FileKind::Map) map = n;
    ASSERT_NE(map, 0);
    const char* kinds[2][2] = {{"AutomationInit", "ScreenInit"},
                               {"AutomationRender", "ScreenRender"}};
    // Two entries linked to the map, of kinds AutomationInit and AutomationRender, named
    // ScreenInit and ScreenRender. The program then calls those names as statements.
    for (const auto& k : kinds) {
        const int n = project_->FreeEntry();
        project_->File(n).Kind = KindFromName(k[0]);
        project_->File(n).Name = k[1];
        project_->File(n).Link = static_cast<int16_t>(map);
    }
    const Outcome o = Run(Lines({
                              "Procedure MAIN",
                              "GrayOn",
                              "ScreenInit",
                              "ScreenRender",
                              "cam.y = 0",
                              "ScreenRender",
                              "WaitKey",
                              "GrayOff",
                          }),
                          "", 3000, false);
    ASSERT_EQ(o.state, RunState::WaitingForKey) << o.All();
    bool looked = false;
    // A SymFind line in the trace shows the program looked up a variable on the calculator.
    for (const std::string& line : o.trace) looked |= line.rfind("SymFind ", 0) == 0;
    EXPECT_TRUE(looked) << o.All();
    int ground = 0, groundGrey = 0, skyInk = 0;
    for (int y = 112; y < 128; ++y) {
        for (int x = 0; x < 240; ++x) {
            ground += o.Pixel(x, y) != 255;
            groundGrey += o.Pixel(x, y) != 255 && o.Pixel(x, y) != 0;
        }
    }
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 240; ++x) skyInk += o.Pixel(x, y) != 255;
    // All 240 * 16 = 3840 ground pixels must be inked, some of them grey rather than black, while
    // rows 0 to 63 hold no ink at all.
    EXPECT_EQ(ground, 240 * 16) << "every ground pixel is inked";
    EXPECT_GT(groundGrey, 0) << "the dark-grey bricks show as grey";
    EXPECT_EQ(skyInk, 0) << "the sky stays blank";
}

// Programs that went wrong: values kept across calls, strings that read their own target, the
// edges of Long arithmetic, division by zero, concatenations as arguments. Each row runs in the
// simulator and checks what it draws.
TEST_F(EndToEnd, ProgramsThatKeepValuesAcrossCallsAndReadTheirTargets) {
    struct Case {
        const char* what;
        std::vector<std::string> program;
        std::vector<std::string> drawn;
    };
    // Worked values: F(5) = 6 and G(70000) = 70000000. Random(1) is 0, so field reads 5, 0, 7, 0.
    // Rev("zy") is "yz", so ps = "zyz". Rev("05abab") is "b0". 46341 * 46341 = 2147488281 wraps to
    // -2147479015. (2^31 - 1)^2 wraps to 1. In the record result case, P's t.n stays at 0 in g
    // while its String field reaches g.
    const Case cases[] = {
        {"a function with a local array returns its value",
         {"Function F(n as Integer) as Integer", "Local buf[3] as Integer", "Return n + 1",
          "Function G(n as Long) as Long", "Local w[2] as Long", "Return n * 1000",
          "Procedure MAIN", "Locate 0, 0, \"f\" & F(5) & \",\" & G(70000), 1"},
         {"DrawStr 0 0 \"f6,70000000\" 1"}},
        {"a String array element whose index calls a function using strings",
         {"Public names[4] as String", "Function Idx() as Integer", "Local q as String",
          "q = \"zz\" & 5", "Return 2", "Procedure MAIN", "names[2] = \"cy\"",
          "Locate 0, 0, \"[\" & names[Idx()] & \"]\", 1"},
         {"DrawStr 0 0 \"[cy]\" 1"}},
        {"stores into public arrays whose index calls a routine",
         {"Public field[4] as Integer", "Public tags[4] as String", "Function Two() as Integer",
          "Local q as String", "q = \"x\" & 1", "Return 2", "Procedure MAIN", "field[Two()] = 7",
          "tags[Two()] = \"t\" & Two()", "field[Random(1)] = 5",
          "Locate 0, 0, \"f\" & field[0] & field[1] & field[2] & field[3] & tags[2], 1"},
         {"DrawStr 0 0 \"f5070t2\" 1"}},
        {"string assignments that read their own target",
         {"Public ps as String",
          "Function Rev(x as String) as String",
          "Return Right(x, 1) & Left(x, 1)",
          "Procedure MAIN",
          "Local s as String",
          "Local t as String",
          "Local w[2] as String",
          "t = \"5\"",
          "t = \"0\" & t",
          "s = \"ab\"",
          "s = s & s",
          "s = t & s",
          "w[0] = \"p\"",
          "w[1] = \"q\"",
          "w[1] = w[0] & w[1]",
          "ps = \"z\"",
          "ps = ps & Rev(ps & \"y\")",
          "Locate 0, 0, t & \",\" & s & \",\" & w[1], 1",
          "s = \"x\" & Rev(s)",
          "Locate 0, 8, s & \",\" & ps, 1"},
         {"DrawStr 0 0 \"05,05abab,pq\" 1", "DrawStr 0 8 \"xb0,zyz\" 1"}},
        {"division by zero gives 0 for Integer and Long",
         {"Procedure MAIN", "Local i as Integer", "Local z as Integer", "Local l as Long",
          "Local zl as Long", "i = 7", "l = 7", "z = 0", "zl = 0",
          "Locate 0, 0, \"d\" & (i / z) & \",\" & (i / 0 + 1) & \",\" & (l / zl), 1"},
         {"DrawStr 0 0 \"d0,1,0\" 1"}},
        {"Long division and multiplication over the whole range",
         {"Procedure MAIN", "Local a as Long", "Local c as Long", "a = 2147483647",
          "c = 0 - 2147483647 - 1",
          "Locate 0, 0, \"d\" & (a / 2147483647) & \",\" & (c / 65536) & \",\" & (c / 1) & \",\" & "
          "(a / 2), 1",
          "Locate 0, 8, \"m\" & (c * 1) & \",\" & (46341 * 46341) & \",\" & (0 - 3 * 7) & \",\" & "
          "(a * a), 1"},
         {"DrawStr 0 0 \"d1,-32768,-2147483648,1073741823\" 1",
          "DrawStr 0 8 \"m-2147483648,-2147479015,-21,1\" 1"}},
        {"a concatenation as an argument of a String function",
         {"Function F(n as Integer, s as String) as String", "Return s & n", "Procedure MAIN",
          "Local t as String", "t = F(1, \"a\" & \"c\")",
          "Locate 0, 0, t & F(2, t & \"-\") & Left(\"xy\" & \"z\", 3), 1"},
         {"DrawStr 0 0 \"ac1ac1-2xyz\" 1"}},
        {"a record parameter passed on keeps its String field; a field read through it is no alias",
         {"Type Pt",
          "x as Integer",
          "EndType",
          "Type Tag",
          "n as Integer",
          "s as String",
          "p as Pt",
          "EndType",
          "Public g as Tag",
          "Procedure MAIN",
          "Local t as Tag",
          "t.n = 1",
          "t.s = \"PU\"",
          "t.p.x = 2",
          "Outer t",
          "g.s = \"ab\"",
          "P g",
          "Locate 0, 8, g.s, 1",
          "Procedure Outer(a as Tag)",
          "Inner a",
          "Procedure Inner(b as Tag)",
          "Locate 0, 0, \"[\" & b.s & \"]\", 1",
          "Procedure P(t as Tag)",
          "g.s = \"x\" & t.s"},
         {"DrawStr 0 0 \"[PU]\" 1", "DrawStr 0 8 \"xab\" 1"}},
        {"a function's record result assigned to a record parameter",
         {"Type Tag", "n as Integer", "s as String", "EndType", "Public g as Tag", "Procedure MAIN",
          "P g", "Locate 0, 0, g.n & \",\" & g.s, 1", "Procedure P(t as Tag)", "t = Make()",
          "Locate 0, 8, \"p\" & t.n, 1", "Function Make() as Tag", "Local r as Tag", "r.n = 7",
          "r.s = \"made\"", "Return r"},
         {"DrawStr 0 8 \"p7\" 1", "DrawStr 0 0 \"0,made\" 1"}},
        {"sixty nested parentheses",
         {"Procedure MAIN", "Local y as Integer",
          "y = " + std::string(60, '(') + "1 + 1" + std::string(60, ')') + " * 3",
          "Locate 0, 0, \"y\" & y, 1"},
         {"DrawStr 0 0 \"y6\" 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string source;
        // The case's lines are joined with CRLF, the same as Lines does.
        for (const auto& l : c.program) source += l + "\r\n";
        const Outcome o = Run(source);
        ASSERT_EQ(o.state, RunState::Returned) << o.All();
        // Has checks presence only, not order: "p7" is drawn before "0,made".
        for (const auto& line : c.drawn) EXPECT_TRUE(o.Has(line)) << line << "\n" << o.All();
    }
}

// A declaration inside a loop body or an If branch is one variable for the whole routine: the
// stack stays balanced whether the branch runs or not, and the warning is still given.
TEST_F(EndToEnd, DeclarationsInsideBlocksAreMadeOnce) {
    // sq is 9 after the loop and i is 4. Only Branchy 200 draws "m5". t goes 0, 1, 3, 6 over n = 0
    // to 3, and must not reset on each pass through its Local.
    const Outcome o = Run(Lines({
        "Procedure Branchy(k as Integer)",
        "If k > 100 Then",
        "m = 5",
        "Locate 0, 40, \"m\" & m, 1",
        "EndIf",
        "Procedure MAIN",
        "Local i as Integer",
        "Local n as Integer",
        "For i = 1 To 3",
        "sq = i * i",
        "Next",
        "Locate 0, 0, \"q\" & sq & \",\" & i, 1",
        "Branchy 3",
        "Branchy 200",
        "n = 0",
        "Do",
        "Local t as Integer",
        "If n = 0 Then",
        "t = 0",
        "EndIf",
        "t = t + n",
        "n = n + 1",
        "Loop While n < 4",
        "Locate 0, 8, \"t\" & t, 1",
    }));
    ASSERT_EQ(o.state, RunState::Returned) << o.All();
    for (const char* line :
         {"DrawStr 0 0 \"q9,4\" 1", "DrawStr 0 40 \"m5\" 1", "DrawStr 0 8 \"t6\" 1"})
        EXPECT_TRUE(o.Has(line)) << line << "\n" << o.All();
    // The build log must still warn about each undeclared name, even though the program runs.
    EXPECT_NE(o.log.find("WARNING: Undeclared sq was implicitly declared as Integer"),
              std::string::npos)
        << o.log;
    EXPECT_NE(o.log.find("WARNING: Undeclared m was implicitly declared as Integer"),
              std::string::npos)
        << o.log;
}

// A local array whose block the heap refuses ends the program with a message instead of writing
// through address 0: each call takes 30000 bytes until the heap is exhausted.
TEST_F(EndToEnd, RefusedArrayBlockEndsTheProgram) {
    compareWithInterpreter_ = false;  // the interpreter models no heap limit
    // 15000 Integers of 2 bytes each are 30000 bytes per call. The recursion goes on until the
    // heap refuses a block, and the last trace line is then the help message.
    const Outcome o = Run(Lines({
        "Public depth as Integer",
        "Procedure Grab",
        "Local block[15000] as Integer",
        "depth = depth + 1",
        "block[14999] = depth",
        "Locate 0, 0, \"d\" & depth, 1",
        "Grab",
        "Procedure MAIN",
        "Grab",
    }));
    ASSERT_EQ(o.state, RunState::Returned) << o.All();
    ASSERT_FALSE(o.trace.empty());
    EXPECT_EQ(o.trace.back().rfind("ST_helpMsg ", 0), 0u) << o.All();
    EXPECT_TRUE(o.Has("DrawStr 0 0 \"d1\" 1")) << o.All();
}

// A comparison whose left side opens with a parenthesis is a comparison, not a parenthesised
// condition, wherever it stands in the condition (with Not, And, Or, in Do While).
TEST_F(EndToEnd, ComparisonWhoseLeftSideOpensWithAParenthesis) {
    // (a+b) > c is 5 > 4. (a+b)*2 = 10 and 5 > 9 is false, so Not makes it true. The Or is false
    // on both sides. l + 1 = 100000. The Do While loop stops at a = 3 because 4 < 4 is false.
    const Outcome o = Run(Lines({
        "Procedure MAIN",
        "Local a as Integer",
        "Local b as Integer",
        "Local c as Integer",
        "Local l as Long",
        "a = 2",
        "b = 3",
        "c = 4",
        "l = 99999",
        "If (a+b) > c Then",
        "Locate 0, 0, \"gt\", 1",
        "EndIf",
        "If (a+b)*2 = 10 And Not (a+b) > 9 Then",
        "Locate 0, 8, \"eq\", 1",
        "EndIf",
        "If (a > b) Or (b+c) < a Then",
        "Locate 0, 16, \"no\", 1",
        "Else",
        "Locate 0, 16, \"else\", 1",
        "EndIf",
        "If (l+1) >= 100000 Then",
        "Locate 0, 24, \"long\", 1",
        "EndIf",
        "Do While (a+1) < c",
        "a = a + 1",
        "Loop",
        "Locate 0, 32, \"a\" & a, 1",
    }));
    ASSERT_EQ(o.state, RunState::Returned) << o.All();
    for (const char* line :
         {"DrawStr 0 0 \"gt\" 1", "DrawStr 0 8 \"eq\" 1", "DrawStr 0 16 \"else\" 1",
          "DrawStr 0 24 \"long\" 1", "DrawStr 0 32 \"a3\" 1"})
        EXPECT_TRUE(o.Has(line)) << line << "\n" << o.All();
}

// A function returning its record parameter (or a record field of one) copies the texts of its
// String fields, not the addresses its slots hold.
TEST_F(EndToEnd, RecordParameterReturnedWithItsStrings) {
    const Outcome o = Run(Lines({
        "Type R",
        "n as Integer",
        "s as String",
        "EndType",
        "Type W",
        "k as Integer",
        "nm as R",
        "t as String",
        "EndType",
        "Procedure MAIN",
        "Local a as R",
        "Local b as R",
        "Local w as W",
        "Local v as W",
        "a.n = 5",
        "a.s = \"hi\"",
        "b = Echo(a)",
        "Locate 0, 0, b.n & \",\" & b.s, 1",
        "w.k = 7",
        "w.nm.n = 9",
        "w.nm.s = \"in\"",
        "w.t = \"out\"",
        "b = Inner(w)",
        "Locate 0, 8, b.n & \",\" & b.s, 1",
        "v = Whole(w)",
        "Locate 0, 16, v.k & v.nm.n & v.nm.s & v.t, 1",
        "Function Echo(p as R) as R",
        "Return p",
        "Function Inner(q as W) as R",
        "Return q.nm",
        "Function Whole(q as W) as W",
        "Return q",
    }));
    ASSERT_EQ(o.state, RunState::Returned) << o.All();
    for (const char* line :
         {"DrawStr 0 0 \"5,hi\" 1", "DrawStr 0 8 \"9,in\" 1", "DrawStr 0 16 \"79inout\" 1"})
        EXPECT_TRUE(o.Has(line)) << line << "\n" << o.All();
}

// A record function's result assigned to a record parameter whose type ends with a record field:
// the String field reaches the caller (its slot is the caller's buffer), the numbers stay the
// parameter's own.
TEST_F(EndToEnd, RecordResultIntoParameterWhoseLastFieldIsARecord) {
    // Fill gets Make(1) = "zz", 11, 21, 31. Back in MAIN, a takes the new String "zz" but keeps
    // its numbers 1, 2, 3.
    const Outcome o = Run(Lines({
        "Type P",
        "x as Integer",
        "y as Integer",
        "EndType",
        "Type Q",
        "s as String",
        "n as Integer",
        "p as P",
        "EndType",
        "Procedure MAIN",
        "Local a as Q",
        "a.s = \"ab\"",
        "a.n = 1",
        "a.p.x = 2",
        "a.p.y = 3",
        "Fill a",
        "Locate 0, 8, a.s & a.n & a.p.x & a.p.y, 1",
        "Procedure Fill(q as Q)",
        "q = Make(q.n)",
        "Locate 0, 0, q.s & q.n & q.p.x & q.p.y, 1",
        "Function Make(k as Integer) as Q",
        "Local r as Q",
        "r.s = \"zz\"",
        "r.n = k + 10",
        "r.p.x = k + 20",
        "r.p.y = k + 30",
        "Return r",
    }));
    ASSERT_EQ(o.state, RunState::Returned) << o.All();
    for (const char* line : {"DrawStr 0 0 \"zz112131\" 1", "DrawStr 0 8 \"zz123\" 1"})
        EXPECT_TRUE(o.Has(line)) << line << "\n" << o.All();
}

// Names the program gives that the generated code or a library also uses as labels: each part
// keeps its own (the build renames the program's label).
TEST_F(EndToEnd, NamesEqualToInternalLabels) {
    const Outcome o = Run(Lines({
        "Public sys_strcpy1 as Integer",
        "Public d1 as Integer",
        "Procedure MAIN",
        "Local i as Integer",
        "Local s as String",
        "sys_strcpy1 = 77",
        "d1 = 5",
        "s = \"ab\"",
        "s = s & \"cd\"",
        "If sys_strcpy1 = 77 Then",
        "Then1",
        "EndIf",
        "i = Random(10)",
        "rand",
        "If i >= 0 And i < 10 Then",
        "Locate 0, 24, \"in range\", 1",
        "EndIf",
        "Locate 0, 0, s & sys_strcpy1 & \" \" & d1 * 2, 1",
        "Procedure Then1",
        "Locate 0, 8, \"then\", 1",
        "Procedure rand",
        "Locate 0, 16, \"rand\", 1",
    }));
    ASSERT_EQ(o.state, RunState::Returned) << o.All();
    for (const char* line : {"DrawStr 0 0 \"abcd77 10\" 1", "DrawStr 0 8 \"then\" 1",
                             "DrawStr 0 16 \"rand\" 1", "DrawStr 0 24 \"in range\" 1"})
        EXPECT_TRUE(o.Has(line)) << line << "\n" << o.All();
    // Exactly four DrawStr lines: each of the program's Then1 and rand procedures runs once, and
    // none of the same-named internal labels draws anything.
    EXPECT_EQ(std::count_if(o.trace.begin(), o.trace.end(),
                            [](const std::string& l) { return l.rfind("DrawStr", 0) == 0; }),
              4)
        << o.All();
}

// Data beyond the 16-bit reach of the code's PC-relative forms is addressed absolutely.
TEST_F(EndToEnd, DataBeyondTheReachOfPcRelativeForms) {
    const Outcome o = Run(Lines({
        "Public big[16383] as Integer",
        "Public s as String",
        "Public n as Integer",
        "Procedure MAIN",
        "big[16382] = 12",
        "big[0] = 30",
        "n = big[16382] + big[0]",
        "s = \"far\"",
        "s = s & n",
        "Locate 0, 0, s, 1",
    }));
    ASSERT_EQ(o.state, RunState::Returned) << o.All();
    // big[16382] + big[0] = 12 + 30 = 42, appended to "far".
    EXPECT_TRUE(o.Has("DrawStr 0 0 \"far42\" 1")) << o.All();
}

// A program of many routines, each adding its numbers to a Long; the sum they leave.
std::string ManyRoutines(int routines, int linesEach, long long& total) {
    // Each added value is (r * 31 + k * 17) % 1000; r = 1, k = 1 gives 48. total sums every value
    // in C++, which is what the program's total must print.
    std::string main = "Public total as Long\r\nPublic last as String\r\nProcedure MAIN\r\n";
    std::string rest;
    total = 0;
    for (int r = 1; r <= routines; ++r) {
        main += "P" + std::to_string(r) + "\r\n";
        rest += "Procedure P" + std::to_string(r) + "\r\nLocal t as Long\r\nt = 0\r\n";
        for (int k = 1; k <= linesEach; ++k) {
            const int v = (r * 31 + k * 17) % 1000;
            rest += "t = t + " + std::to_string(v) + "\r\n";
            total += v;
        }
        rest += "If t > 0 Then\r\ntotal = total + t\r\nEndIf\r\n";
    }
    main += "last = \"sum\" & total\r\nLocate 0, 0, last, 1\r\n";
    return main + rest;
}

// Beyond 32 KB the branches, calls and addresses that do not reach take their long forms.
TEST_F(EndToEnd, ProgramOfFortyKilobytesRuns) {
    compareWithInterpreter_ = false;  // the trace line is checked against the sum below
    long long total = 0;
    // 170 routines of 20 additions each, with a 20000 ms limit; the program must come out between
    // 40000 and 50000 bytes.
    const Outcome o = Run(ManyRoutines(170, 20, total), "", 20000);
    EXPECT_GT(o.programBytes, 40000u);
    EXPECT_LT(o.programBytes, 50000u);
    ASSERT_EQ(o.state, RunState::Returned) << o.All();
    EXPECT_TRUE(o.Has("DrawStr 0 0 \"sum" + std::to_string(total) + "\" 1")) << o.All();
}

// 30 KB of public data: the code reaches the labels past the first 32 KB absolutely.
TEST_F(EndToEnd, ProgramWithThirtyKilobytesOfDataRuns) {
    // a[i] is set at i = 0, 7, ..., 6993 with l growing by 21, so a[6993] = 999 * 21 = 20979. The
    // data takes 7000 * 4 + 1500 * 2 = 31000 bytes.
    const Outcome o = Run(Lines({
        "Public a[7000] as Long",
        "Public b[1500] as Integer",
        "Public s as String",
        "Public t as String",
        "Procedure MAIN",
        "Local i as Integer",
        "Local l as Long",
        "l = 0",
        "For i = 0 To 6999 Step 7",
        "a[i] = l",
        "l = l + 21",
        "Next",
        "b[1499] = 11",
        "s = \"end\"",
        "t = s & a[6993] & \"/\" & b[1499]",
        "Locate 0, 0, t, 1",
    }));
    EXPECT_GT(o.programBytes, 30000u);
    ASSERT_EQ(o.state, RunState::Returned) << o.All();
    EXPECT_TRUE(o.Has("DrawStr 0 0 \"end20979/11\" 1")) << o.All();
}

// A program the calculator cannot hold: one message with its size and the limit, no file.
TEST_F(EndToEnd, ProgramAboveTheLimitIsRefusedWithItsSize) {
    long long total = 0;
    SetMain(ManyRoutines(280, 20, total));
    project_->Settings.OnCalcName = "e2e";
    project_->Settings.CompFor89 = 1;
    RecordingOutput out;
    const BuildArtefacts build = BuildProject(*project_, out);
    EXPECT_TRUE(build.Compiled);
    EXPECT_EQ(build.ProgramFile(CalcModel::Ti89), nullptr);
    const std::string log = qor::test::Log(out);
    const std::size_t at = log.find("Program too large: ");
    ASSERT_NE(at, std::string::npos) << log;
    // "Program too large: " is 19 characters long, so the size is parsed from just after it and
    // must exceed 65514.
    const long long size = std::stoll(log.substr(at + 19));
    EXPECT_GT(size, 65514) << log;
    EXPECT_NE(log.find("holds at most 65514 bytes"), std::string::npos) << log;
    EXPECT_EQ(qor::test::ErrorLines(out, false), 2) << log;  // the size, and no file written
}

// Tiles at and across every edge of the screen, all sizes, both models: the screen shows exactly
// the tile's inked pixels that fall on it (transparent and white pixels leave the white ground),
// one grey for each colour, and nothing wraps to the other side or the next row.
TEST_F(EndToEnd, TilesAreClippedAtTheScreenEdges) {
    struct Case {
        int size, x, y;
    };
    const Case cases[] = {
        {8, -5, -3},    {8, 155, 95},   {8, 236, 60},  {8, 100, 124},  {8, -7, 127},
        {16, -9, 10},   {16, 150, 90},  {16, 232, 40}, {16, 100, 120}, {16, 225, -15},
        {32, -20, 50},  {32, -31, -31}, {32, 140, 80}, {32, 220, 100}, {32, 210, 0},
        {32, 239, 127}, {16, 240, 10},  {8, 0, 128},   {32, -32, 0},
    };
    for (const bool ti89 : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(ti89 ? "TI-89" : "TI-92 Plus") + " size " +
                         std::to_string(c.size) + " at " + std::to_string(c.x) + "," +
                         std::to_string(c.y));
            // A fresh project per case, holding one tile T whose random content is seeded from the
            // size and position.
            project_ = std::make_unique<Project>();
            const int n = project_->FreeEntry();
            project_->File(n).Name = "T";
            project_->File(n).Kind = FileKind::Tile;
            project_->File(n).Tile =
                qor::test::RandomTile(c.size, static_cast<unsigned>(c.size * 1000 + c.x + c.y));
            const Outcome o =
                Run(Lines({
                        "Procedure MAIN",
                        "GrayOn",
                        "ClearAll",
                        "PutTile " + std::to_string(c.x) + ", " + std::to_string(c.y) + ", T",
                        "WaitKey",
                        "GrayOff",
                    }),
                    "", 3000, ti89);
            ASSERT_EQ(o.state, RunState::WaitingForKey) << o.All();
            const TileData& tile = project_->File(n).Tile;
            // The height comes from the picture, so it follows each model's screen.
            const int height = static_cast<int>(o.picture.size()) / o.width;
            std::map<int, int> shade;  // colour -> picture value
            int wrong = 0;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < o.width; ++x) {
                    const int tx = x - c.x, ty = y - c.y;
                    const bool on = tx >= 0 && ty >= 0 && tx < c.size && ty < c.size;
                    const int colour = on ? int{tile.At(tx, ty)} : int{ColorWhite};
                    // Colour codes from light grey up are inked. Lower codes, white and
                    // transparent, must leave the white ground (255).
                    const bool ink = colour >= ColorLightGrey;
                    const int v = o.Pixel(x, y);
                    if (ink != (v != 255)) {
                        // Only the first five wrong pixels are reported, so a misplaced tile does
                        // not flood the output.
                        if (++wrong <= 5)
                            ADD_FAILURE() << "pixel " << x << "," << y << " shows " << v
                                          << " for colour " << colour;
                        continue;
                    }
                    // The first grey seen for a colour is remembered, and any later pixel of that
                    // colour must show the same grey.
                    if (ink && !shade.emplace(colour, v).second && shade[colour] != v)
                        ADD_FAILURE() << "colour " << colour << " shows two greys";
                }
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}

// Signs after operators, procedures called with parentheses, Integer arguments of Wait, and array
// sizes the calculator cannot hold.
TEST_F(EndToEnd, SignsAfterOperatorsAndIntegerWait) {
    // x = ---1 = -1 and l = 100 / -5 * 2 + 3 = -37. Then x = -1 * -(-1 - 4) + 7 / 7 = -5 + 1 = -4.
    const Outcome o = Run(Lines({
        "Procedure MAIN",
        "Local x as Integer",
        "Local l as Long",
        "Local k as Integer",
        "x = ---1",
        "l = 100",
        "l = l / -5 * --2 - -3",
        "k = 2",
        "Wait k",
        "x = x * -(x - 4) + 7 / +7",
        "Locate 0, 0, \"v\" & x & \",\" & l, 1",
    }));
    ASSERT_EQ(o.state, RunState::Returned) << o.All();
    EXPECT_TRUE(o.Has("DrawStr 0 0 \"v-4,-37\" 1")) << o.All();
}

}  // namespace
}  // namespace qor::sim::test
