// Main window: construction, windows, and the command dispatch of the menus and the tool bar.
#include "studio/workspace/MainWindow.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include "core/project/ProjectIO.h"
#include "studio/app/QtUserInterface.h"
#include "studio/workspace/ChildWindow.h"
#include "studio/workspace/EditorRegistry.h"
#include "studio/workspace/HelpBrowser.h"
#include "studio/workspace/BuildOutputPane.h"
#include "studio/workspace/ModuleEditor.h"
#include "studio/workspace/ProjectBuild.h"
#include "studio/workspace/OptionsDialog.h"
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
        ModuleEditor* w = main_->OpenNewModuleWindow();
        const ProjectFile& f = main_->project().File(fileNumber);
        w->setFileNumber(fileNumber);
        w->Yukle(f.Text);
        w->rtb()->setCursorPosition(0, 0);
        w->setCaption(ToQ(f.Name));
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
    createMenus();
    createToolBar();
    createStatusBar();
    runner_.setBuildFunction(DefaultBuildFunction());
    connect(&runner_, &BuildRunner::finished, this, &MainWindow::onBuildFinished);

    RegisterEditors(*this);
    explorer_ = new ProjectExplorer(this);
    QMdiSubWindow* sub = addChild(explorer_, QStringLiteral("Project Explorer"));
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    loadSettings();
    explorer_->Update();
    DisableEditButtons();
}

MainWindow::~MainWindow() {
    closing_ = true;
    runner_.wait();
    // The children go while this window is still whole: their signals may reach it on the way.
    disconnect(mdi_, nullptr, this, nullptr);
    active_ = nullptr;
    delete mdi_;
}

void MainWindow::setUserInterface(UserInterface* ui) { ui_ = ui ? ui : qtUi_.get(); }

Workspace MainWindow::workspace() {
    return Workspace{*ui_, *hooks_, ProjectsFolder(options_)};
}

void MainWindow::status(int panel, const QString& text) { (panel == 1 ? panel1_ : panel2_)->setText(text); }
QString MainWindow::statusText(int panel) const { return (panel == 1 ? panel1_ : panel2_)->text(); }

// ---- Construction ----

QAction* MainWindow::makeAction(const char* name, const QString& text, const QKeySequence& key) {
    auto* a = new QAction(text, this);
    a->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) a->setShortcut(key);
    return a;
}

QAction* MainWindow::action(const QString& objectName) const { return findChild<QAction*>(objectName); }

void MainWindow::createActions() {
    QStyle* s = style();
    auto connectTo = [this](QAction* a, auto fn) { connect(a, &QAction::triggered, this, fn); };
    connectTo(makeAction("mnuNewProject", tr("Project")), &MainWindow::newProject);
    connectTo(makeAction("mnuNewModule", tr("Module"), QKeySequence(Qt::CTRL | Qt::Key_N)), &MainWindow::newModule);
    QAction* open = makeAction("mnuFileOpen", tr("&Open..."), QKeySequence(Qt::CTRL | Qt::Key_O));
    open->setIcon(s->standardIcon(QStyle::SP_DialogOpenButton));
    connectTo(open, &MainWindow::fileOpen);
    connectTo(makeAction("mnuFileClose", tr("&Close")), &MainWindow::closeActive);
    QAction* save = makeAction("mnuFileSaveProject", tr("Save Project"), QKeySequence(Qt::CTRL | Qt::Key_S));
    save->setIcon(s->standardIcon(QStyle::SP_DialogSaveButton));
    connectTo(save, &MainWindow::saveProject);
    connectTo(makeAction("mnuFileSaveProjectAs", tr("Save Project as...")), &MainWindow::saveProjectAs);
    connectTo(makeAction("mnuFileSaveFile", tr("Save File")), &MainWindow::saveFile);
    connectTo(makeAction("mnuFileSaveFileAs", tr("Save File &As...")), &MainWindow::saveFileAs);
    connectTo(makeAction("mnuFileProperties", tr("Propert&ies")), &MainWindow::properties);
    makeAction("mnuFilePageSetup", tr("Page Set&up..."))->setEnabled(false);
    makeAction("mnuFilePrint", tr("&Print..."))->setEnabled(false);
    connectTo(makeAction("mnuFileExit", tr("E&xit")), &QWidget::close);

    auto edit = [&](const char* name, const QString& text, const QKeySequence& key, auto fn) {
        QAction* a = makeAction(name, text, key);
        connect(a, &QAction::triggered, this, fn);
        return a;
    };
    edit("mnuEditUndo", tr("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z),
         [this] { routeEdit(EditCommand::Undo, true); })
        ->setIcon(s->standardIcon(QStyle::SP_ArrowBack));
    edit("mnuEditRedo", tr("Redo"), QKeySequence(Qt::CTRL | Qt::Key_Y),
         [this] { routeEdit(EditCommand::Redo, true); })
        ->setIcon(s->standardIcon(QStyle::SP_ArrowForward));
    edit("mnuEditCut", tr("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X),
         [this] { routeEdit(EditCommand::Cut, false); });
    edit("mnuEditCopy", tr("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C),
         [this] { routeEdit(EditCommand::Copy, false); });
    edit("mnuEditPaste", tr("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V),
         [this] { routeEdit(EditCommand::Paste, false); });
    edit("mnuEditSelectAll", tr("Select All"), QKeySequence(Qt::CTRL | Qt::Key_A),
         [this] { routeEdit(EditCommand::SelectAll, false); });
    edit("mnuEditFind", tr("Find"), QKeySequence(Qt::CTRL | Qt::Key_F), [this] {
        if (auto* m = qobject_cast<ModuleEditor*>(activeChild())) m->Find();
    })->setIcon(s->standardIcon(QStyle::SP_FileDialogContentsView));
    edit("mnuEditReplace", tr("Replace"), QKeySequence(Qt::CTRL | Qt::Key_H), [this] {
        if (auto* m = qobject_cast<ModuleEditor*>(activeChild())) m->Replace();
    });
    // The toolbar's Cut, Copy and Paste icons.
    action("mnuEditCut")->setIcon(QIcon::fromTheme(QStringLiteral("edit-cut")));
    action("mnuEditCopy")->setIcon(QIcon::fromTheme(QStringLiteral("edit-copy")));
    action("mnuEditPaste")->setIcon(QIcon::fromTheme(QStringLiteral("edit-paste")));

    QAction* tb = makeAction("mnuViewToolbar", tr("&Toolbar"));
    tb->setCheckable(true);
    tb->setChecked(true);
    QAction* sb = makeAction("mnuViewStatusBar", tr("Status &Bar"));
    sb->setCheckable(true);
    sb->setChecked(true);
    connect(tb, &QAction::toggled, this, [this](bool on) { toolBar_->setVisible(on); });
    connect(sb, &QAction::toggled, this, [this](bool on) { statusBar()->setVisible(on); });
    connectTo(makeAction("mnuViewExplorer", tr("Project Explorer")), [this] {
        explorer_->frame()->show();
        activateChild(explorer_);
    });
    connectTo(makeAction("mnuViewRefresh", tr("&Refresh")), [] {});

    connectTo(makeAction("mnuToolsOptions", tr("&Options...")), &MainWindow::optionsDialog);

    QAction* startA = makeAction("mnuRunStart", tr("Start"), QKeySequence(Qt::Key_F9));
    startA->setIcon(s->standardIcon(QStyle::SP_MediaPlay));
    connectTo(startA, &MainWindow::start);
    QAction* compileA = makeAction("mnuRunCompile", tr("Compile"), QKeySequence(Qt::Key_F8));
    compileA->setIcon(s->standardIcon(QStyle::SP_BrowserReload));
    connectTo(compileA, &MainWindow::compile);

    connectTo(makeAction("mnuWindowCloseAll", tr("Close All")), &MainWindow::closeAllChildren);
    connectTo(makeAction("mnuWindowCascade", tr("&Cascade")), [this] { mdi_->cascadeSubWindows(); });
    connectTo(makeAction("mnuWindowTileH", tr("Tile &Horizontal")), [this] {
        // Windows stacked one above the other, each as wide as the area.
        const auto list = mdi_->subWindowList(QMdiArea::CreationOrder);
        int visible = 0;
        for (auto* w : list) visible += w->isVisible() ? 1 : 0;
        int y = 0;
        const int h = visible ? mdi_->viewport()->height() / visible : 0;
        for (auto* w : list)
            if (w->isVisible()) {
                w->showNormal();
                w->setGeometry(0, y, mdi_->viewport()->width(), h);
                y += h;
            }
    });
    connectTo(makeAction("mnuWindowTileV", tr("Tile &Vertical")), [this] { mdi_->tileSubWindows(); });
    connectTo(makeAction("mnuWindowArrange", tr("&Arrange Icons")), [this] {
        int x = 0;
        for (auto* w : mdi_->subWindowList(QMdiArea::CreationOrder))
            if (w->isMinimized()) {
                w->move(x, mdi_->viewport()->height() - w->height());
                x += w->width();
            }
    });

    connectTo(makeAction("mnuHelpDocumentation", tr("&Documentation")),
              [this] { showDocumentation(QStringLiteral("index.md")); });
    connectTo(makeAction("mnuHelpNews", tr("News from official website")),
              [this] { showDocumentation(QStringLiteral("news.md")); });
    connectTo(makeAction("mnuHelpVersion", tr("&Version")), &MainWindow::showVersion);

    connectTo(makeAction("mnuProjectProperties", tr("Project properties")), &MainWindow::properties);
    connectTo(makeAction("mnuAddFile", tr("Add file")), &MainWindow::fileOpen);
    connectTo(makeAction("mnuRemoveFile", tr("Remove file")), [this] { explorer_->removeSelected(); });
    connectTo(makeAction("mnuRenameFile", tr("Rename file")), [this] { explorer_->renameSelected(); });
}

void MainWindow::createMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    QMenu* newMenu = file->addMenu(tr("&New"));
    newMenu->setObjectName(QStringLiteral("mnuFileNew"));
    newMenu->addAction(action("mnuNewProject"));
    newMenu->addAction(action("mnuNewModule"));
    for (const char* n : {"mnuFileOpen", "mnuFileClose"}) file->addAction(action(n));
    file->addSeparator();
    for (const char* n : {"mnuFileSaveProject", "mnuFileSaveProjectAs", "mnuFileSaveFile", "mnuFileSaveFileAs"})
        file->addAction(action(n));
    file->addSeparator();
    file->addAction(action("mnuFileProperties"));
    file->addSeparator();
    file->addAction(action("mnuFilePageSetup"));
    file->addAction(action("mnuFilePrint"));
    file->addSeparator();
    file->addAction(action("mnuFileExit"));

    editMenu_ = menuBar()->addMenu(tr("&Edit"));
    editMenu_->setObjectName(QStringLiteral("mnuEdit"));
    for (const char* n : {"mnuEditUndo", "mnuEditRedo"}) editMenu_->addAction(action(n));
    editMenu_->addSeparator();
    for (const char* n : {"mnuEditCut", "mnuEditCopy", "mnuEditPaste", "mnuEditSelectAll"})
        editMenu_->addAction(action(n));
    editMenu_->addSeparator();
    for (const char* n : {"mnuEditFind", "mnuEditReplace"}) editMenu_->addAction(action(n));

    QMenu* view = menuBar()->addMenu(tr("&View"));
    for (const char* n : {"mnuViewToolbar", "mnuViewStatusBar", "mnuViewExplorer", "mnuViewRefresh"})
        view->addAction(action(n));
    QMenu* tools = menuBar()->addMenu(tr("&Tools"));
    tools->addAction(action("mnuToolsOptions"));
    QMenu* run = menuBar()->addMenu(tr("Run"));
    run->addAction(action("mnuRunStart"));
    run->addAction(action("mnuRunCompile"));
    windowMenu_ = menuBar()->addMenu(tr("&Window"));
    connect(windowMenu_, &QMenu::aboutToShow, this, &MainWindow::fillWindowMenu);
    fillWindowMenu();
    QMenu* help = menuBar()->addMenu(tr("&Help"));
    for (const char* n : {"mnuHelpDocumentation", "mnuHelpNews", "mnuHelpVersion"}) help->addAction(action(n));

    explorerMenu_ = new QMenu(this);
    explorerMenu_->setObjectName(QStringLiteral("mnuExplorer"));
    for (const char* n : {"mnuProjectProperties", "mnuAddFile", "mnuRemoveFile", "mnuRenameFile"})
        explorerMenu_->addAction(action(n));
}

void MainWindow::fillWindowMenu() {
    windowMenu_->clear();
    for (const char* n : {"mnuWindowCloseAll", "mnuWindowCascade", "mnuWindowTileH", "mnuWindowTileV",
                          "mnuWindowArrange"})
        windowMenu_->addAction(action(n));
    windowMenu_->addSeparator();
    int i = 0;
    for (ChildWindow* w : childWindows()) {
        if (!w->frame() || !w->frame()->isVisible()) continue;
        QAction* a = windowMenu_->addAction(QStringLiteral("&%1 %2").arg(++i).arg(w->caption()));
        a->setCheckable(true);
        a->setChecked(w == activeChild());
        connect(a, &QAction::triggered, this, [this, p = QPointer<ChildWindow>(w)] {
            if (p) activateChild(p);
        });
    }
}

void MainWindow::createToolBar() {
    toolBar_ = addToolBar(tr("Tool bar"));
    toolBar_->setObjectName(QStringLiteral("Toolbar1"));
    newButton_ = new QToolButton(this);
    newButton_->setObjectName(QStringLiteral("New"));
    newButton_->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    newButton_->setToolTip(tr("New module"));
    newButton_->setPopupMode(QToolButton::MenuButtonPopup);
    auto* drop = new QMenu(newButton_);
    drop->addAction(action("mnuNewModule"));
    newButton_->setMenu(drop);
    connect(newButton_, &QToolButton::clicked, this, &MainWindow::newModule);
    toolBar_->addWidget(newButton_);
    for (const char* n : {"mnuFileOpen", "mnuFileSaveProject"}) toolBar_->addAction(action(n));
    toolBar_->addSeparator();
    for (const char* n : {"mnuEditCut", "mnuEditCopy", "mnuEditPaste", "mnuEditUndo", "mnuEditRedo", "mnuEditFind"})
        toolBar_->addAction(action(n));
    toolBar_->addSeparator();
    for (const char* n : {"mnuRunCompile", "mnuRunStart"}) toolBar_->addAction(action(n));
}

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
                static_cast<int>(p.Width / TwipsPerPixel), static_cast<int>(p.Height / TwipsPerPixel));
    options_ = LoadStudioOptions(*store_);
    if (project_.Settings.DefaultTileSize != options_.DefaultTileSize)
        project_.Settings.DefaultTileSize = static_cast<int16_t>(options_.DefaultTileSize);
}

void MainWindow::closeEvent(QCloseEvent* e) {
    closing_ = true;
    runner_.wait();
    // Children first, so a module window closed now is the last closed one.
    for (ChildWindow* w : childWindows())
        if (w != explorer_ && w->frame()) w->frame()->close();
    if (!isMinimized()) {
        const QRect g = isMaximized() || isFullScreen() ? normalGeometry() : geometry();
        StoreMainPlacement(*store_, MainPlacement{double(g.x()) * TwipsPerPixel, double(g.y()) * TwipsPerPixel,
                                                  double(g.width()) * TwipsPerPixel,
                                                  double(g.height()) * TwipsPerPixel});
        if (moduleSize_.isValid())
            StoreModuleEditorSize(*store_, moduleSize_.width() * TwipsPerPixel,
                                  moduleSize_.height() * TwipsPerPixel);
        options_.DefaultTileSize = project_.Settings.DefaultTileSize;
        StoreStudioOptions(*store_, options_);
    }
    e->accept();
}

// ---- Windows ----

QMdiSubWindow* MainWindow::addChild(ChildWindow* child, const QString& caption) {
    QMdiSubWindow* sub = mdi_->addSubWindow(child);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    child->setCaption(caption);
    sub->resize(child->size().expandedTo(QSize(200, 120)));
    sub->show();
    return sub;
}

void MainWindow::activateChild(ChildWindow* child) {
    if (QMdiSubWindow* f = child->frame()) {
        f->show();
        mdi_->setActiveSubWindow(f);
    }
}

QList<ChildWindow*> MainWindow::childWindows() const {
    QList<ChildWindow*> out;
    for (QMdiSubWindow* sub : mdi_->subWindowList(QMdiArea::CreationOrder))
        if (auto* c = qobject_cast<ChildWindow*>(sub->widget())) out << c;
    return out;
}

ChildWindow* MainWindow::activeChild() const {
    QMdiSubWindow* sub = mdi_->currentSubWindow();
    return sub ? qobject_cast<ChildWindow*>(sub->widget()) : nullptr;
}

void MainWindow::onSubWindowActivated(QMdiSubWindow* sub) {
    ChildWindow* now = sub ? qobject_cast<ChildWindow*>(sub->widget()) : nullptr;
    if (now == active_) return;
    if (active_) active_->deactivated();
    active_ = now;
    if (now) now->activated();
}

BuildOutputPane* MainWindow::debugWindow() {
    if (!debug_) {
        debug_ = new BuildOutputPane(this);
        QMdiSubWindow* sub = addChild(debug_, QStringLiteral("Debug"));
        connect(debug_, &BuildOutputPane::sourceRequested, this, [this](const QString& m, int l) { gotoSource(m, l); });
        const QSize area = mdi_->viewport()->size();
        sub->move(std::max(0, (area.width() - sub->width()) / 2), std::max(0, (area.height() - sub->height()) / 3));
    } else if (debug_->frame() && !debug_->frame()->isVisible()) {
        debug_->frame()->show();
    }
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
    if (f.IsOpen) {
        for (ChildWindow* w : childWindows())
            if (w->caption() == ToQ(f.Name)) {
                activateChild(w);
                return;
            }
    }
    if (f.Kind == kinds::Module) {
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
    if (f.Kind == kinds::Tile || f.Kind == kinds::Sprite || f.Kind == kinds::Map || f.Kind == kinds::TiBitmap)
        status(2, ToQ(f.Name) + tr(" has no editor in this version of the studio yet."));
}

void MainWindow::renameWindows(const QString& oldCaption, const QString& newCaption) {
    for (ChildWindow* w : childWindows())
        if (w != explorer_ && w->caption() == oldCaption) w->setCaption(newCaption);
}

void MainWindow::closeWindowsCaptioned(const QString& caption) {
    const auto list = childWindows();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (*it != explorer_ && (*it)->caption() == caption && (*it)->frame()) (*it)->frame()->close();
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

bool MainWindow::projectHasKind(std::string_view kind) const {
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
    for (const char* n : {"mnuEditCut", "mnuEditCopy", "mnuEditPaste", "mnuEditFind", "mnuEditReplace",
                          "mnuEditSelectAll"})
        action(n)->setEnabled(on);
    setScreenPreviewEnabled(on);
}

void MainWindow::setUndoRedoEnabled(bool undo, bool redo) {
    action("mnuEditUndo")->setEnabled(undo);
    action("mnuEditRedo")->setEnabled(redo);
}

void MainWindow::setScreenPreviewEnabled(bool on) {
    if (QAction* preview = action(QStringLiteral("mnuToolsScreenPreview"))) preview->setEnabled(on);
}

void MainWindow::routeEdit(EditCommand command, bool thenRefresh) {
    ChildWindow* w = activeChild();
    if (!w || !w->handles(command)) return;
    switch (command) {
    case EditCommand::Cut: w->Cut(); break;
    case EditCommand::Copy: w->Copy(); break;
    case EditCommand::Paste: w->Paste(); break;
    case EditCommand::Undo: w->Undo(); break;
    case EditCommand::Redo: w->Redo(); break;
    case EditCommand::SelectAll: w->SelectAll(); break;
    }
    if (thenRefresh) action("mnuViewRefresh")->trigger();
}

}  // namespace qor::studio
