// Compile and Start: the build runs off the user-interface thread, its lines stream into
// BuildOutputPane.
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QProcess>

#include "core/project/ProjectIO.h"
#include "studio/app/QtUserInterface.h"
#include "studio/workspace/BuildOutputPane.h"
#include "studio/workspace/DebugController.h"
#include "studio/workspace/MainWindow.h"
#include "studio/workspace/ModuleEditor.h"
#include "studio/workspace/SimulatorWindow.h"

namespace qor::studio {

// Builds without running: startBuild gets false, so onBuildFinished never calls runProgram for
// this build, whatever debugAfterBuild_ holds.
void MainWindow::compile() { startBuild(false); }
void MainWindow::start() {
    // Clears a debug request left from an earlier call, so the program this build runs starts
    // without debugging.
    debugAfterBuild_ = false;
    startBuild(true);
}

void MainWindow::startDebugging() {
    // Returns before touching the flag: setting it during a running build would turn that build's
    // plain Start into a debug session when runProgram reads it.
    if (runner_.Compiling()) return;
    debugAfterBuild_ = true;
    startBuild(true);
}

std::string MainWindow::buildFolder() { return project_.Settings.ProjectFolder(); }

void MainWindow::startBuild(bool thenRun) {
    // A request made while a build runs is dropped, not queued.
    if (runner_.Compiling()) return;
    if (!runner_.hasBuildFunction()) {
        status(1, tr("Compile is not available in this version of the studio."));
        return;
    }
    // The program files go into the project's folder, so a never-saved project is saved first.
    if (project_.UsedCount() == 0) {
        status(1,
               tr("The project is empty: add a module (File > New > Module) before building it."));
        return;
    }
    if (project_.Settings.ProjectPath.empty()) {
        status(1, tr("Save the project before building it."));
        // The save can be cancelled or fail, so the path is checked again afterwards.
        saveProject();
        if (project_.Settings.ProjectPath.empty()) {
            status(1, tr("Not built: the project was not saved."));
            status(2, QString());
            return;
        }
    }
    // Every open module editor writes its text into its project entry, so the snapshot below sees
    // unsaved edits; CaretKaydet and CaretRestore around Dogrula put the caret and scroll position
    // back.
    for (ChildWindow* w : childWindows())
        if (auto* m = qobject_cast<ModuleEditor*>(w)) {
            m->CaretKaydet();
            m->Dogrula();
            m->CaretRestore();
        }
    // Empties the output pane so only this build's lines show.
    debugWindow()->Clear();
    // Kept in a member because the result comes back later, in onBuildFinished.
    runAfterBuild_ = thenRun;
    // Both actions stay disabled until onBuildFinished enables them again, whether the build
    // succeeds or fails.
    action("mnuRunCompile")->setEnabled(false);
    action("mnuRunStart")->setEnabled(false);
    status(1, tr("Compiling..."));
    status(2, QString());
    runner_.start(SnapshotProject(project_), buildFolder(), std::make_shared<DebugOutput>(this));
}

void MainWindow::onBuildFinished(const BuildResult& result) {
    action("mnuRunCompile")->setEnabled(true);
    action("mnuRunStart")->setEnabled(true);
    // A failed build shows why: its output comes in front of the editors.
    if (!result.ok && debug_ && !closing_) activateChild(debug_);
    // Lines queued by the build arrive before this slot runs: both go through the event queue.
    emit buildFinished(result.ok);
    // Also reached after a failed build; runProgram's own empty-path check covers a build that
    // wrote no program.
    if (runAfterBuild_ && !closing_) runProgram(result);
    // Both flags are reset here, after runProgram has read debugAfterBuild_, so the next build
    // starts without a leftover request.
    runAfterBuild_ = false;
    debugAfterBuild_ = false;
}

void MainWindow::runProgram(const BuildResult& result) {
    // program89 wins when both paths are set; program92 is used only when program89 is empty.
    const std::string program = !result.program89.empty() ? result.program89 : result.program92;
    if (!options_.EmulatorCommand.empty()) {
        // The command is split with shell-like quoting: its first word is the executable and the
        // program path is appended after the other words, e.g. "emu -x" runs emu with -x and the
        // path.
        QStringList args = QProcess::splitCommand(ToQ(options_.EmulatorCommand));
        const QString exe = args.isEmpty() ? QString() : args.takeFirst();
        args << ToQ(program);
        if (exe.isEmpty() || program.empty() || !QProcess::startDetached(exe, args))
            ui_->MsgBox("Virtual TI is not running!!", MessageIcon::None, "Emulation");
        // With an external command set, the built-in simulator is never opened.
        return;
    }
    if (program.empty()) {
        status(1, tr("Nothing to run: the build wrote no program file."));
        return;
    }
    SimulatorWindow* w = SimulatorWindow::open(this, result, project_.Settings.CompFor89 != 0);
    // debugAfterBuild_ is still set here because onBuildFinished clears it only after this call
    // returns.
    debugController_->attach(w, result, debugAfterBuild_);
}

}  // namespace qor::studio
