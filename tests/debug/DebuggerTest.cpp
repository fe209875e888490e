// The debugging model end to end: projects compiled by our compiler, run in the simulator,
// stopped at breakpoints and stepped line by line; variables read by their types.
#include <gtest/gtest.h>

#include <memory>

#include "core/build/BuildProject.h"
#include "core/compiler/Compiler.h"
#include "core/project/Project.h"
#include "debug/Debugger.h"
#include "sim/Calculator.h"
#include "support/Output.h"

namespace qor::debug {
namespace {

// Each line, the last included, is ended with CR LF. The numbered comments below count source
// lines from 1 in this joined text.
std::string Lines(std::initializer_list<std::string> lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

// Main: three routines over two modules. Line numbers are the ones the steps expect.
const std::string kMain = Lines({
    "Public total as Integer",        // 1
    "",                               // 2
    "Procedure MAIN:",                // 3
    "Local a as Integer",             // 4
    "a = 1",                          // 5
    "Twice a",                        // 6
    "a = a + total",                  // 7
    "total = a",                      // 8
    "Return",                         // 9
    "",                               // 10
    "Procedure Twice(n as Integer)",  // 11
    "Local t as Integer",             // 12
    "t = n * 2",                      // 13
    "total = Add(t, 3)",              // 14
    "t = 0",                          // 15
    "Return",                         // 16
});
const std::string kHelp = Lines({
    "Function Add(x as Integer, y as Integer) as Integer",  // 1
    "Local s as Integer",                                   // 2
    "s = x + y",                                            // 3
    "Return s",                                             // 4
});

// Holds one project, its build, a simulated TI-89 and a debugger built over them. Tests that build
// a second program replace project_ first, because Load adds modules to whatever project_ already
// holds. debugger_ is declared last, so it is destroyed before calc_ and build_, which it was
// constructed from.
class DebuggerTest : public ::testing::Test {
protected:
    // Builds the modules (name, text) and loads the program; false after a failed build.
    bool Load(std::initializer_list<std::pair<std::string, std::string>> modules) {
        // Each module takes the next free project entry, so calling Load again on the same project
        // adds to it rather than replacing it.
        for (const auto& [name, text] : modules) {
            const int n = project_->FreeEntry();
            project_->File(n).Name = name;
            project_->File(n).Kind = FileKind::Module;
            project_->File(n).Text = text;
        }
        // Compiling for the 89 is what lets ProgramFile(CalcModel::Ti89) below find a program.
        project_->Settings.OnCalcName = "dbg";
        project_->Settings.CompFor89 = 1;
        // The old debugger was made from build_'s line and debug tables, and the next line
        // overwrites build_, so the debugger is dropped first.
        debugger_.reset();
        build_ = BuildProject(*project_, out_);
        const OutputFile* program = build_.ProgramFile(CalcModel::Ti89);
        // The build log is printed only on failure. Returning false lets ASSERT_TRUE(Load(...))
        // stop the test.
        EXPECT_NE(program, nullptr) << qor::test::Log(out_);
        if (program == nullptr) return false;
        const Status s = calc_.LoadProgram({program->bytes.begin(), program->bytes.end()});
        EXPECT_TRUE(s.Ok()) << s.Message();
        // The debugger is created only after a successful load, from this build's line and debug
        // tables.
        debugger_ = std::make_unique<Debugger>(calc_, build_.Lines, build_.Debug);
        return s.Ok();
    }

    // A hitTarget of 0 means no hit count. The result is SetBreakpoint's answer, which is false
    // for lines that carry no code.
    bool Break(const std::string& module, int line, const std::string& condition = "",
               int hitTarget = 0) {
        Breakpoint b;
        b.module = module;
        b.line = line;
        b.condition = condition;
        b.hitTarget = hitTarget;
        return debugger_->SetBreakpoint(b);
    }

    // "Module:line routine" of the current stop.
    std::string Here() const {
        const Location& w = debugger_->Where();
        return w.module + ":" + std::to_string(w.line) + " " + w.routine;
    }

    // ValueText gives "?" when there is no frame to read from, as the last check of the
    // run-unchanged test shows.
    std::string Text(const std::string& name) const { return ValueText(*debugger_, name); }

    std::unique_ptr<Project> project_ = std::make_unique<Project>();
    RecordingOutput out_;
    BuildArtefacts build_;
    sim::Calculator calc_{sim::Model::Ti89};
    std::unique_ptr<Debugger> debugger_;
};

TEST_F(DebuggerTest, BreakpointInALoopSeesEachValue) {
    ASSERT_TRUE(
        Load({{"Main", Lines({"Public sum as Integer", "Procedure MAIN:", "Local i as Integer",
                              "For i = 1 To 5", "sum = sum + i", "Next", "Return"})}}));
    ASSERT_TRUE(Break("Main", 5));
    std::vector<std::string> seen;
    // Any result other than Breakpoint ends the loop, including the program's end.
    while (debugger_->Run(2000) == StopReason::Breakpoint) {
        seen.push_back(Text("i") + "/" + Text("sum"));
        debugger_->Continue();
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"1/0", "2/1", "3/3", "4/6", "5/10"}));
    EXPECT_EQ(calc_.State(), sim::RunState::Returned);
    // Hits count every pass over the line: one per loop turn.
    EXPECT_EQ(debugger_->Breakpoints().front().hits, 5);
}

TEST_F(DebuggerTest, StepsOverIntoAndOutAcrossModules) {
    ASSERT_TRUE(Load({{"Main", kMain}, {"Help", kHelp}}));
    ASSERT_TRUE(Break("Main", 5));
    ASSERT_EQ(debugger_->Run(2000), StopReason::Breakpoint);
    EXPECT_EQ(Here(), "Main:5 MAIN");
    struct Step {
        void (Debugger::*action)();
        const char* lands;
        int depth;  // frames on the call stack there
    } steps[] = {
        {&Debugger::StepOver, "Main:6 MAIN", 1},    // over the assignment
        {&Debugger::StepInto, "Main:12 Twice", 2},  // into Twice: its first line with code
        {&Debugger::StepOver, "Main:13 Twice", 2},
        {&Debugger::StepOver, "Main:14 Twice", 2},
        {&Debugger::StepInto, "Help:2 Add", 3},  // into the function of the other module
        {&Debugger::StepOver, "Help:3 Add", 3},
        {&Debugger::StepOut, "Main:15 Twice", 2},  // back in the caller, after its line
        {&Debugger::StepOut, "Main:7 MAIN", 1},
        {&Debugger::StepOver, "Main:8 MAIN", 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.lands);
        (debugger_.get()->*s.action)();
        ASSERT_EQ(debugger_->Run(2000), StopReason::Step);
        EXPECT_EQ(Here(), s.lands);
        EXPECT_EQ(static_cast<int>(debugger_->CallStack().size()), s.depth);
    }
    EXPECT_EQ(Text("a"), "6");
    debugger_->Continue();
    EXPECT_EQ(debugger_->Run(2000), StopReason::Ended);
    EXPECT_EQ(calc_.State(), sim::RunState::Returned);
}

TEST_F(DebuggerTest, StepOverRunsACallWithoutStoppingInIt) {
    ASSERT_TRUE(Load({{"Main", kMain}, {"Help", kHelp}}));
    ASSERT_TRUE(Break("Main", 6));
    ASSERT_EQ(debugger_->Run(2000), StopReason::Breakpoint);
    debugger_->StepOver();
    ASSERT_EQ(debugger_->Run(2000), StopReason::Step);
    EXPECT_EQ(Here(), "Main:7 MAIN");
    EXPECT_EQ(Text("total"), "5");  // Twice and Add ran
}

TEST_F(DebuggerTest, CallStackShowsEachFramesLineAndLocals) {
    ASSERT_TRUE(Load({{"Main", kMain}, {"Help", kHelp}}));
    ASSERT_TRUE(Break("Help", 4));
    ASSERT_EQ(debugger_->Run(2000), StopReason::Breakpoint);
    const auto frames = debugger_->CallStack();
    ASSERT_EQ(frames.size(), 3u);
    struct Expected {
        const char* routine;
        const char* module;
        int line;
        const char* locals;
    } expected[] = {
        {"Add", "Help", 4, "x=2 y=3 s=5 "},
        {"Twice", "Main", 14, "n=1 t=2 "},
        {"MAIN", "Main", 6, "a=1 "},
    };
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(expected[i].routine);
        EXPECT_EQ(frames[i].where.routine, expected[i].routine);
        EXPECT_EQ(frames[i].where.module, expected[i].module);
        EXPECT_EQ(frames[i].where.line, expected[i].line);
        std::string locals;
        for (const Value& v : debugger_->Locals(frames[i])) locals += v.name + "=" + v.text + " ";
        EXPECT_EQ(locals, expected[i].locals);
    }
    // total is the only public and does not appear among any frame's locals.
    ASSERT_EQ(debugger_->Publics().size(), 1u);
    EXPECT_EQ(debugger_->Publics()[0].name, "total");
}

TEST_F(DebuggerTest, ReadsRecordsArraysStringsAndLongs) {
    ASSERT_TRUE(Load({{"Main", Lines({
                                   "Type Point",                   // 1
                                   "x as Integer",                 // 2
                                   "y as Integer",                 // 3
                                   "EndType",                      // 4
                                   "Type Hero",                    // 5
                                   "name as String",               // 6
                                   "at as Point",                  // 7
                                   "EndType",                      // 8
                                   "Public grid[2,3] as Integer",  // 9
                                   "Public champion as Hero",      // 10
                                   "Procedure MAIN:",              // 11
                                   "Local p as Point",             // 12
                                   "Local big as Long",            // 13
                                   "Local row[3] as String",       // 14
                                   "Local title as String",        // 15
                                   "p.x = 3",                      // 16
                                   "p.y = -4",                     // 17
                                   "big = -100000",                // 18
                                   "grid[1,2] = 7",                // 19
                                   "grid[0,1] = 5",                // 20
                                   "row[2] = \"two\"",             // 21
                                   "title = \"Say \" & Chr(34)",   // 22
                                   "champion.name = \"Ann\"",      // 23
                                   "champion.at.x = 9",            // 24
                                   "Show p",                       // 25
                                   "Return",                       // 26
                                   "Procedure Show(q as Point)",   // 27
                                   "Local s as String",            // 28
                                   "s = \"x\"",                    // 29
                                   "Return",                       // 30
                               })}}));
    ASSERT_TRUE(Break("Main", 25));
    ASSERT_EQ(debugger_->Run(2000), StopReason::Breakpoint);
    struct Case {
        const char* name;
        const char* text;
    } cases[] = {
        {"p", "{x=3,y=-4}"},
        {"p.y", "-4"},
        {"big", "-100000"},
        {"grid", "[[0,5,0],[0,0,7]]"},
        {"grid[1,2]", "7"},
        {"GRID[0,1]", "5"},
        {"row[2]", "\"two\""},
        {"title", "\"Say \\x22\""},
        {"champion", "{name=\"Ann\",at={x=9,y=0}}"},
        {"champion.at.x", "9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text(c.name), c.text);
    }
    Value v;
    std::string error;
    const Frame top = debugger_->CallStack().front();
    // Find returns the array as a tree of rows, then elements, so children[1].children[2] is
    // grid[1,2].
    ASSERT_TRUE(debugger_->Find(top, "grid", v, error)) << error;
    EXPECT_EQ(v.type, "Integer[2,3]");
    ASSERT_EQ(v.children.size(), 2u);
    EXPECT_EQ(v.children[1].children[2].text, "7");
    // The first index of grid must be below 2, so grid[2,0] is not found.
    EXPECT_FALSE(debugger_->Find(top, "grid[2,0]", v, error));
    EXPECT_FALSE(debugger_->Find(top, "p.z", v, error));
    EXPECT_EQ(error, "no field z in p");
    EXPECT_FALSE(debugger_->Find(top, "nothing", v, error));
    // A record parameter is a copy of the caller's fields.
    ASSERT_TRUE(Break("Main", 29));
    debugger_->Continue();
    ASSERT_EQ(debugger_->Run(2000), StopReason::Breakpoint);
    EXPECT_EQ(Text("q"), "{x=3,y=-4}");
}

TEST_F(DebuggerTest, WatchReportsEachChangeWithTheLineThatMadeIt) {
    ASSERT_TRUE(Load({{"Main", kMain}, {"Help", kHelp}}));
    std::string error;
    ASSERT_TRUE(debugger_->AddPublicWatch("total", error)) << error;
    std::vector<std::string> changes;
    while (debugger_->Run(2000) == StopReason::Watch) {
        for (const WatchChange& c : debugger_->Changes())
            changes.push_back(c.where.module + ":" + std::to_string(c.where.line) + " " + c.before +
                              "->" + c.after);
        debugger_->Continue();
    }
    EXPECT_EQ(changes, (std::vector<std::string>{"Main:14 0->5", "Main:8 5->6"}));
    // AddPublicWatch takes only publics, and a is MAIN's local.
    EXPECT_FALSE(debugger_->AddPublicWatch("a", error));  // a local, not a public
}

TEST_F(DebuggerTest, WatchOnALocalEndsWithItsFrame) {
    ASSERT_TRUE(Load({{"Main", kMain}, {"Help", kHelp}}));
    ASSERT_TRUE(Break("Main", 13));
    ASSERT_EQ(debugger_->Run(2000), StopReason::Breakpoint);
    std::string error;
    ASSERT_TRUE(debugger_->AddWatch(debugger_->CallStack().front(), "t", error)) << error;
    debugger_->Continue();
    ASSERT_EQ(debugger_->Run(2000), StopReason::Watch);
    ASSERT_EQ(debugger_->Changes().size(), 1u);
    EXPECT_EQ(debugger_->Changes()[0].after, "2");
    EXPECT_EQ(debugger_->Changes()[0].where.line, 13);
    EXPECT_EQ(Here(), "Main:14 Twice");
    debugger_->Continue();
    ASSERT_EQ(debugger_->Run(2000), StopReason::Watch);
    EXPECT_EQ(debugger_->Changes()[0].where.line, 15);
    debugger_->Continue();
    EXPECT_EQ(debugger_->Run(2000), StopReason::Ended);
    EXPECT_TRUE(debugger_->Watches().empty());
}

TEST_F(DebuggerTest, ConditionalBreakpointsAndHitCounts) {
    const std::string loop = Lines({"Procedure MAIN:", "Local i as Integer", "Local w as String",
                                    "For i = 1 To 6", "w = \"n\" & i", "Next", "Return"});
    struct Case {
        const char* condition;
        int hitTarget;
        std::vector<std::string> stops;  // i at each stop
    } cases[] = {
        {"i > 4", 0, {"5", "6"}}, {"i = 2 Or i = 5", 0, {"2", "5"}},
        {"w = \"n3\"", 0, {"4"}},  // w is written after the stop: it holds the last one's
        {"", 4, {"4", "5", "6"}}, {"i > 1", 3, {"4", "5", "6"}},
        {"i > 100", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        // Each case needs a fresh project, because Load adds modules, and a reset calculator.
        project_ = std::make_unique<Project>();
        calc_.Reset();
        ASSERT_TRUE(Load({{"Main", loop}}));
        ASSERT_TRUE(Break("Main", 5, c.condition, c.hitTarget));
        std::vector<std::string> stops;
        while (debugger_->Run(2000) == StopReason::Breakpoint) {
            stops.push_back(Text("i"));
            debugger_->Continue();
        }
        EXPECT_EQ(stops, c.stops);
        EXPECT_EQ(calc_.State(), sim::RunState::Returned);
    }
}

// A condition that cannot be evaluated stops the run with Condition on the breakpoint's line and
// keeps the evaluator's message.
TEST_F(DebuggerTest, ABadConditionStopsWithItsMessage) {
    ASSERT_TRUE(Load({{"Main", kMain}, {"Help", kHelp}}));
    ASSERT_TRUE(Break("Main", 13, "nobody > 1"));
    ASSERT_EQ(debugger_->Run(2000), StopReason::Condition);
    EXPECT_EQ(debugger_->ConditionError(), "no variable nobody here");
    EXPECT_EQ(Here(), "Main:13 Twice");
}

// Blank lines, a line past the end, an unknown module and a Public declaration have no address, so
// no breakpoint is kept for them.
TEST_F(DebuggerTest, LinesWithoutCodeTakeNoBreakpoint) {
    ASSERT_TRUE(Load({{"Main", kMain}, {"Help", kHelp}}));
    for (const auto& [module, line] : std::vector<std::pair<std::string, int>>{
             {"Main", 2}, {"Main", 10}, {"Main", 99}, {"Nowhere", 5}, {"Main", 1}}) {
        SCOPED_TRACE(module + ":" + std::to_string(line));
        EXPECT_FALSE(debugger_->LineAddress(module, line));
        EXPECT_FALSE(Break(module, line));
    }
    EXPECT_TRUE(debugger_->Breakpoints().empty());
    EXPECT_TRUE(debugger_->LineAddress("main", 5));  // module names ignore case
}

TEST_F(DebuggerTest, PauseStopsAtTheNextLine) {
    ASSERT_TRUE(
        Load({{"Main", Lines({"Public n as Long", "Procedure MAIN:", "Do While n < 2000000000",
                              "n = n + 1", "Loop", "Return"})}}));
    EXPECT_EQ(debugger_->Run(50), StopReason::None);
    debugger_->Pause();
    ASSERT_EQ(debugger_->Run(50), StopReason::Step);
    const int line = debugger_->Where().line;
    EXPECT_TRUE(line >= 3 && line <= 5) << line;
    EXPECT_NE(Text("n"), "0");
    // Running on: the loop goes on, no stop comes.
    debugger_->Continue();
    EXPECT_EQ(debugger_->Run(50), StopReason::None);
}

// Breakpoints that are passed again and again must not change what the program does: the same
// trace, the same end, with interrupts and a key wait in between.
TEST_F(DebuggerTest, PassingBreakpointsLeavesTheRunAsItWas) {
    const std::string source =
        Lines({"Public t as Integer", "Procedure MAIN:", "Local i as Integer", "ClearAll",
               "For i = 1 To 30", "t = t + i * i", "If i = 15 Then", "Wait 2", "EndIf",
               "Locate 0,0,\"T\" & t,4", "Next", "Return"});
    std::vector<std::string> plain, stopped;
    {
        ASSERT_TRUE(Load({{"Main", source}}));
        calc_.SetTrace([&](const std::string& l) { plain.push_back(l); });
        EXPECT_EQ(debugger_->Run(5000), StopReason::Ended);
    }
    // A new project is needed because Load would otherwise add a second Main module.
    project_ = std::make_unique<Project>();
    ASSERT_TRUE(Load({{"Main", source}}));
    calc_.SetTrace([&](const std::string& l) { stopped.push_back(l); });
    ASSERT_TRUE(Break("Main", 6));
    ASSERT_TRUE(Break("Main", 10));
    int stops = 0;
    while (debugger_->Run(5000) == StopReason::Breakpoint) {
        ++stops;
        debugger_->Continue();
    }
    EXPECT_EQ(stops, 60);
    EXPECT_EQ(calc_.State(), sim::RunState::Returned);
    EXPECT_EQ(stopped, plain);
    EXPECT_EQ(Text("t"), "?");  // no frame once the program has ended
}

// The debugging tables are taken beside the code: the assembly text is the same with them.
TEST(DebugTables, LeaveTheProgramAsItWas) {
    // The project is compiled twice, once without and once with line tracking. The output must be
    // the same text, and scopes appear only with tracking.
    Project project;
    const int n = project.FreeEntry();
    project.File(n).Name = "Main";
    project.File(n).Kind = FileKind::Module;
    project.File(n).Text = kMain;
    const int h = project.FreeEntry();
    project.File(h).Name = "Help";
    project.File(h).Kind = FileKind::Module;
    project.File(h).Text = kHelp;
    RecordingOutput out;
    compiler::CompileOptions plain, tracked;
    tracked.TrackLines = true;
    const auto a = compiler::CompileProject(project, out, plain);
    const auto b = compiler::CompileProject(project, out, tracked);
    ASSERT_FALSE(a.Failed);
    EXPECT_EQ(a.Text, b.Text);
    EXPECT_TRUE(a.Scopes.empty());
    EXPECT_FALSE(b.Scopes.empty());
    int calls = 0;
    for (const auto& l : b.Lines) calls += l.call;
    EXPECT_EQ(calls, 2);  // Twice and Add
}

}  // namespace
}  // namespace qor::debug
