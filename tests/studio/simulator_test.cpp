// The simulator window's budget meter: the load and the frame rate it shows follow what the
// running program does with the calculator's time.
#include <QRegularExpression>

#include "StudioFixture.h"
#include "core/build/BuildProject.h"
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

}  // namespace
}  // namespace qor::studio::test
