// Compile off the user-interface thread: streaming, the Compiling guard, jumping to a source line.
#include <Qsci/qsciscintilla.h>

#include <QDir>
#include <QFileInfo>
#include <QTreeWidget>

#include <atomic>
#include <future>

#include "StudioFixture.h"
#include "core/build/BuildProject.h"
#include "sim/Calculator.h"
#include "studio/workspace/BuildOutputPane.h"
#include "studio/workspace/ProjectBuild.h"
#include "studio/workspace/SimulatorWindow.h"

namespace qor::studio::test {
namespace {

// Gives every project a path inside the temporary folder, so a compile does not stop to ask where
// to save first.
class BuildTest : public StudioFixture {
protected:
    void SetUp() override {
        StudioFixture::SetUp();
        project().Settings.ProjectPath = dir.filePath("game.qpr").toStdString();
    }
};

TEST_F(BuildTest, ASecondCompileWhileOneRunsDoesNothing) {
    addEntry("Main", FileKind::Module);
    // The build function runs on another thread, so the counter is atomic and the gate is a
    // shared_future copied into the lambda; the test holds the promise and decides when the build
    // may end.
    std::atomic<int> calls{0};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    main->buildRunner().setBuildFunction(
        [&calls, released](const Project& p, const std::string& folder, BuildOutput& out) {
            ++calls;
            out.Ekle("Compiling " + p.Settings.ProjectName, KindProgress);
            // Keeps the build running, and Compiling true, while the test tries to start it again.
            released.wait();
            out.Ekle("COMPILATION SUCCEEDED", KindNote);
            return Built(folder + "myprojct.89z");
        });
    QSignalSpy done(main.get(), &MainWindow::buildFinished);
    main->action("mnuRunCompile")->trigger();
    // Compiling is already true when trigger returns, so the flag is set on this thread before the
    // worker starts.
    ASSERT_TRUE(main->buildRunner().Compiling());
    // The window stays responsive while the build runs.
    QTest::qWait(100);
    // Compile, Start and the menu action are all refused during the build: calls stays 1 and
    // buildFinished fires once.
    main->compile();
    main->start();
    main->action("mnuRunCompile")->trigger();
    // Released before waiting; otherwise done.wait would time out on a build that can never
    // finish.
    release.set_value();
    ASSERT_TRUE(done.wait(5000));
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(done.size(), 1);
    // "MyProject" is the default project name, read by the build function from the Project it was
    // handed.
    EXPECT_EQ(main->debugWindow()->lines(),
              QStringList({"Compiling MyProject", "COMPILATION SUCCEEDED"}));
    EXPECT_TRUE(main->action("mnuRunCompile")->isEnabled());
}

TEST_F(BuildTest, EachBuildStartsWithAnEmptyOutputAndSeesTheEditorsText) {
    main->newModule();
    ModuleEditor* m = main->moduleEditorFor(project().FindByName("Module1"));
    // The text exists only in the editor; the build function reads the project's Text, so compile
    // has to copy the editor's text into the project before the build starts.
    m->rtb()->setText("Procedure MAIN:\r\n\tClear\r\n");
    std::string seen;
    main->buildRunner().setBuildFunction(
        [&seen](const Project& p, const std::string&, BuildOutput& out) {
            seen = p.File(p.FindByName("Module1")).Text;
            out.Ekle("one line", KindNote);
            return BuildResult{};
        });
    QSignalSpy done(main.get(), &MainWindow::buildFinished);
    main->compile();
    ASSERT_TRUE(done.wait(5000));
    // QSignalSpy::wait waits for the next emission, so this second wait needs a second finished
    // build; a single "one line" shows the output was emptied in between rather than appended to.
    main->compile();
    ASSERT_TRUE(done.wait(5000));
    EXPECT_EQ(main->debugWindow()->lines(), QStringList({"one line"}));
    EXPECT_EQ(seen, "Procedure MAIN:\r\n\tClear\r\n");
}

TEST_F(BuildTest, DoubleClickOnAnErrorLineOpensTheModuleAtThatLine) {
    // The module is set up in the project only, with no editor open, so going to the error has to
    // open it.
    const int n = project().FreeEntry();
    project().File(n).Name = "Game";
    project().File(n).Kind = FileKind::Module;
    project().File(n).Text = "Procedure MAIN:\r\n\tClear\r\n\tLocat 1\r\n";
    main->buildRunner().setBuildFunction([](const Project&, const std::string&, BuildOutput& out) {
        out.Ekle("Unknown statement: Locat 1", KindError, SourceRef{"Game", 3});
        // An error with no source still takes a row in the list, which makes two rows.
        out.Ekle("A line of nowhere", KindError);
        return BuildResult{};
    });
    QSignalSpy done(main.get(), &MainWindow::buildFinished);
    main->compile();
    ASSERT_TRUE(done.wait(5000));
    QTreeWidget* list = main->debugWindow()->WarningList();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(1), "Game:3");
    // Emitting the signal directly stands for the user's double-click on the first row.
    emit list->itemDoubleClicked(list->topLevelItem(0), 0);
    ModuleEditor* m = main->moduleEditorFor(n);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->caretLine(), 2);
    EXPECT_EQ(main->activeChild(), m);
    EXPECT_FALSE(main->gotoSource("Game", 99));
    EXPECT_FALSE(main->gotoSource("Nothing", 1));
}

TEST_F(BuildTest, ANeverSavedProjectIsSavedBeforeItIsBuilt) {
    project().Settings.ProjectPath.clear();
    main->newModule();
    bool built = false;
    main->buildRunner().setBuildFunction(
        [&built](const Project&, const std::string&, BuildOutput&) {
            built = true;
            return BuildResult{};
        });
    // With no path, compile asks for a folder to save into; answering nullopt cancels that, and
    // compile returns before any build starts.
    ui.inputs.push_back(std::nullopt);  // the folder name is cancelled
    main->compile();
    EXPECT_FALSE(main->buildRunner().Compiling());
    EXPECT_FALSE(built);
}

// The real chain: the example project is compiled, assembled, written and run in the simulator.
TEST_F(StudioFixture, StartBuildsTheExampleAndRunsItInTheSimulator) {
    // Only the files at the top level of the example are copied, so the build writes into the
    // temporary folder and not into the source tree.
    const QDir example(QStringLiteral(QOR_SOURCE_DIR "/examples/demo"));
    ASSERT_TRUE(example.exists());
    for (const QString& f : example.entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(example.filePath(f), dir.filePath(f)));
    main->openPath(dir.filePath("demo.qpr"));
    // The streamed message is built only when the assertion fails, and then messages[0] exists.
    ASSERT_TRUE(ui.messages.empty()) << ui.messages[0].text;
    ASSERT_TRUE(main->buildRunner().hasBuildFunction());
    QSignalSpy done(main.get(), &MainWindow::buildFinished);
    main->action("mnuRunStart")->trigger();
    // A generous limit, since this runs the real compile, assembly and writing.
    ASSERT_TRUE(done.wait(120000));
    // done[0][0] is the first argument of the first emission, the success flag; on failure the
    // build output is printed.
    EXPECT_TRUE(done[0][0].toBool()) << main->debugWindow()->lines().join('\n').toStdString();
    const std::string name = project().Settings.OnCalcName;
    // The program file is named after OnCalcName, with ".89z", in the project's folder.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QString::fromStdString(name + ".89z"))));

    SimulatorWindow* sim = nullptr;
    for (ChildWindow* w : main->childWindows())
        if (auto* s = qobject_cast<SimulatorWindow*>(w)) sim = s;
    ASSERT_NE(sim, nullptr) << "Start opens the simulator window";
    ASSERT_NE(sim->calculator(), nullptr) << sim->stateText().toStdString();
    EXPECT_EQ(sim->calculator()->GetModel(), sim::Model::Ti89);
    QTest::qWait(300);
    const QImage screen = sim->screenImage();
    const int factor = sim->scaleFactor();
    EXPECT_GE(factor, 1);
    // 160 by 100 is the TI-89 screen; each side is multiplied by the same whole factor, for
    // example 320 by 200 at factor 2.
    EXPECT_EQ(screen.size(), QSize(160 * factor, 100 * factor))
        << "the TI-89 screen at a whole scale";
    // The window holds the whole screen at that scale, and the status line below it.
    EXPECT_TRUE(main->mdiArea()->viewport()->rect().contains(sim->frame()->geometry()));

    // The PC keyboard reaches the calculator's key queue while the program runs.
    const QString running = sim->stateText();
    // The running state text is kept so that resuming can be checked against it.
    sim->setPaused(true);
    EXPECT_EQ(sim->stateText(), "Paused");
    // Queued answer to the save dialog, given without an extension; the screenshot is expected as
    // shot.png.
    ui.savePaths.push_back(dir.filePath("shot").toStdString());
    ASSERT_TRUE(sim->saveScreenshot());
    EXPECT_EQ(QImage(dir.filePath("shot.png")).size(), screen.size());
    const size_t queued = sim->calculator()->QueuedKeys();
    QTest::keyClick(sim, Qt::Key_Return);
    QTest::keyClick(sim, Qt::Key_A);
    // Both key presses are queued although the simulator is paused.
    EXPECT_EQ(sim->calculator()->QueuedKeys(), queued + 2);
    sim->setPaused(false);
    EXPECT_EQ(sim->stateText(), running);
}

}  // namespace
}  // namespace qor::studio::test

namespace qor::studio::test {
namespace {

// A crash in the simulator names its module and source line in the build output.
TEST_F(StudioFixture, ACrashIsReportedWithItsModuleAndLine) {
    project().Settings.ProjectPath = dir.filePath("p.qpr").toStdString();
    project().Settings.CompFor92 = 0;
    const int n = addEntry("Main", FileKind::Module);
    project().File(n).Text = "Procedure MAIN:\r\n\tx = 1\r\n\ty = 2\r\n";
    RecordingOutput out;
    BuildOptions options;
    options.OutputFolder = dir.path().toStdString();
    // Assembles the given text directly, with the module only for the line table, and writes the
    // program into the temporary folder.
    BuildArtefacts built = BuildFromAssembly("\tnop\r\n\tillegal\r\n", project(), out, options);
    ASSERT_EQ(built.WrittenPaths.size(), 1u) << out.All();
    BuildResult result = Built(built.WrittenPaths[0]);
    result.lines.Add({0, "Main", 3});
    result.lines.SetCodeEnd(1u << 20);

    SimulatorWindow* sim = SimulatorWindow::open(main.get(), result, true);
    // qWaitFor keeps the event loop running while it polls, for up to 5 seconds, which lets the
    // simulator's report arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim->stateText().contains("crashed"); }, 5000))
        << sim->stateText().toStdString();
    EXPECT_TRUE(sim->stateText().endsWith(" in Main, line 3")) << sim->stateText().toStdString();
    const QStringList lines = main->debugWindow()->lines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().endsWith(" in Main, line 3"));
    QTreeWidget* list = main->debugWindow()->WarningList();
    ASSERT_NE(list, nullptr);
    // The crash report is the newest row, at the bottom of the list.
    emit list->itemDoubleClicked(list->topLevelItem(list->topLevelItemCount() - 1), 0);
    ModuleEditor* editor = main->moduleEditorFor(n);
    ASSERT_NE(editor, nullptr) << "double-click opens the module";
    EXPECT_EQ(editor->caretLine(), 2);  // 0-based: the third line
}

}  // namespace
}  // namespace qor::studio::test
