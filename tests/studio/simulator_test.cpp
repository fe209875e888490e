// The simulator window's budget meter: the load and the frame rate it shows follow what the
// running program does with the calculator's time.
#include <QRegularExpression>

#include <algorithm>
#include <iterator>

#include "StudioFixture.h"
#include "core/build/BuildProject.h"
#include "core/calc/VariableFile.h"
#include "sim/Calculator.h"
#include "sim/Input.h"
#include "studio/workspace/SimulatorWindow.h"

namespace qor::studio::test {
namespace {

struct MeterCase {
    const char* what;
    const char* assembly;  // the program; offset 0 is the line a display macro would be on
    bool displayMacro;
    int minLoad, maxLoad;  // CPU %
    double minFps, maxFps;
};

// Each wake-up (by the 256 Hz or the 20 Hz interrupt) runs the frame line once. The work per
// frame is a dbra loop of 2000 rounds, 20,012 cycles: some 260 frames of 20,042 cycles a second
// are 44 % of 12 MHz.
constexpr const char* kSleep = "frame:\r\n\tmove.b\t#31,$600005\r\n\tbra.s\tframe\r\n";
constexpr const char* kHalfBusy =
    "frame:\r\n\tmove.w\t#1999,d1\r\nwork:\r\n\tdbra\td1,work\r\n"
    "\tmove.b\t#31,$600005\r\n\tbra.s\tframe\r\n";
constexpr const char* kBusy = "frame:\r\n\tmove.w\t#1,d1\r\n\tbra.s\tframe\r\n";

TEST_F(StudioFixture, BudgetMeterShowsTheLoadAndFramesOfTheRunningProgram) {
    project().Settings.ProjectPath = dir.filePath("p.qpr").toStdString();
    project().Settings.CompFor92 = 0;
    const MeterCase cases[] = {
        {"never waits", kBusy, false, 99, 100, 0, 0},
        {"sleeps between interrupts", kSleep, true, 0, 3, 250, 300},
        {"works about half of each tick", kHalfBusy, true, 40, 52, 250, 300},
    };
    const QRegularExpression reading(QStringLiteral(
        "^CPU (\\d+)%(  ([0-9.]+) frames/s)?(  running at [0-9.]+x the calculator's speed)?$"));
    for (const MeterCase& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingOutput out;
        BuildOptions options;
        options.OutputFolder = dir.path().toStdString();
        const BuildArtefacts built = BuildFromAssembly(c.assembly, project(), out, options);
        ASSERT_EQ(built.WrittenPaths.size(), 1u) << out.All();
        BuildResult result = Built(built.WrittenPaths[0]);
        if (c.displayMacro) result.displayMacros = {0};
        SimulatorWindow* sim = SimulatorWindow::open(main.get(), result, true);
        ASSERT_NE(sim, nullptr);
        EXPECT_TRUE(sim->meterText().isEmpty()) << "no reading before a second has run";
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sim->meterText().isEmpty(); }, 10000))
            << sim->stateText().toStdString();
        const QString text = sim->meterText();
        const QRegularExpressionMatch m = reading.match(text);
        ASSERT_TRUE(m.hasMatch()) << text.toStdString();
        const int load = m.captured(1).toInt();
        EXPECT_GE(load, c.minLoad) << text.toStdString();
        EXPECT_LE(load, c.maxLoad) << text.toStdString();
        EXPECT_EQ(m.hasCaptured(3), c.displayMacro) << text.toStdString();
        if (c.displayMacro) {
            const double fps = m.captured(3).toDouble();
            EXPECT_GE(fps, c.minFps) << text.toStdString();
            EXPECT_LE(fps, c.maxFps) << text.toStdString();
        }
        EXPECT_TRUE(sim->isRunningProgram()) << sim->stateText().toStdString();
    }
}

// A key typed into the window sends the program outside its code: the Debug pane names the last
// line that ran and the call that led there, and the replay the window saves, run headless,
// crashes at the same place on the same clock cycle.
TEST_F(StudioFixture, CrashOutsideTheCodeNamesTheLastLineAndReplays) {
    project().Settings.ProjectPath = dir.filePath("p.qpr").toStdString();
    project().Settings.CompFor92 = 0;
    const char* assembly =
        "start:\r\n\tbsr\twait\r\n\trts\r\n"
        "wait:\r\n\tmove.l\t$C8,a0\r\n\tROM_CALL\tngetchx\r\n\tjmp\t$A40000\r\n";
    RecordingOutput out;
    BuildOptions options;
    options.OutputFolder = dir.path().toStdString();
    const BuildArtefacts built = BuildFromAssembly(assembly, project(), out, options);
    ASSERT_EQ(built.WrittenPaths.size(), 1u) << out.All();
    std::ifstream in(built.WrittenPaths[0], std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    const auto variable = ReadVariableFile(file);
    ASSERT_TRUE(variable.Ok());
    // The code's lines: the call at the start is line 2 of MAIN, the routine from the read of
    // the ROM table on is line 6 of Wait.
    const std::vector<uint8_t>& image = variable->image;
    auto find = [&](std::vector<uint8_t> bytes) {
        return std::search(image.begin(), image.end(), bytes.begin(), bytes.end());
    };
    auto wait = find({0x20, 0x78, 0x00, 0xC8});  // move.l $C8.w,a0
    if (wait == image.end()) wait = find({0x20, 0x79, 0x00, 0x00, 0x00, 0xC8});
    ASSERT_NE(wait, image.end());
    BuildResult result = Built(built.WrittenPaths[0]);
    result.lines.Add({0, "Main", 2});
    result.lines.Add({static_cast<uint32_t>(wait - image.begin() - 2), "Main", 6});
    result.lines.SetProcedures({"MAIN", "Wait"});
    result.lines.SetCodeEnd(static_cast<uint32_t>(image.size() - 2));

    SimulatorWindow* sim = SimulatorWindow::open(main.get(), result, true);
    ASSERT_NE(sim, nullptr);
    QTest::qWait(100);
    QTest::keyClick(sim, Qt::Key_A);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sim->isRunningProgram(); }, 10000));
    const QStringList lines = main->debugWindow()->lines();
    const QString crash = QStringLiteral(
        "The program crashed: jump outside RAM and ROM at PC $A40000 (address "
        "$A40000); the last line that ran: Main, line 6 (in Wait)");
    ASSERT_TRUE(lines.contains(crash)) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.at(lines.indexOf(crash) + 1),
              QStringLiteral("  called from Main, line 2 (in MAIN)"));
    const uint64_t crashCycle = sim->calculator()->Cycles();

    const QString replay = dir.filePath("crash.keys");
    ui.savePaths.push_back(replay.toStdString());
    ASSERT_TRUE(sim->saveReplay());
    std::ifstream saved(replay.toStdString());
    std::string script((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_EQ(script.rfind("a@", 0), 0u) << script;
    sim::Calculator calc(sim::Model::Ti89);
    ASSERT_TRUE(calc.LoadProgram(file).Ok());
    const auto keys = sim::ParseKeyScript(script, sim::Model::Ti89);
    ASSERT_TRUE(keys.Ok()) << keys.Message();
    calc.Schedule(*keys);
    sim::RunState state = sim::RunState::Running;
    for (int i = 0; i < 100 && state != sim::RunState::Crashed; ++i) state = calc.Run(100);
    ASSERT_EQ(state, sim::RunState::Crashed);
    EXPECT_EQ(calc.LastFault().Describe(), sim->calculator()->LastFault().Describe());
    EXPECT_EQ(calc.Cycles(), crashCycle);
}

}  // namespace
}  // namespace qor::studio::test
