// End to end: QOR-Basic programs compiled by our compiler, assembled and linked by our assembler
// into calculator files, loaded and run in the simulator; the trace and the picture are checked.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>

#include "core/build/BuildProject.h"
#include "core/interp/Interpreter.h"
#include "core/project/ProjectIO.h"
#include "core/project/ScriptedUserInterface.h"
#include "sim/Calculator.h"

namespace qor::sim::test {
namespace {


class LogOutput : public BuildOutput {
public:
    std::string log;
    int errors = 0;
    void Clear() override {}
    void Ekle(const std::string& text, int kind, const SourceRef&) override {
        log += text + "\n";
        if (kind == KindError || kind == KindExpressionError) ++errors;
    }
    void Status(int, const std::string&) override {}
};

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

std::string Lines(std::initializer_list<std::string> lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

struct Outcome {
    RunState state = RunState::Empty;
    std::string fault;
    std::vector<std::string> trace;
    std::vector<uint8_t> picture;
    double seconds = 0;
    int width = 160;
    int Pixel(int x, int y) const { return picture[static_cast<size_t>(y * width + x)]; }
    bool Has(const std::string& line) const { return std::find(trace.begin(), trace.end(), line) != trace.end(); }
    std::string All() const {
        std::string s;
        for (const auto& l : trace) s += l + "\n";
        return s + fault;
    }
};

// Builds `project` (its Main module replaced by `source` when given) and runs the program.
class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override { project_ = std::make_unique<Project>(); }

    // The demo project of the repository: tiles Ball and Brick, bitmap Title, map Level1.
    bool OpenDemo() {
        ScriptedUserInterface ui;
        Workspace ws{ui};
        const std::string path = std::string(QOR_SOURCE_DIR) + "/examples/demo/demo.qpr";
        const Status s = OpenProject(*project_, ws, path, "demo.qpr");
        EXPECT_TRUE(s.Ok()) << s.Message();
        return s.Ok();
    }

    void SetMain(const std::string& source) {
        for (int n = 1; n <= 1500; ++n) {
            if (project_->File(n).Kind == "Module") {
                project_->File(n).Text = source;
                return;
            }
        }
        const int n = project_->FreeEntry();
        project_->File(n).Name = "Main";
        project_->File(n).Kind = "Module";
        project_->File(n).Text = source;
    }

    Outcome Run(const std::string& source, const std::string& keys = "", uint32_t ms = 3000, bool ti89 = true) {
        SetMain(source);
        project_->Settings.OnCalcName = "e2e";
        project_->Settings.CompFor89 = 1;
        project_->Settings.CompFor92 = 1;
        LogOutput out;
        const BuildArtefacts build = BuildProject(*project_, out);
        Outcome o;
        EXPECT_TRUE(build.Compiled) << out.log;
        EXPECT_EQ(out.errors, 0) << out.log;
        const CalcModel model = ti89 ? CalcModel::Ti89 : CalcModel::Ti92Plus;
        const OutputFile* program = build.ProgramFile(model);
        if (program == nullptr) {
            ADD_FAILURE() << "no program file\n" << out.log;
            return o;
        }
        Calculator calc(ti89 ? Model::Ti89 : Model::Ti92Plus);
        o.width = calc.ScreenWidth();
        calc.SetTrace([&](const std::string& line) { o.trace.push_back(line); });
        for (const OutputFile* data : build.DataFiles(model))
            EXPECT_TRUE(calc.AddDataFile(Bytes(data->bytes)).Ok()) << data->name;
        const Status loaded = calc.LoadProgram(Bytes(program->bytes));
        EXPECT_TRUE(loaded.Ok()) << loaded.Message();
        for (const char k : keys) calc.QueueKey(static_cast<uint16_t>(k == '\n' ? 13 : k), {});
        o.state = calc.Run(ms);
        o.seconds = calc.SimulatedSeconds();
        if (o.state == RunState::Crashed) o.fault = calc.LastFault().Describe();
        if (o.state == RunState::Returned) calc.Settle();
        o.picture = calc.Picture();
        AgreesWithInterpreter(o, keys);
        return o;
    }

    // The reference interpreter runs the same program: where it models every statement met, it
    // must end the same way and print the same trace lines.
    void AgreesWithInterpreter(const Outcome& o, const std::string& keys) {
        interp::Options options;
        for (const char k : keys) options.keys.push_back(static_cast<uint16_t>(k == '\n' ? 13 : k));
        const interp::Result r = interp::Interpret(*project_, options);
        if (r.ending == interp::Ending::NotModelled) return;
        const bool sameEnd = (r.ending == interp::Ending::Returned && o.state == RunState::Returned) ||
                             (r.ending == interp::Ending::WaitingForKey && o.state == RunState::WaitingForKey);
        EXPECT_TRUE(sameEnd) << "interpreter: " << interp::EndingName(r.ending) << " " << r.message << " (line "
                             << r.line << ")";
        std::string expected, got;
        for (const auto& l : interp::ComparedTrace(o.trace)) expected += l + "\n";
        for (const auto& l : r.trace) got += l + "\n";
        EXPECT_EQ(got, expected) << "interpreter and simulator differ";
    }

    std::unique_ptr<Project> project_;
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
    LogOutput out;
    const BuildArtefacts build = BuildProject(*project_, out);
    ASSERT_TRUE(build.Ok()) << out.log;
    const LineTable& table = build.Lines;
    std::set<int> lines;
    uint32_t previous = 0;
    for (const CodeLine& e : table.Entries()) {
        EXPECT_EQ(e.module, "Main");
        EXPECT_GE(e.address, previous);
        previous = e.address;
        lines.insert(e.line);
    }
    for (int line : {1, 4, 5, 6, 7, 9, 10}) EXPECT_TRUE(lines.count(line)) << line;
    ASSERT_NE(table.Find(0), nullptr);  // the program starts with the main procedure's entry
    EXPECT_EQ(table.Find(0)->line, 1);
    EXPECT_EQ(table.Find(table.CodeEnd()), nullptr);  // drawing routines, data and libraries
    EXPECT_LT(table.CodeEnd(), build.Program.size());

    Calculator calc(Model::Ti89);
    ASSERT_TRUE(calc.LoadProgram(Bytes(build.ProgramFile(CalcModel::Ti89)->bytes)).Ok());
    ASSERT_EQ(calc.Run(2000), RunState::Crashed);
    const Fault& fault = calc.LastFault();
    EXPECT_EQ(fault.kind, "division by zero");
    const CodeLine* at = table.Find(fault.pc - calc.ProgramStart());
    ASSERT_NE(at, nullptr) << fault.Describe();
    EXPECT_EQ(at->module, "Main");
    EXPECT_EQ(at->line, 7);
}

TEST_F(EndToEnd, ArithmeticStringsAndBuiltIns) {
    const Outcome o = Run(Lines({
        "Procedure MAIN",
        "Local a as Integer", "Local b as Long", "Local s as String",
        "a = 6 * 7 - 25",
        "b = 100000 * 3 + 17",
        "If a = 17 Then", "Locate 0, 0, \"int ok\", 1", "EndIf",
        "If b = 300017 Then", "Locate 0, 8, \"long ok\", 1", "EndIf",
        "s = Left(\"abcdef\", 3) & Right(\"abcdef\", 2) & Mid(\"abcdef\", 2, 3)",
        "Locate 0, 16, s, 1",
        "If Len(\"hello\") = 5 And ValInt(\"123\") = 123 And AbsInt(-5) = 5 Then", "Locate 0, 24, \"fn ok\" & Chr(33), 1", "EndIf",
        "If ValLong(\"100000\") = 100000 Then", "Locate 0, 32, \"vl ok\", 1", "EndIf",
        "Font 0",
        "Locate 0, 40, \"small\", 1",
        "Message \"done\"",
        "WaitKey",
    }), "\n");
    ASSERT_EQ(o.state, RunState::Returned) << o.All();
    for (const char* line : {"DrawStr 0 0 \"int ok\" 1", "DrawStr 0 8 \"long ok\" 1", "DrawStr 0 16 \"abcefbcd\" 1",
                             "DrawStr 0 24 \"fn ok!\" 1", "DrawStr 0 32 \"vl ok\" 1", "FontSetSys 0",
                             "DrawStr 0 40 \"small\" 1", "ngetchx -> 13"}) {
        EXPECT_TRUE(o.Has(line)) << line << "\n" << o.All();
    }
    // The screen saved at the start is back when the program ends.
    int ink = 0;
    for (int y = 0; y < 48; ++y) for (int x = 0; x < 60; ++x) ink += o.Pixel(x, y) == 0;
    EXPECT_EQ(ink, 0);
}

// The dividend is sign-extended before divs.w, so a negative one divides correctly.
TEST_F(EndToEnd, IntegerDivision) {
    const Outcome o = Run(Lines({
        "Procedure MAIN", "Local a as Integer", "Local b as Integer", "a = 100 / 4 - 7 / 2",
        "b = 0 - 17", "b = b / 5",
        "If a = 22 And b = -3 Then", "Locate 0, 0, \"div ok\", 1", "EndIf",
    }));
    ASSERT_EQ(o.state, RunState::Returned) << o.All();
    EXPECT_TRUE(o.Has("DrawStr 0 0 \"div ok\" 1")) << o.All();
}

// Number-to-text conversion: the compiler formats with sprintf from a buffer on the stack.
TEST_F(EndToEnd, NumbersInText) {
    const Outcome o = Run(Lines({
        "Procedure MAIN", "Local a as Integer", "Local b as Long", "a = -42", "b = 300017",
        "Locate 0, 0, \"A\" & a & \"B\" & b, 1",
    }));
    ASSERT_EQ(o.state, RunState::Returned) << o.All();
    EXPECT_TRUE(o.Has("DrawStr 0 0 \"A-42B300017\" 1")) << o.All();
}

TEST_F(EndToEnd, ArraysRecordsFunctionsRecursionLoopsAndIf) {
    const Outcome o = Run(Lines({
        "Type Point", "x as Integer", "y as Integer", "EndType",
        "Public grid[3,4] as Integer",
        "Procedure MAIN",
        "Local p as Point", "Local q as Point", "Local arr[2,3] as Long", "Local i as Integer", "Local t as Integer",
        "p.x = 3", "p.y = 4", "q = p",
        "arr[1,2] = 70000", "arr[0,1] = 5",
        "For i = 0 To 2", "grid[i, 3] = i * 10", "Next",
        "t = 0", "Do While t < 7", "t = t + 1", "Loop",
        "If t = 7 And p.x = 3 Then", "Locate 0, 0, \"if ok\", 1", "Else", "Locate 0, 0, \"if bad\", 1", "EndIf",
        "If Dist(q, 10) = 34 Then", "Locate 0, 8, \"record ok\", 1", "EndIf",
        "If arr[1,2] + arr[0,1] = 70005 Then", "Locate 0, 16, \"array ok\", 1", "EndIf",
        "If grid[2,3] + grid[1,3] = 30 Then", "Locate 0, 24, \"public ok\", 1", "EndIf",
        "If Fact(7) = 5040 Then", "Locate 0, 32, \"recursion ok\", 1", "EndIf",
        "WaitKey",
        "Function Dist(pt as Point, k as Integer) as Integer", "Return pt.x * k + pt.y",
        "Function Fact(n as Integer) as Integer",
        "If n < 2 Then", "Return 1", "EndIf", "Return n * Fact(n - 1)",
    }), "\n");
    ASSERT_EQ(o.state, RunState::Returned) << o.All();
    for (const char* line : {"DrawStr 0 0 \"if ok\" 1", "DrawStr 0 8 \"record ok\" 1", "DrawStr 0 16 \"array ok\" 1",
                             "DrawStr 0 24 \"public ok\" 1", "DrawStr 0 32 \"recursion ok\" 1"}) {
        EXPECT_TRUE(o.Has(line)) << line << "\n" << o.All();
    }
}

// Functions returning String and records, For with a negative Step, ElseIf chains, Loop While.
TEST_F(EndToEnd, StringAndRecordResultsStepsElseIfAndLoopWhile) {
    const Outcome o = Run(Lines({
        "Type Point", "x as Integer", "y as Integer", "EndType",
        "Procedure MAIN",
        "Local p as Point", "Local i as Integer", "Local t as Integer", "Local s as String",
        "s = Greet(\"Bo\") & \"!\"", "Locate 0, 0, s, 1",
        "p = MakeP(6)", "If p.x = 6 And p.y = -12 Then", "Locate 0, 8, \"rec ok\", 1", "EndIf",
        "t = 0", "For i = 10 To 1 Step -3", "t = t * 10 + i", "Next",
        "If t = 10741 Then", "Locate 0, 16, \"step ok\", 1", "EndIf",
        "For i = 1 To 3",
        "If i = 1 Then", "Locate 0, 24, \"one\", 1", "ElseIf i = 2 Then", "Locate 30, 24, \"two\", 1",
        "Else", "Locate 60, 24, \"three\", 1", "EndIf",
        "Next",
        "t = 0", "Do", "t = t + 2", "Loop While t < 9",
        "If t = 10 Then", "Locate 0, 32, \"loop ok\", 1", "EndIf",
        "Function Greet(n as String) as String", "Return \"Hi \" & n",
        "Function MakeP(a as Integer) as Point", "Local q as Point", "q.x = a", "q.y = 0 - a * 2", "Return q",
    }));
    ASSERT_EQ(o.state, RunState::Returned) << o.All();
    for (const char* line : {"DrawStr 0 0 \"Hi Bo!\" 1", "DrawStr 0 8 \"rec ok\" 1", "DrawStr 0 16 \"step ok\" 1",
                             "DrawStr 0 24 \"one\" 1", "DrawStr 30 24 \"two\" 1", "DrawStr 60 24 \"three\" 1",
                             "DrawStr 0 32 \"loop ok\" 1"}) {
        EXPECT_TRUE(o.Has(line)) << line << "\n" << o.All();
    }
}

TEST_F(EndToEnd, WaitCountsTimerTicks) {
    const Outcome o = Run(Lines({"Procedure MAIN", "Wait 20", "Locate 0, 0, \"after\", 1"}));
    ASSERT_EQ(o.state, RunState::Returned) << o.All();
    EXPECT_TRUE(o.Has("OSRegisterTimer 6 20")) << o.All();
    EXPECT_NEAR(o.seconds, 1.0, 0.1);
}

TEST_F(EndToEnd, RandomStaysInRangeAndRepeats) {
    const std::string source = Lines({
        "Procedure MAIN", "Local i as Integer", "Local r as Integer",
        "For i = 1 To 30", "r = Random(6)", "Locate 0, 0, Chr(48 + r), 1", "Next",
    });
    const Outcome a = Run(source);
    ASSERT_EQ(a.state, RunState::Returned) << a.All();
    int draws = 0;
    std::set<char> seen;
    for (const std::string& line : a.trace) {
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
    EXPECT_EQ(a.trace, b.trace);
}

// Grey levels: pixels set in the dark plane only look dark grey, light plane only light grey.
TEST_F(EndToEnd, GrayOnWithPlanes) {
    const Outcome o = Run(Lines({
        "Procedure MAIN",
        "GrayOn",
        "ClearAll",
        "DarkPlane", "Line 0, 0, 9, 0, 1", "Line 0, 2, 9, 2, 1",
        "LightPlane", "Line 0, 1, 9, 1, 1", "Line 0, 2, 9, 2, 1",
        "WaitKey",
        "GrayOff",
    }));
    ASSERT_EQ(o.state, RunState::WaitingForKey) << o.All();
    EXPECT_NEAR(o.Pixel(5, 0), 85, 30) << "dark plane only";
    EXPECT_NEAR(o.Pixel(5, 1), 170, 30) << "light plane only";
    EXPECT_EQ(o.Pixel(5, 2), 0) << "both planes";
    EXPECT_EQ(o.Pixel(5, 3), 255);
}

TEST_F(EndToEnd, PutTileAndDrawBitmap) {
    if (!OpenDemo()) return;
    const Outcome o = Run(Lines({
        "Procedure MAIN", "GrayOn", "ClearAll", "DrawBitmap Title", "PutTile 16, 40, Ball", "WaitKey", "GrayOff",
    }));
    ASSERT_EQ(o.state, RunState::WaitingForKey) << o.All();
    int marked = 0, tileInk = 0;
    for (int y = 0; y < 100; ++y) for (int x = 0; x < 160; ++x) marked += o.Pixel(x, y) != 255;
    for (int y = 40; y < 48; ++y) for (int x = 16; x < 24; ++x) tileInk += o.Pixel(x, y) != 255;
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
    for (int n = 1; n <= 1500; ++n) if (project_->File(n).Kind == "Map") map = n;
    ASSERT_NE(map, 0);
    const char* kinds[2][2] = {{"AutomationInit", "ScreenInit"}, {"AutomationRender", "ScreenRender"}};
    for (const auto& k : kinds) {
        const int n = project_->FreeEntry();
        project_->File(n).Kind = k[0];
        project_->File(n).Name = k[1];
        project_->File(n).Link = static_cast<int16_t>(map);
    }
    const Outcome o = Run(Lines({
        "Procedure MAIN", "GrayOn", "ScreenInit", "ScreenRender", "cam.y = 0", "ScreenRender", "WaitKey", "GrayOff",
    }), "", 3000, false);
    ASSERT_EQ(o.state, RunState::WaitingForKey) << o.All();
    bool looked = false;
    for (const std::string& line : o.trace) looked |= line.rfind("SymFind ", 0) == 0;
    EXPECT_TRUE(looked) << o.All();
    int ground = 0, groundGrey = 0, skyInk = 0;
    for (int y = 112; y < 128; ++y) {
        for (int x = 0; x < 240; ++x) {
            ground += o.Pixel(x, y) != 255;
            groundGrey += o.Pixel(x, y) != 255 && o.Pixel(x, y) != 0;
        }
    }
    for (int y = 0; y < 64; ++y) for (int x = 0; x < 240; ++x) skyInk += o.Pixel(x, y) != 255;
    EXPECT_EQ(ground, 240 * 16) << "every ground pixel is inked";
    EXPECT_GT(groundGrey, 0) << "the dark-grey bricks show as grey";
    EXPECT_EQ(skyInk, 0) << "the sky stays blank";
}

}  // namespace
}  // namespace qor::sim::test
