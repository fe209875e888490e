// The main window's file, project, help and build commands.
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMessageBox>

#include "core/project/ProjectIO.h"
#include "studio/app/QtUserInterface.h"
#include "studio/workspace/HelpBrowser.h"
#include "studio/workspace/BuildOutputPane.h"
#include "studio/workspace/MainWindow.h"
#include "studio/workspace/ModuleEditor.h"
#include "studio/workspace/OptionsDialog.h"
#include "studio/workspace/ProjectExplorer.h"
#include "studio/workspace/ProjectPropertiesDialog.h"

namespace qor::studio {

namespace {
constexpr const char* kStartText = "\r\n\r\nProcedure MAIN:\r\n\t'The startpoint of your program\r\n\t";
constexpr const char* kOpenFilter =
    "QOR Studio Projects (*.qpr)|*.qpr|All QOR Files (*.qpr, *.qor, *.til, *.spr, *.map, *.tbp)|"
    "*.qpr;*.spr;*.map;*.qor;*.til;*.tbp";

QString SamePathKey(const QString& path) {
    QString p = path;
    p.replace('\\', '/');
    return QDir::cleanPath(QFileInfo(p).absoluteFilePath());
}
}  // namespace

void MainWindow::newProject() {
    project_.Reset();
    closeAllChildren();
    explorer_->Update();
    project_.Settings.ProjectPath.clear();
}

void MainWindow::newModule() {
    const bool first = !projectHasKind(kinds::Module);
    ModuleEditor* w = OpenNewModuleWindow();
    const QString caption = w->caption();
    const int n = project_.FreeEntry();
    if (n == 0) {
        explorer_->Update();
        return;
    }
    ProjectFile& f = project_.File(n);
    f.FullPath.clear();
    f.FileName.clear();
    f.Name = FromQ(caption);
    f.IsOpen = true;
    f.Kind = std::string(kinds::Module);
    f.Text.clear();
    f.Saved = false;
    f.Modified = false;
    w->setFileNumber(n);
    if (first) {
        w->Yukle(kStartText);
        f.Text = kStartText;
    }
    status(1, QStringLiteral("A new module: ") + caption + QStringLiteral(" was created."));
    status(2, QStringLiteral("If you want to learn more about QOR-Basic langage, click on Documentation in the Help menu"));
    explorer_->Update();
    activateChild(w);
}

void MainWindow::fileOpen() {
    if (lastOpenFolder_.isEmpty()) lastOpenFolder_ = QDir::currentPath();
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Open"), lastOpenFolder_, QtFilter(kOpenFilter));
    if (path.isEmpty()) return;
    lastOpenFolder_ = QFileInfo(path).absolutePath();
    openPath(path);
}

void MainWindow::openPath(const QString& path) {
    if (path.isEmpty()) return;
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
        ui_->MsgBox("There is another file named " + fileName + " in the project", MessageIcon::None, "QOR");
    Workspace ws = workspace();
    if (path.endsWith(QLatin1String(".qpr")))
        OpenProject(project_, ws, FromQ(path), fileName);
    else
        AddOneFile(project_, ws, FromQ(path), fileName);
    explorer_->Update();
}

void MainWindow::closeActive() {
    ChildWindow* w = activeChild();
    if (w && w->closableByCommand() && w->frame()) w->frame()->close();
}

void MainWindow::saveProject() {
    Workspace ws = workspace();
    SaveProject(project_, ws);
    explorer_->Update();
}

void MainWindow::saveProjectAs() {
    Workspace ws = workspace();
    SaveProjectAs(project_, ws);
    explorer_->Update();
}

void MainWindow::saveOneFile(int fileNumber) {
    Workspace ws = workspace();
    SaveOneFile(project_, ws, fileNumber);
}

void MainWindow::saveFile() {
    ChildWindow* w = activeChild();
    if (!w) return;
    if (!w->isFileEditor()) {
        ui_->MsgBox("You had to edit a file to save it", MessageIcon::None, "QOR");
        return;
    }
    if (w->fileNumber() == 0) {
        status(2, tr("This window has no place in the project: it holds %1 files already.").arg(MaxFiles));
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
    o.DefaultTileSize = project_.Settings.DefaultTileSize;
    OptionsDialog dlg(o, this);
    if (dlg.exec() == QDialog::Accepted) {
        options_ = dlg.options();
        project_.Settings.DefaultTileSize = static_cast<int16_t>(options_.DefaultTileSize);
    }
}

void MainWindow::showVersion() {
    ui_->MsgBox("Version " + std::to_string(QOR_VERSION_MAJOR) + "." + std::to_string(QOR_VERSION_MINOR) + "." +
                    std::to_string(QOR_VERSION_PATCH),
                MessageIcon::None, "QOR");
}

void MainWindow::showDocumentation(const QString& page) {
    if (!browser_) {
        browser_ = new HelpBrowser(this);
        addChild(browser_, QStringLiteral("Browser"));
    }
    activateChild(browser_);
    browser_->gotoUrl(HelpBrowser::DocsFolder() + '/' + page);
}

bool MainWindow::gotoSource(const QString& module, int line) {
    const int n = project_.FindByName(FromQ(module));
    if (n == 0 || project_.File(n).Kind != kinds::Module) {
        status(2, tr("No module named %1 in the project.").arg(module));
        return false;
    }
    openEditor(n);
    ModuleEditor* m = moduleEditorFor(n);
    if (!m || !m->goToLine(line)) {
        status(2, tr("%1 has no line %2.").arg(module).arg(line));
        return false;
    }
    activateChild(m);
    return true;
}

}  // namespace qor::studio
