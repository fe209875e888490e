// Main window: construction, windows, and the command dispatch of the menus and the tool bar.
#include "studio/workspace/MainWindow.h"

#include "studio/workspace/DebugController.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QStyle>
#include <QTextStream>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

#include "core/project/ProjectIO.h"
#include "studio/app/QtUserInterface.h"
#include "studio/workspace/BuildOutputPane.h"
#include "studio/workspace/ChildWindow.h"
#include "studio/workspace/EditorRegistry.h"
#include "studio/workspace/HelpBrowser.h"
#include "studio/workspace/ModuleEditor.h"
#include "studio/workspace/OptionsDialog.h"
#include "studio/workspace/ProjectBuild.h"
#include "studio/workspace/ProjectExplorer.h"
#include "studio/workspace/ProjectPropertiesDialog.h"

namespace qor::studio {

namespace {

// Window side effects of the core's project operations.
class StudioHooks : public WorkspaceHooks {
public:
    explicit StudioHooks(MainWindow* main) : main_(main) {}
    void CloseAllChildWindows() override { main_->closeAllChildren(); }
    void RefreshExplorer() override { main_->explorer()->Update(); }
    void RefreshTileLists() override { main_->refreshTileLists(); }
    void OpenModuleEditor(int fileNumber) override {
        // Named after its member from the start: the status bar announces it by that name.
        const ProjectFile& f = main_->project().File(fileNumber);
        auto* w = new ModuleEditor(main_);
        w->setFileNumber(fileNumber);
        main_->addChild(w, ToQ(f.Name));
        w->Yukle(f.Text);
        w->rtb()->setCursorPosition(0, 0);
    }
    void OpenScreenWindow(int fileNumber) override {
        // The entry counts as open once a window shows it.
        main_->project().File(fileNumber).IsOpen = false;
        main_->openEditor(fileNumber);
    }
    void StoreEditorText(int fileNumber) override { main_->storeEditorText(fileNumber); }
    void RenameWindows(const std::string& oldName, const std::string& newName) override {
        main_->renameWindows(ToQ(oldName), ToQ(newName));
    }

private:
    MainWindow* main_;
};

}  // namespace

MainWindow::MainWindow(SettingsStore* settings, QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMain"));
    qtUi_ = std::make_unique<QtUserInterface>(
        this, [this](int panel, const std::string& text) { status(panel, ToQ(text)); });
    ui_ = qtUi_.get();
    hooks_ = std::make_unique<StudioHooks>(this);
    if (!settings) ownStore_ = std::make_unique<QtSettingsStore>();
    store_ = settings ? settings : ownStore_.get();

    mdi_ = new QMdiArea(this);
    mdi_->setObjectName(QStringLiteral("MDIArea"));
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdi_);
    connect(mdi_, &QMdiArea::subWindowActivated, this, &MainWindow::onSubWindowActivated);

    createActions();
    createStatusBar();
    runner_.setBuildFunction(DefaultBuildFunction());
    connect(&runner_, &BuildRunner::finished, this, &MainWindow::onBuildFinished);

    RegisterEditors(*this);
    explorer_ = new ProjectExplorer(this);
    events_ = std::make_unique<ProjectEvents>(project_);
    connect(events_.get(), &ProjectEvents::membersChanged, this,
            [this](bool memberList, bool tiles, bool sprites) {
                if (memberList) explorer_->Update();
                if (tiles) refreshTileLists();
                if (sprites) refreshSpriteLists();
            });
    explorerDock_ = addPane(explorer_, "ExplorerDock", QStringLiteral("Project Explorer"),
                            Qt::LeftDockWidgetArea);
    // Never so small that the pane's title and the member names are cut to "Pr..." or that the
    // toolbox docked below it leaves it two rows.
    explorer_->setMinimumSize(
        std::max(200, fontMetrics().horizontalAdvance(QStringLiteral("Project Explorer")) +
                          fontMetrics().averageCharWidth() * 8),
        fontMetrics().height() * 10);
    debug_ = new BuildOutputPane(this);
    outputDock_ = addPane(debug_, "OutputDock", QStringLiteral("Debug"), Qt::BottomDockWidgetArea);
    outputDock_->hide();  // until the first build, unless the stored layout shows it
    connect(debug_, &BuildOutputPane::sourceRequested, this,
            [this](const QString& m, int l) { gotoSource(m, l); });
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { onFocusChanged(now); });
    debugController_ = new DebugController(this);
    loadSettings();
    explorer_->Update();
    DisableEditButtons();
}

MainWindow::~MainWindow() {
    closing_ = true;
    // Focus moves while the widgets below go; the window must not hear of it half-destroyed.
    disconnect(qApp, nullptr, this, nullptr);
    runner_.wait();
    // The children go while this window is still whole: their signals may reach it on the way.
    disconnect(mdi_, nullptr, this, nullptr);
    active_ = nullptr;
    // The panes first: an editor that goes afterwards must not reach a half-deleted one.
    delete explorerDock_;
    delete outputDock_;
    explorer_ = nullptr;
    debug_ = nullptr;
    delete mdi_;
}

void MainWindow::setUserInterface(UserInterface* ui) { ui_ = ui ? ui : qtUi_.get(); }

Workspace MainWindow::workspace() { return Workspace{*ui_, *hooks_, ProjectsFolder(options_)}; }

void MainWindow::echo(const QString& line) const {
    if (!echo_) return;
    QTextStream out(stdout);
    out << line << '\n';
    out.flush();
}

void MainWindow::status(int panel, const QString& text) {
    (panel == 1 ? panel1_ : panel2_)->setText(text);
    if (panel == 1 && !text.isEmpty()) echo(QStringLiteral("Status: ") + text);
}
QString MainWindow::statusText(int panel) const { return (panel == 1 ? panel1_ : panel2_)->text(); }

// ---- Construction ----

void MainWindow::createStatusBar() {
    statusBar()->setObjectName(QStringLiteral("sbStatusBar"));
    panel1_ = new QLabel(this);
    panel1_->setObjectName(QStringLiteral("Panel1"));
    panel2_ = new QLabel(this);
    panel2_->setObjectName(QStringLiteral("Panel2"));
    statusBar()->addWidget(panel1_, 1);
    statusBar()->addWidget(panel2_, 2);
}

void MainWindow::loadSettings() {
    const MainPlacement p = LoadMainPlacement(*store_);
    setGeometry(static_cast<int>(p.Left / TwipsPerPixel), static_cast<int>(p.Top / TwipsPerPixel),
                static_cast<int>(p.Width / TwipsPerPixel),
                static_cast<int>(p.Height / TwipsPerPixel));
    options_ = LoadStudioOptions(*store_);
    if (const auto layout = store_->Get("Settings", "PaneLayout"))
        restoreState(QByteArray::fromBase64(QByteArray::fromStdString(*layout)));
    if (project_.Settings.DefaultTileSize != options_.DefaultTileSize)
        project_.Settings.DefaultTileSize = static_cast<int16_t>(options_.DefaultTileSize);
}

void MainWindow::closeEvent(QCloseEvent* e) {
    if (!skipAsking_ && !askToSaveProject()) {
        e->ignore();
        return;
    }
    skipAsking_ = true;
    closing_ = true;
    runner_.wait();
    // Children first, so a module window closed now is the last closed one.
    for (ChildWindow* w : childWindows())
        if (w->frame()) w->frame()->close();
    if (!isMinimized()) {
        const QRect g = isMaximized() || isFullScreen() ? normalGeometry() : geometry();
        StoreMainPlacement(
            *store_,
            MainPlacement{double(g.x()) * TwipsPerPixel, double(g.y()) * TwipsPerPixel,
                          double(g.width()) * TwipsPerPixel, double(g.height()) * TwipsPerPixel});
        store_->Set("Settings", "PaneLayout", saveState().toBase64().toStdString());
        if (moduleSize_.isValid())
            StoreModuleEditorSize(*store_, moduleSize_.width() * TwipsPerPixel,
                                  moduleSize_.height() * TwipsPerPixel);
        options_.DefaultTileSize = project_.Settings.DefaultTileSize;
        if (!project_.Settings.ProjectPath.empty())
            options_.LastProject = project_.Settings.ProjectPath;
        StoreStudioOptions(*store_, options_);
    }
    e->accept();
}

// ---- Windows ----

QMdiSubWindow* MainWindow::addChild(ChildWindow* child, const QString& caption) {
    // A window of fixed size cannot fill the area as a maximised one would: it would sit in the
    // corner over what the maximised window left. The windows show normally instead.
    if (child->layout()) child->layout()->activate();
    const bool fixedSize = child->minimumSize() == child->maximumSize();
    if (QMdiSubWindow* shown = mdi_->currentSubWindow(); fixedSize && shown && shown->isMaximized())
        shown->showNormal();
    QMdiSubWindow* sub = mdi_->addSubWindow(child);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->installEventFilter(this);
    child->setCaption(caption);
    if (auto* module = qobject_cast<ModuleEditor*>(child)) debugController_->editorOpened(module);
    sub->resize(child->size().expandedTo(QSize(200, 120)));
    sub->show();
    keepInside(sub);
    return sub;
}

// A modified window asks before it closes, unless a project-wide question covered it already.
bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::Close && !skipAsking_ && !closing_) {
        auto* sub = qobject_cast<QMdiSubWindow*>(watched);
        auto* child = sub ? qobject_cast<ChildWindow*>(sub->widget()) : nullptr;
        if (child && child->isModified() && !askToSaveWindow(child)) {
            e->ignore();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

// A window placed (or cascaded) partly outside the area is moved, then shrunk, to lie inside it.
void MainWindow::keepInside(QMdiSubWindow* sub) const {
    const QRect area = mdi_->viewport()->rect();
    if (area.width() < 50 || area.height() < 50) return;  // not laid out yet
    QRect g = sub->geometry();
    g.setSize(g.size().boundedTo(area.size()));
    if (g.right() > area.right()) g.moveRight(area.right());
    if (g.bottom() > area.bottom()) g.moveBottom(area.bottom());
    if (g.left() < area.left()) g.moveLeft(area.left());
    if (g.top() < area.top()) g.moveTop(area.top());
    if (g != sub->geometry()) sub->setGeometry(g);
}

void MainWindow::activateChild(ChildWindow* child) {
    if (QDockWidget* dock = paneDock(child)) {
        dock->show();
        dock->raise();
        child->setFocus();
        setActive(child);
        return;
    }
    if (QMdiSubWindow* f = child->frame()) {
        f->show();
        mdi_->setActiveSubWindow(f);
        // The area may have this window active already while a pane had the commands.
        setActive(child);
    }
}

QDockWidget* MainWindow::addPane(ChildWindow* pane, const char* name, const QString& title,
                                 Qt::DockWidgetArea area) {
    auto* dock = new QDockWidget(title, this);
    dock->setObjectName(QString::fromLatin1(name));
    pane->setCaption(title);
    dock->setWidget(pane);
    addDockWidget(area, dock);
    return dock;
}

bool MainWindow::isPane(const ChildWindow* w) const { return paneDock(w) != nullptr; }

QDockWidget* MainWindow::paneDock(const ChildWindow* w) const {
    if (w && w == explorer_) return explorerDock_;
    if (w && w == debug_) return outputDock_;
    return nullptr;
}

QList<ChildWindow*> MainWindow::childWindows() const {
    QList<ChildWindow*> out;
    for (QMdiSubWindow* sub : mdi_->subWindowList(QMdiArea::CreationOrder))
        if (auto* c = qobject_cast<ChildWindow*>(sub->widget())) out << c;
    return out;
}

ChildWindow* MainWindow::activeChild() const {
    if (isPane(active_)) return active_;
    QMdiSubWindow* sub = mdi_->currentSubWindow();
    return sub ? qobject_cast<ChildWindow*>(sub->widget()) : active_.data();
}

void MainWindow::onSubWindowActivated(QMdiSubWindow* sub) {
    // A pane that holds the focus keeps the commands while the area changes behind it.
    if (isPane(active_) && active_->isAncestorOf(QApplication::focusWidget())) return;
    setActive(sub ? qobject_cast<ChildWindow*>(sub->widget()) : nullptr);
}

// A click into a pane or an editor makes it the window the commands go to.
void MainWindow::onFocusChanged(QWidget* now) {
    if (closing_ || !now) return;
    // A floating pane is a window of its own.
    for (ChildWindow* pane :
         {static_cast<ChildWindow*>(explorer_), static_cast<ChildWindow*>(debug_)})
        if (pane && pane->isAncestorOf(now)) return setActive(pane);
    if (now->window() != this) return;
    for (QWidget* w = now; w && w != this; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
            // The area would activate it on its own, but only after this: commands ask it now.
            if (mdi_->activeSubWindow() != sub) mdi_->setActiveSubWindow(sub);
            if (auto* child = qobject_cast<ChildWindow*>(sub->widget())) setActive(child);
            return;
        }
}

void MainWindow::setActive(ChildWindow* now) {
    if (now == active_) return;
    if (active_) active_->deactivated();
    active_ = now;
    DisableEditButtons();
    if (now) now->activated();
    updateEditCommands();
}

BuildOutputPane* MainWindow::debugWindow() {
    if (!outputDock_->isVisible() && !closing_) outputDock_->show();
    return debug_;
}

ModuleEditor* MainWindow::OpenNewModuleWindow() {
    auto* w = new ModuleEditor(this);
    addChild(w, ToQ(project_.NewName(NameKind::Module)));
    return w;
}

ModuleEditor* MainWindow::moduleEditorFor(int fileNumber) const {
    for (ChildWindow* w : childWindows())
        if (auto* m = qobject_cast<ModuleEditor*>(w); m && m->fileNumber() == fileNumber) return m;
    return nullptr;
}

void MainWindow::openEditor(int fileNumber) {
    ProjectFile& f = project_.File(fileNumber);
    if (ChildWindow* w = editorOf(fileNumber)) {
        activateChild(w);
        return;
    }
    if (f.Kind == FileKind::Module) {
        auto* w = new ModuleEditor(this);
        w->setFileNumber(fileNumber);
        addChild(w, ToQ(f.Name));
        w->Yukle(f.Text);
        f.IsOpen = true;
        activateChild(w);
        return;
    }
    if (const EditorOpener* open = FindEditor(f.Kind)) {
        if (ChildWindow* w = (*open)(*this, fileNumber)) {
            f.IsOpen = true;
            activateChild(w);
        }
        return;
    }
    if (f.Kind == FileKind::Tile || f.Kind == FileKind::Sprite || f.Kind == FileKind::Map ||
        f.Kind == FileKind::TiBitmap)
        status(2, ToQ(f.Name) + tr(" has no editor in this version of the studio yet."));
}

ChildWindow* MainWindow::editorOf(int fileNumber) const {
    if (fileNumber < 1 || fileNumber > MaxFiles) return nullptr;
    for (ChildWindow* w : childWindows())
        if (w->isFileEditor() && w->fileNumber() == fileNumber) return w;
    return nullptr;
}

// The member renamed is found by its new name (or its old one, when the entry is renamed
// after its windows); windows of no member keep the caption match.
void MainWindow::renameWindows(const QString& oldCaption, const QString& newCaption) {
    int n = project_.FindByName(FromQ(newCaption));
    if (n == 0) n = project_.FindByName(FromQ(oldCaption));
    for (ChildWindow* w : childWindows())
        if (w->isFileEditor() ? n != 0 && w->fileNumber() == n : w->caption() == oldCaption) {
            w->setCaption(newCaption);
            // The status bar names the active window: it follows the new name.
            if (w == activeChild()) w->activated();
        }
}

void MainWindow::closeWindowsCaptioned(const QString& caption) {
    // The caller (removing a member) has asked about its changes already.
    const QScopedValueRollback<bool> asked(skipAsking_, true);
    const int n = project_.FindByName(FromQ(caption));
    const auto list = childWindows();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        const bool of = (*it)->isFileEditor() ? n != 0 && (*it)->fileNumber() == n
                                              : (*it)->caption() == caption;
        if (of && (*it)->frame()) (*it)->frame()->close();
    }
}

void MainWindow::closeAllChildren() {
    const auto list = childWindows();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if ((*it)->closableByCommand() && (*it)->frame()) (*it)->frame()->close();
}

void MainWindow::refreshTileLists() {
    const auto list = childWindows();
    for (auto it = list.rbegin(); it != list.rend(); ++it) (*it)->refreshTileList();
}

void MainWindow::refreshSpriteLists() {
    const auto list = childWindows();
    for (auto it = list.rbegin(); it != list.rend(); ++it) (*it)->refreshSpriteList();
}

void MainWindow::storeEditorText(int fileNumber) {
    if (ModuleEditor* m = moduleEditorFor(fileNumber)) m->Dogrula();
}

bool MainWindow::projectHasKind(FileKind kind) const {
    for (int i = 1; i <= MaxFiles; ++i)
        if (!project_.File(i).IsFree() && project_.File(i).Kind == kind) return true;
    return false;
}

void MainWindow::showExplorerMenu(const QPoint& globalPos, bool onFile) {
    action("mnuRemoveFile")->setEnabled(onFile);
    action("mnuRenameFile")->setEnabled(onFile);
    explorerMenu_->exec(globalPos);
    action("mnuRemoveFile")->setEnabled(true);
    action("mnuRenameFile")->setEnabled(true);
}

// ---- Enabling ----

void MainWindow::DisableEditButtons() {
    for (const char* n : {"mnuEditCut", "mnuEditCopy", "mnuEditPaste", "mnuEditUndo", "mnuEditRedo",
                          "mnuEditSelectAll", "mnuEditFind", "mnuEditReplace"})
        action(n)->setEnabled(false);
}

void MainWindow::setModuleEditActions(bool on) {
    for (const char* n : {"mnuEditCut", "mnuEditCopy", "mnuEditPaste", "mnuEditFind",
                          "mnuEditReplace", "mnuEditSelectAll"})
        action(n)->setEnabled(on);
    setScreenPreviewEnabled(on);
}

void MainWindow::setUndoRedoEnabled(bool undo, bool redo) {
    action("mnuEditUndo")->setEnabled(undo);
    action("mnuEditRedo")->setEnabled(redo);
}

void MainWindow::updateEditCommands() {
    ChildWindow* w = activeChild();
    for (EditCommand c : AllEditCommands) {
        QAction* a = editAction(c);
        const std::optional<CommandState> state = w ? w->commandState(c) : std::nullopt;
        a->setText(state && !state->text.isEmpty() ? state->text
                                                   : editTexts_[static_cast<std::size_t>(c)]);
        if (state) a->setEnabled(state->enabled);
    }
}

void MainWindow::setScreenPreviewEnabled(bool on) {
    if (QAction* preview = action(QStringLiteral("mnuToolsScreenPreview"))) preview->setEnabled(on);
}

void MainWindow::routeEdit(EditCommand command, bool thenRefresh) {
    ChildWindow* w = activeChild();
    if (!w || !w->handles(command)) return;
    switch (command) {
        case EditCommand::Cut:
            w->Cut();
            break;
        case EditCommand::Copy:
            w->Copy();
            break;
        case EditCommand::Paste:
            w->Paste();
            break;
        case EditCommand::Undo:
            w->Undo();
            break;
        case EditCommand::Redo:
            w->Redo();
            break;
        case EditCommand::SelectAll:
            w->SelectAll();
            break;
    }
    if (thenRefresh) action("mnuViewRefresh")->trigger();
}

}  // namespace qor::studio
