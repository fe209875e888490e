// The main window's file, project, help and build commands.
#include <Qsci/qsciscintilla.h>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMessageBox>

#include <filesystem>
#include <utility>

#include "core/project/ProjectIO.h"
#include "studio/app/QtUserInterface.h"
#include "studio/workspace/BuildOutputPane.h"
#include "studio/workspace/HelpBrowser.h"
#include "studio/workspace/MainWindow.h"
#include "studio/workspace/ModuleEditor.h"
#include "studio/workspace/NewProjectDialog.h"
#include "studio/workspace/OptionsDialog.h"
#include "studio/workspace/ProjectExplorer.h"
#include "studio/workspace/ProjectPropertiesDialog.h"

namespace qor::studio {

namespace {
// This is the text a new project's first module starts with. Its lines end in CR LF, and its
// header line is the one DeclaresMain recognizes.
constexpr const char* kStartText =
    "\r\n\r\nProcedure MAIN:\r\n\t'The startpoint of your program\r\n\t";
// Description and pattern alternate, separated by '|'. QtFilter converts the string before it
// reaches QFileDialog.
constexpr const char* kOpenFilter =
    "QOR Studio Projects (*.qpr)|*.qpr|All QOR Files (*.qpr, *.qor, *.til, *.spr, *.map, *.tbp)|"
    "*.qpr;*.spr;*.map;*.qor;*.til;*.tbp";

// Two spellings of one file give the same key: backslashes become slashes, relative paths are made
// absolute against the current folder, and "." and ".." are removed. For example,
// "proj\\sub\\..\\a.qor" and "proj/a.qor" both become <current folder>/proj/a.qor. Letter case is
// kept.
QString SamePathKey(const QString& path) {
    QString p = path;
    p.replace('\\', '/');
    return QDir::cleanPath(QFileInfo(p).absoluteFilePath());
}
}  // namespace

void MainWindow::newProject() {
    if (!askToSaveProject()) return;
    // The scratch project starts with the open project's default tile size, so the new project
    // inherits it.
    Project fresh;
    fresh.Settings.DefaultTileSize = project_.Settings.DefaultTileSize;
    std::optional<NewProjectRequest> request;
    // A refused request shows why and opens the dialog again with what was typed.
    NewProjectDialog dlg(ToQ(ProjectsFolder(options_)), this);
    for (;;) {
        // A newProjectAsker_, when set, replaces the dialog. If its request is refused, the
        // command ends at the check below rather than asking again.
        if (newProjectAsker_)
            request = newProjectAsker_();
        else if (dlg.exec() == QDialog::Accepted)
            request = dlg.request();
        else
            request.reset();
        if (!request) return;
        // The request is checked on a scratch project first, so a refusal leaves the open one
        // whole.
        const Status made = createNewProject(fresh, *request);
        if (made) break;
        ui_->MsgBox(made.Message(), MessageIcon::Warning, "QOR");
        if (newProjectAsker_) return;
    }
    // The user already answered askToSaveProject above, so the windows close without a second
    // prompt.
    skipAsking_ = true;
    closeAllChildren();
    skipAsking_ = false;
    project_.Reset();
    project_.Settings = fresh.Settings;
    // Only the member named Main is carried over, into slot 1, which openEditor(1) then shows.
    project_.File(1) = fresh.File(fresh.FindByName("Main"));
    explorer_->Update();
    openEditor(1);
    status(1, tr("Project %1 created in %2")
                  .arg(ToQ(request->name), ToQ(project_.Settings.ProjectFolder())));
}

// A full path typed as the folder places the project there; a plain name goes below the
// projects folder.
Status MainWindow::createNewProject(Project& fresh, NewProjectRequest request) {
    std::string base = ProjectsFolder(options_);
    const std::filesystem::path typed(request.folder);
    // An absolute folder is split into where the project goes and its name. For example,
    // "/work/games/Tetris" gives base "/work/games" and folder "Tetris". "/work/games/" has no
    // filename part, so it passes through unchanged. A plain name such as "Tetris" keeps the
    // projects folder as base.
    if (typed.is_absolute() && typed.has_filename()) {
        base = typed.parent_path().string();
        request.folder = typed.filename().string();
    }
    // The project is created through a workspace rooted at base, with WorkspaceHooks::None().
    Workspace ws(*ui_, WorkspaceHooks::None(), base);
    return CreateProject(fresh, ws, request, kStartText);
}

void MainWindow::closeProject() {
    if (!askToSaveProject()) return;
    skipAsking_ = true;
    {
        const ProjectEvents::Hold hold(*events_);  // the views refresh once the windows are gone
        project_.Reset();
        closeAllChildren();
    }
    skipAsking_ = false;
    // ProjectPath is cleared after the hold ends, that is, after the deferred refresh.
    project_.Settings.ProjectPath.clear();
}

// ---- Unsaved work ----

bool MainWindow::projectModified() {
    for (ChildWindow* w : childWindows()) {
        // Each module editor's Dogrula runs before its isModified is read. Checking stops at the
        // first modified window.
        if (auto* m = qobject_cast<ModuleEditor*>(w)) m->Dogrula();
        if (w->isModified()) return true;
    }
    const Project& view = project_;
    // Slots run from 1 to MaxFiles. Free slots are skipped, and a member modified in the project
    // counts even when no window shows it.
    for (int i = 1; i <= MaxFiles; ++i)
        if (!view.File(i).IsFree() && view.File(i).Modified) return true;
    return false;
}

bool MainWindow::askToSaveProject() {
    // A true result means the project may be dropped: nothing was modified, the user chose No, or
    // the user chose Yes and the save left nothing modified. Cancel gives false. No discards
    // nothing here, so callers go on to close or reset.
    if (!projectModified()) return true;
    switch (askSave("Save changes to " + project_.Settings.ProjectName + "?")) {
        case Answer::Yes: {
            saveProject();
            // A save cancelled or failed part-way keeps the work open.
            return !projectModified();
        }
        case Answer::No:
            return true;
        case Answer::Cancel:
            break;
    }
    return false;
}

bool MainWindow::askToSaveWindow(ChildWindow* child) {
    // The user is asked even when the window is unmodified. Yes returns whether the save worked,
    // after updating marks. No calls discardChanges before allowing the close.
    switch (askSave("Save changes to " + FromQ(child->caption()) + "?")) {
        case Answer::Yes: {
            const bool saved = child->save();
            refreshModifiedMarks();
            return saved;
        }
        case Answer::No:
            child->discardChanges();
            return true;
        case Answer::Cancel:
            break;
    }
    return false;
}

Answer MainWindow::askSave(const std::string& text) {
    // The Qt boxes word the buttons Save / Discard / Cancel; scripted answers come as a question.
    if (ui_ == qtUi_.get()) return qtUi_->AskSave(text, "QOR");
    return ui_->Question(text, "QOR", true);
}

void MainWindow::modifiedStateChanged() {
    if (explorer_) explorer_->refreshMarks();
}

void MainWindow::refreshModifiedMarks() {
    // The windows' own marks are updated first, then the explorer's.
    for (ChildWindow* w : childWindows()) w->updateModifiedMark();
    modifiedStateChanged();
}

void MainWindow::closeWithoutAsking() {
    skipAsking_ = true;
    close();
}

void MainWindow::newModule() {
    // This must be read before the new window is added, so it reflects whether a module existed
    // before this one.
    const bool first = !projectHasKind(FileKind::Module);
    ModuleEditor* w = OpenNewModuleWindow();
    const QString caption = w->caption();
    const Result<int> entry = project_.AddEntry(FileKind::Module, FromQ(caption));
    // If AddEntry fails, the message is shown and the command returns, with the window opened
    // above left in place.
    if (!entry) {
        ui_->MsgBox(entry.Message(), MessageIcon::Warning, "QOR");
        return;
    }
    const int n = *entry;
    ProjectFile& f = project_.File(n);
    f.IsOpen = true;
    w->setFileNumber(n);
    // Only the first module of a project gets the start text. It is written to both the editor and
    // the project file, so the pair agree.
    if (first) {
        w->Yukle(kStartText);
        f.Text = kStartText;
    }
    status(1, QStringLiteral("A new module: ") + caption + QStringLiteral(" was created."));
    status(2, QStringLiteral("If you want to learn more about QOR-Basic langage, click on "
                             "Documentation in the Help menu"));
    activateChild(w);
}

void MainWindow::fileOpen() {
    // The dialog starts in the current folder the first time, then in the folder of the last file
    // opened.
    if (lastOpenFolder_.isEmpty()) lastOpenFolder_ = QDir::currentPath();
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open"), lastOpenFolder_,
                                                      QtFilter(kOpenFilter));
    if (path.isEmpty()) return;
    lastOpenFolder_ = QFileInfo(path).absolutePath();
    openPath(path);
}

void MainWindow::openPath(const QString& path) {
    if (path.isEmpty()) return;
    // A file whose key matches an existing member is refused. A different file with the same name
    // is only warned about, and opening continues below.
    const QString key = SamePathKey(path);
    for (int i = 1; i <= MaxFiles; ++i) {
        const ProjectFile& f = project_.File(i);
        if (!f.IsFree() && !f.FullPath.empty() && SamePathKey(ToQ(f.FullPath)) == key) {
            ui_->MsgBox("This file is already includeed in the project.", MessageIcon::None, "QOR");
            return;
        }
    }
    const std::string fileName = FileNamePart(FromQ(path));
    if (project_.FindByName(fileName) != 0)
        ui_->MsgBox("There is another file named " + fileName + " in the project",
                    MessageIcon::None, "QOR");
    Workspace ws = workspace();
    // A .qpr path replaces the whole project after the save question. Any other path is added as
    // one member.
    if (path.endsWith(QLatin1String(".qpr"))) {
        if (!askToSaveProject()) return;
        skipAsking_ = true;
        bool opened = false;
        {
            const ProjectEvents::Hold hold(*events_);  // one refresh once every member is in
            opened = OpenProject(project_, ws, FromQ(path), fileName).Ok();
        }
        skipAsking_ = false;
        // The start module is shown only when the project opened.
        if (opened) showStartModule();
    } else
        AddOneFile(project_, ws, FromQ(path), fileName);
    explorer_->Update();
}

namespace {

// True when the module text declares the program's start, Procedure MAIN.
bool DeclaresMain(const std::string& text) {
    size_t start = 0;
    while (start < text.size()) {
        // Lines break at CR or LF, so CR LF yields an empty line between the two, which matches
        // nothing.
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        // simplified trims the line and collapses its whitespace, so "  Procedure   MAIN:" becomes
        // "Procedure MAIN:".
        const QString line = ToQ(text.substr(start, end - start)).simplified();
        if (line.startsWith(QLatin1String("Procedure MAIN"), Qt::CaseInsensitive)) {
            // The prefix test ignores case, but the second word must be exactly MAIN or MAIN:. For
            // example, "Procedure MAIN:" from kStartText returns true, while "Procedure MAINLOOP"
            // and "procedure main" do not.
            const QString name = line.section(' ', 1, 1);
            if (name == QLatin1String("MAIN") || name == QLatin1String("MAIN:")) return true;
        }
        start = end + 1;
    }
    return false;
}

}  // namespace

// A project just opened shows the module the program starts in, on top of the others, and the
// status bar says how to play it.
void MainWindow::showStartModule() {
    // Slots are searched in order, and only the first module declaring MAIN counts. The search
    // stops there even when no editor is open for it. The hint in the status bar is shown in every
    // case.
    for (int n = 1; n <= MaxFiles; ++n) {
        const ProjectFile& f = std::as_const(project_).File(n);
        if (f.Kind != FileKind::Module || !DeclaresMain(f.Text)) continue;
        if (ModuleEditor* editor = moduleEditorFor(n)) activateChild(editor);
        break;
    }
    status(2, tr("Press F9 to build the program and run it in the simulator"));
}

void MainWindow::closeActive() {
    ChildWindow* w = activeChild();
    // Closing the frame, not the child, lets the usual close handling run.
    if (w && w->closableByCommand() && w->frame()) w->frame()->close();
}

void MainWindow::saveProject() {
    // An empty project only gets a status message, and nothing is written.
    if (project_.UsedCount() == 0) {
        status(1, tr("The project is empty: there is nothing to save yet."));
        return;
    }
    Workspace ws = workspace();
    SaveProject(project_, ws);
    explorer_->Update();
    refreshModifiedMarks();
}

void MainWindow::saveProjectAs() {
    Workspace ws = workspace();
    SaveProjectAs(project_, ws);
    explorer_->Update();
    refreshModifiedMarks();
}

SaveOutcome MainWindow::saveOneFile(int fileNumber) {
    Workspace ws = workspace();
    const SaveOutcome outcome = SaveOneFile(project_, ws, fileNumber);
    explorer_->Update();  // a first save may have given the member a new name
    refreshModifiedMarks();
    return outcome;
}

void MainWindow::saveFile() {
    ChildWindow* w = activeChild();
    if (!w) return;
    if (!w->isFileEditor()) {
        ui_->MsgBox("You had to edit a file to save it", MessageIcon::None, "QOR");
        return;
    }
    // A file number of 0 means the window got no slot, which the message explains as the project
    // already holding MaxFiles files.
    if (w->fileNumber() == 0) {
        status(2, tr("This window has no place in the project: it holds %1 files already.")
                      .arg(MaxFiles));
        return;
    }
    saveOneFile(w->fileNumber());
}

void MainWindow::saveFileAs() {
    ChildWindow* w = activeChild();
    if (!w) return;
    if (!w->isFileEditor()) {
        ui_->MsgBox("You had to edit a file to save it", MessageIcon::None, "QOR");
        return;
    }
    if (w->fileNumber() == 0) return;
    // Clearing Saved before the save is all that sets Save As apart from Save here.
    project_.File(w->fileNumber()).Saved = false;
    saveOneFile(w->fileNumber());
}

void MainWindow::properties() {
    ProjectPropertiesDialog dlg(project_, ui_, this);
    dlg.exec();
    explorer_->Update();
}

void MainWindow::optionsDialog() {
    StudioOptions o = options_;
    // The tile size lives in the project's settings. It is copied into the dialog's options and
    // written back as int16_t on OK.
    o.DefaultTileSize = project_.Settings.DefaultTileSize;
    OptionsDialog dlg(o, this);
    if (dlg.exec() == QDialog::Accepted) {
        options_ = dlg.options();
        project_.Settings.DefaultTileSize = static_cast<int16_t>(options_.DefaultTileSize);
        // AutoIndent takes effect at once in every open module editor. A cancelled dialog changes
        // nothing.
        for (ChildWindow* w : childWindows())
            if (auto* m = qobject_cast<ModuleEditor*>(w))
                m->rtb()->setAutoIndent(options_.AutoIndent);
    }
}

void MainWindow::showVersion() {
    ui_->MsgBox("Version " + std::to_string(QOR_VERSION_MAJOR) + "." +
                    std::to_string(QOR_VERSION_MINOR) + "." + std::to_string(QOR_VERSION_PATCH),
                MessageIcon::None, "QOR");
}

void MainWindow::showDocumentation(const QString& page) {
    // One help browser is created on first use and reused for every later page.
    if (!browser_) {
        browser_ = new HelpBrowser(this);
        addChild(browser_, QStringLiteral("Browser"));
    }
    activateChild(browser_);
    browser_->gotoUrl(HelpBrowser::DocsFolder() + '/' + page);
}

bool MainWindow::gotoSource(const QString& module, int line) {
    const int n = project_.FindByName(FromQ(module));
    // A name that is missing, or that belongs to a member that is not a module, gives false with a
    // status message.
    if (n == 0 || project_.File(n).Kind != FileKind::Module) {
        status(2, tr("No module named %1 in the project.").arg(module));
        return false;
    }
    openEditor(n);
    ModuleEditor* m = moduleEditorFor(n);
    // The editor is looked up after openEditor, and false is returned when it is absent or has no
    // such line.
    if (!m || !m->goToLine(line)) {
        status(2, tr("%1 has no line %2.").arg(module).arg(line));
        return false;
    }
    activateChild(m);
    return true;
}

}  // namespace qor::studio
