// The main window's commands as one table: each row makes an action, puts it into its menu and,
// when it has a place there, onto the tool bar. Editors add rows of their own with addCommand.
#include <algorithm>
#include <functional>

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include "studio/workspace/MainWindow.h"

#include "studio/workspace/DebugController.h"
#include "studio/workspace/ModuleEditor.h"
#include "studio/workspace/ProjectExplorer.h"

namespace qor::studio {

// Rows compare their icon column with kNoIcon before asking the style for an icon. Any other value
// is cast to QStyle::StandardPixmap as it stands.
constexpr int kNoIcon = -1;
// Menu paths: "&File/&New" is the New submenu of File. kExplorerMenu is the explorer's context
// menu; an empty path keeps the action out of every menu.
constexpr const char* kExplorerMenu = "#explorer";

namespace {
// These are declared here so the Window rows of the table can call them. They are defined at the
// bottom of the file, in the same anonymous namespace.
void Cascade(QMdiArea* mdi);
void TileHorizontally(QMdiArea* mdi);
void ArrangeIcons(QMdiArea* mdi);
}  // namespace

// Each command is one row. createActions reads every field of a row, and fillWindowMenu reads only
// name and menu. The table's order is the order of items within each menu.
struct CommandRow {
    const char* name;  // the action's object name, used by tests and by enabling
    // The menu path is walked by menuAt, or it is kExplorerMenu. An empty string leaves the action
    // out of every menu.
    const char* menu;
    // This text is passed through tr before use. A '&' marks the mnemonic letter.
    const char* text;
    const char* keys;  // "Ctrl+Y; Ctrl+Shift+Z": the first is shown, all work
    int icon;          // QStyle::StandardPixmap, or kNoIcon
    // This is a theme icon name, and the empty string means none. It is applied after the style
    // icon, so when both are given the theme icon wins.
    const char* themeIcon;
    // When this is true, a separator is added to the menu just before this action.
    bool separatorBefore;
    // For example, places 11 and 12 are group 1, places 21 to 26 are group 2, and places 31 to 33
    // are group 3. Because the actions are sorted by place, Undo (24) follows Paste (23) on the
    // tool bar even though Undo comes first in the table.
    int toolBar;  // place on the tool bar (0 = none); a new group of ten starts a separator
    // This is called with the window on each trigger. A null value leaves the action disabled,
    // except for rows named "mnuView…". Of those, the tool bar and status bar toggles are wired by
    // connectViewToggles instead.
    void (*run)(MainWindow&);
};

// The table is a function-local static, built once on the first call and shared by createActions
// and fillWindowMenu. Its lambdas capture nothing, so each one converts to the plain function
// pointer in CommandRow::run.
const std::vector<CommandRow>& MainWindow::commandRows() {
    using M = MainWindow&;
    static const std::vector<CommandRow> rows = {
        {"mnuNewProject", "&File/&New", "Project...", "Ctrl+Shift+N", kNoIcon, "", false, 0,
         [](M m) { m.newProject(); }},
        {"mnuNewModule", "&File/&New", "Module", "Ctrl+N", kNoIcon, "", false, 0,
         [](M m) { m.newModule(); }},
        {"mnuFileOpen", "&File", "&Open...", "Ctrl+O", QStyle::SP_DialogOpenButton, "", false, 11,
         [](M m) { m.fileOpen(); }},
        {"mnuFileClose", "&File", "&Close", "Ctrl+W", kNoIcon, "", false, 0,
         [](M m) { m.closeActive(); }},
        {"mnuFileCloseProject", "&File", "Close Pro&ject", "", kNoIcon, "", false, 0,
         [](M m) { m.closeProject(); }},
        {"mnuFileSaveProject", "&File", "Save Project", "Ctrl+S", QStyle::SP_DialogSaveButton, "",
         true, 12, [](M m) { m.saveProject(); }},
        {"mnuFileSaveProjectAs", "&File", "Save Project as...", "", kNoIcon, "", false, 0,
         [](M m) { m.saveProjectAs(); }},
        {"mnuFileSaveFile", "&File", "Save File", "", kNoIcon, "", false, 0,
         [](M m) { m.saveFile(); }},
        {"mnuFileSaveFileAs", "&File", "Save File &As...", "", kNoIcon, "", false, 0,
         [](M m) { m.saveFileAs(); }},
        {"mnuFileProperties", "&File", "Propert&ies", "", kNoIcon, "", true, 0,
         [](M m) { m.properties(); }},
        {"mnuFilePageSetup", "&File", "Page Set&up...", "", kNoIcon, "", true, 0, nullptr},
        {"mnuFilePrint", "&File", "&Print...", "", kNoIcon, "", false, 0, nullptr},
        {"mnuFileExit", "&File", "E&xit", "Ctrl+Q", kNoIcon, "", true, 0, [](M m) { m.close(); }},

        {"mnuEditUndo", "&Edit", "&Undo", "Ctrl+Z", QStyle::SP_ArrowBack, "", false, 24,
         [](M m) { m.routeEdit(EditCommand::Undo, true); }},
        {"mnuEditRedo", "&Edit", "Redo", "Ctrl+Y; Ctrl+Shift+Z", QStyle::SP_ArrowForward, "", false,
         25, [](M m) { m.routeEdit(EditCommand::Redo, true); }},
        {"mnuEditCut", "&Edit", "Cu&t", "Ctrl+X", kNoIcon, "edit-cut", true, 21,
         [](M m) { m.routeEdit(EditCommand::Cut, false); }},
        {"mnuEditCopy", "&Edit", "&Copy", "Ctrl+C", kNoIcon, "edit-copy", false, 22,
         [](M m) { m.routeEdit(EditCommand::Copy, false); }},
        {"mnuEditPaste", "&Edit", "&Paste", "Ctrl+V", kNoIcon, "edit-paste", false, 23,
         [](M m) { m.routeEdit(EditCommand::Paste, false); }},
        {"mnuEditSelectAll", "&Edit", "Select All", "Ctrl+A", kNoIcon, "", false, 0,
         [](M m) { m.routeEdit(EditCommand::SelectAll, false); }},
        {"mnuEditFind", "&Edit", "Find", "Ctrl+F", QStyle::SP_FileDialogContentsView, "", true, 26,
         [](M m) {
             // This runs only when the active child is a ModuleEditor. For any other window,
             // qobject_cast yields null and the command does nothing. Find Next and Replace below
             // work the same way.
             if (auto* e = qobject_cast<ModuleEditor*>(m.activeChild())) e->Find();
         }},
        {"mnuEditFindNext", "&Edit", "Find Next", "Ctrl+G", kNoIcon, "", false, 0,
         [](M m) {
             if (auto* e = qobject_cast<ModuleEditor*>(m.activeChild())) e->FindNext();
         }},
        {"mnuEditReplace", "&Edit", "Replace", "Ctrl+H", kNoIcon, "", false, 0,
         [](M m) {
             if (auto* e = qobject_cast<ModuleEditor*>(m.activeChild())) e->Replace();
         }},

        {"mnuViewToolbar", "&View", "&Toolbar", "", kNoIcon, "", false, 0, nullptr},
        {"mnuViewStatusBar", "&View", "Status &Bar", "", kNoIcon, "", false, 0, nullptr},
        {"mnuViewExplorer", "&View", "Project Explorer", "", kNoIcon, "", false, 0,
         [](M m) { m.activateChild(m.explorer_); }},
        {"mnuViewOutput", "&View", "&Output", "", kNoIcon, "", false, 0,
         [](M m) { m.activateChild(m.debug_); }},
        {"mnuViewRefresh", "&View", "&Refresh", "", kNoIcon, "", false, 0, [](M) {}},

        {"mnuToolsOptions", "&Tools", "&Options...", "", kNoIcon, "", false, 0,
         [](M m) { m.optionsDialog(); }},

        {"mnuRunStart", "Run", "Start", "F9; F5", QStyle::SP_MediaPlay, "", false, 32,
         [](M m) { m.start(); }},
        {"mnuRunCompile", "Run", "Compile", "F8", QStyle::SP_BrowserReload, "", false, 31,
         [](M m) { m.compile(); }},

        {"mnuDebugStart", "&Debug", "&Start Debugging", "Ctrl+F5", QStyle::SP_MediaSeekForward, "",
         false, 33, [](M m) { m.startDebugging(); }},
        {"mnuDebugContinue", "&Debug", "&Continue", "F6", kNoIcon, "", false, 0,
         [](M m) { m.debugController()->continueRun(); }},
        {"mnuDebugStepOver", "&Debug", "Step &Over", "F10", kNoIcon, "", true, 0,
         [](M m) { m.debugController()->stepOver(); }},
        {"mnuDebugStepInto", "&Debug", "Step &Into", "F11", kNoIcon, "", false, 0,
         [](M m) { m.debugController()->stepInto(); }},
        {"mnuDebugStepOut", "&Debug", "Step O&ut", "Shift+F11", kNoIcon, "", false, 0,
         [](M m) { m.debugController()->stepOut(); }},
        {"mnuDebugPause", "&Debug", "&Pause", "Ctrl+F6", QStyle::SP_MediaPause, "", true, 0,
         [](M m) { m.debugController()->pause(); }},
        {"mnuDebugStop", "&Debug", "S&top", "Shift+F5", QStyle::SP_MediaStop, "", false, 0,
         [](M m) { m.debugController()->stop(); }},
        {"mnuDebugToggleBreakpoint", "&Debug", "Toggle &Breakpoint", "Ctrl+F9", kNoIcon, "", true,
         0, [](M m) { m.debugController()->toggleAtCaret(); }},
        {"mnuDebugCondition", "&Debug", "Breakpoint Con&dition...", "Ctrl+Shift+F9", kNoIcon, "",
         false, 0, [](M m) { m.debugController()->askCondition(); }},

        {"mnuWindowCloseAll", "&Window", "Close All", "", kNoIcon, "", false, 0,
         [](M m) { m.closeAllChildren(); }},
        {"mnuWindowCascade", "&Window", "&Cascade", "", kNoIcon, "", false, 0,
         [](M m) { Cascade(m.mdi_); }},
        {"mnuWindowTileH", "&Window", "Tile &Horizontal", "", kNoIcon, "", false, 0,
         [](M m) { TileHorizontally(m.mdi_); }},
        {"mnuWindowTileV", "&Window", "Tile &Vertical", "", kNoIcon, "", false, 0,
         [](M m) { m.mdi_->tileSubWindows(); }},
        {"mnuWindowArrange", "&Window", "&Arrange Icons", "", kNoIcon, "", false, 0,
         [](M m) { ArrangeIcons(m.mdi_); }},

        {"mnuHelpDocumentation", "&Help", "&Documentation", "F1", kNoIcon, "", false, 0,
         [](M m) { m.showDocumentation(QStringLiteral("index.md")); }},
        {"mnuHelpNews", "&Help", "News from official website", "", kNoIcon, "", false, 0,
         [](M m) { m.showDocumentation(QStringLiteral("news.md")); }},
        {"mnuHelpVersion", "&Help", "&Version", "", kNoIcon, "", false, 0,
         [](M m) { m.showVersion(); }},

        {"mnuProjectProperties", kExplorerMenu, "Project properties", "", kNoIcon, "", false, 0,
         [](M m) { m.properties(); }},
        {"mnuAddFile", kExplorerMenu, "Add file", "", kNoIcon, "", false, 0,
         [](M m) { m.fileOpen(); }},
        {"mnuRemoveFile", kExplorerMenu, "Remove file", "", kNoIcon, "", false, 0,
         [](M m) { m.explorer_->removeSelected(); }},
        {"mnuRenameFile", kExplorerMenu, "Rename file", "", kNoIcon, "", false, 0,
         [](M m) { m.explorer_->renameSelected(); }},
    };
    // The reference points at the static table, so it stays valid for the rest of the program.
    return rows;
}

// The action is parented to the window, so the window owns it and action() can find it by object
// name. A keys string such as "F9; F5" gives two shortcuts.
QAction* MainWindow::makeAction(const char* name, const QString& text, const QString& keys) {
    auto* a = new QAction(text, this);
    a->setObjectName(QString::fromLatin1(name));
    // An empty keys string leaves the action with no shortcut.
    if (!keys.isEmpty()) a->setShortcuts(QKeySequence::listFromString(keys));
    return a;
}

QAction* MainWindow::action(const QString& objectName) const {
    // findChild searches every descendant, so actions sitting in menus or the tool bar are found.
    // It returns null when no action has the name.
    return findChild<QAction*>(objectName);
}

// The path is walked one segment at a time from the menu bar. Each level reuses a submenu whose
// title matches exactly, '&' included, and any missing level is appended. For example,
// "&File/&New" finds or adds "&File" on the bar, then "&New" inside it.
QMenu* MainWindow::menuAt(const QString& path) {
    // The explorer path bypasses the menu bar. explorerMenu_ must already exist, which
    // createActions ensures by making it first.
    if (path == QLatin1String(kExplorerMenu)) return explorerMenu_;
    QMenu* menu = nullptr;
    for (const QString& title : path.split('/')) {
        const QList<QAction*> items = menu ? menu->actions() : menuBar()->actions();
        QMenu* found = nullptr;
        for (QAction* a : items)
            if (a->menu() && a->menu()->title() == title) found = a->menu();
        if (!found) found = menu ? menu->addMenu(title) : menuBar()->addMenu(title);
        menu = found;
    }
    return menu;
}

// The order of steps matters. The explorer menu and tool bar must exist before any row is placed,
// and the New button goes in first so it sits leftmost. Everything after the row loop looks
// actions up by name, so it has to run after every action is made.
void MainWindow::createActions() {
    explorerMenu_ = new QMenu(this);
    explorerMenu_->setObjectName(QStringLiteral("mnuExplorer"));
    toolBar_ = addToolBar(tr("Tool bar"));
    toolBar_->setObjectName(QStringLiteral("Toolbar1"));
    createNewButton();
    // The (place, action) pairs are collected first so the tool bar follows place numbers rather
    // than table order.
    std::vector<std::pair<int, QAction*>> onToolBar;
    for (const CommandRow& row : commandRows()) {
        QAction* a = makeAction(row.name, tr(row.text), QString::fromLatin1(row.keys));
        if (row.icon != kNoIcon)
            a->setIcon(style()->standardIcon(static_cast<QStyle::StandardPixmap>(row.icon)));
        if (*row.themeIcon) a->setIcon(QIcon::fromTheme(QString::fromLatin1(row.themeIcon)));
        // The function pointer is captured by value. Because this is the context object, the
        // connection ends when the window is destroyed.
        if (row.run)
            connect(a, &QAction::triggered, this, [this, run = row.run] { run(*this); });
        else if (!QByteArray(row.name).startsWith("mnuView"))
            a->setEnabled(false);
        // A row with an empty menu path still gets its action, which action() can still find.
        if (*row.menu) {
            QMenu* menu = menuAt(QString::fromLatin1(row.menu));
            if (row.separatorBefore) menu->addSeparator();
            menu->addAction(a);
        }
        if (row.toolBar) onToolBar.emplace_back(row.toolBar, a);
    }
    // The places in the table are all distinct, so this sort fully fixes the order even though
    // std::sort is not stable.
    std::sort(onToolBar.begin(), onToolBar.end(),
              [](const auto& x, const auto& y) { return x.first < y.first; });
    // group starts at 1 so the first group gets no separator after the New button. Tracing the
    // table: 11 and 12 add none, 21 adds one, and 31 adds one. The result is New | Open Save | Cut
    // Copy Paste Undo Redo Find | Compile Start Debug.
    int group = 1;
    for (const auto& [place, a] : onToolBar) {
        if (place / 10 != group) toolBar_->addSeparator();
        group = place / 10;
        toolBar_->addAction(a);
    }
    // The New button's drop-down reuses the same QAction objects. Shortcuts, enabling and triggers
    // are therefore shared with the File/New menu.
    for (const char* n : {"mnuNewProject", "mnuNewModule"})
        newButton_->menu()->addAction(action(QString::fromLatin1(n)));
    // These menus already exist because rows created them, so menuAt only finds them here and
    // gives them object names.
    menuAt(QStringLiteral("&File/&New"))->setObjectName(QStringLiteral("mnuFileNew"));
    editMenu_ = menuAt(QStringLiteral("&Edit"));
    editMenu_->setObjectName(QStringLiteral("mnuEdit"));
    windowMenu_ = menuAt(QStringLiteral("&Window"));
    // The Window menu is rebuilt each time it is about to show, so its list of windows is always
    // current.
    connect(windowMenu_, &QMenu::aboutToShow, this, &MainWindow::fillWindowMenu);
    connectViewToggles();
    findEditActions();
}

// The edit commands by EditCommand, so windows say what they can do without naming actions.
void MainWindow::findEditActions() {
    // The order of these names must match the EditCommand values, because editAction indexes
    // editActions_ by the enum's integer value. The static_assert checks only the count, not the
    // order.
    static constexpr const char* names[] = {"mnuEditCut",  "mnuEditCopy", "mnuEditPaste",
                                            "mnuEditUndo", "mnuEditRedo", "mnuEditSelectAll"};
    static_assert(std::size(names) == std::size(AllEditCommands));
    for (std::size_t i = 0; i < std::size(names); ++i) {
        editActions_[i] = action(QString::fromLatin1(names[i]));
        // The texts are read now, while they are still the ones the table gave.
        editTexts_[i] = editActions_[i]->text();
    }
}

// The menu goes before the top-level menu that holds Start. If no such menu is found, run stays
// null and the menu is appended at the end of the bar.
void MainWindow::insertEditorMenu(QMenu* menu) {
    QAction* run = nullptr;
    for (QAction* top : menuBar()->actions())
        if (top->menu() && top->menu()->actions().contains(action(QStringLiteral("mnuRunStart"))))
            run = top;
    menuBar()->insertMenu(run, menu);
}

void MainWindow::insertViewCommand(QAction* command) {
    // Commands are inserted before Refresh, so each added command lands just above it and below
    // those added earlier.
    QAction* refresh = action(QStringLiteral("mnuViewRefresh"));
    menuAt(QStringLiteral("&View"))->insertAction(refresh, command);
}

QAction* MainWindow::editAction(EditCommand command) const {
    return editActions_[static_cast<std::size_t>(command)];
}

// When the first segment of the path has no top-level menu yet, an empty one is inserted before
// Window, and menuAt then walks to the full path and adds the action. For example, "&Map/Tiles"
// creates "&Map" before "&Window", then a "Tiles" submenu inside it. The explorer path creates
// nothing on the bar.
QAction* MainWindow::addCommand(const char* name, const QString& menuPath, const QString& text,
                                const QString& keys, std::function<void()> run) {
    QAction* a = makeAction(name, text, keys);
    // The window is the context, so run stops being called once the window is gone.
    connect(a, &QAction::triggered, this, std::move(run));
    // Menus an editor adds go before Window and Help, as in every IDE.
    const QList<QAction*> top = menuBar()->actions();
    const bool exists = std::any_of(top.begin(), top.end(), [&](QAction* m) {
        // section('/', 0, 0) yields the first segment: "&Map" for "&Map/Tiles", and the whole
        // string when there is no '/'.
        return m->menu() && m->menu()->title() == menuPath.section('/', 0, 0);
    });
    if (!exists && menuPath != QLatin1String(kExplorerMenu)) {
        auto* menu = new QMenu(menuPath.section('/', 0, 0), menuBar());
        menuBar()->insertMenu(windowMenu_->menuAction(), menu);
    }
    menuAt(menuPath)->addAction(a);
    return a;
}

void MainWindow::connectViewToggles() {
    QAction* tb = action(QStringLiteral("mnuViewToolbar"));
    QAction* sb = action(QStringLiteral("mnuViewStatusBar"));
    // Both actions start checked to match a visible tool bar and status bar. They are checked
    // before the connections below, so this first change calls no setVisible.
    for (QAction* a : {tb, sb}) {
        a->setCheckable(true);
        a->setChecked(true);
    }
    connect(tb, &QAction::toggled, this, [this](bool on) { toolBar_->setVisible(on); });
    connect(sb, &QAction::toggled, this, [this](bool on) { statusBar()->setVisible(on); });
}

// In MenuButtonPopup mode, a click on the main part makes a new module and the arrow opens the
// drop-down, which createActions fills later. This must run after toolBar_ exists.
void MainWindow::createNewButton() {
    newButton_ = new QToolButton(this);
    newButton_->setObjectName(QStringLiteral("New"));
    newButton_->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    newButton_->setToolTip(tr("New module"));
    newButton_->setPopupMode(QToolButton::MenuButtonPopup);
    newButton_->setMenu(new QMenu(newButton_));
    connect(newButton_, &QToolButton::clicked, this, &MainWindow::newModule);
    toolBar_->addWidget(newButton_);
}

void MainWindow::fillWindowMenu() {
    // clear deletes the per-window entries the menu created and owns. The fixed Window actions are
    // parented to the window, so they survive and are re-added from the table.
    windowMenu_->clear();
    for (const CommandRow& row : commandRows())
        if (QLatin1String(row.menu) == QLatin1String("&Window"))
            windowMenu_->addAction(action(QString::fromLatin1(row.name)));
    windowMenu_->addSeparator();
    int i = 0;
    for (ChildWindow* w : childWindows()) {
        // Windows with no frame, or with a hidden frame, are skipped. Numbering counts only the
        // listed windows, giving for example "&1 Main" and "&2 Browser".
        if (!w->frame() || !w->frame()->isVisible()) continue;
        QAction* a = windowMenu_->addAction(QStringLiteral("&%1 %2").arg(++i).arg(w->caption()));
        a->setCheckable(true);
        a->setChecked(w == activeChild());
        // A QPointer guards against a window that closes while the menu is open. The entry then
        // does nothing instead of activating a deleted window.
        connect(a, &QAction::triggered, this, [this, p = QPointer<ChildWindow>(w)] {
            if (p) activateChild(p);
        });
    }
}

namespace {

// Cascade with windows that keep a usable size: Qt's own cascade may shrink them to title bars.
void Cascade(QMdiArea* mdi) {
    const QSize area = mdi->viewport()->size();
    // Windows get two thirds of the viewport, but at least 320 by 200. For example, a 900×600 area
    // gives 600×400.
    const QSize size(std::max(320, area.width() * 2 / 3), std::max(200, area.height() * 2 / 3));
    int step = 0;
    for (QMdiSubWindow* w : mdi->subWindowList(QMdiArea::StackingOrder)) {
        // Hidden and minimized windows keep their place. The rest are raised from the bottom of
        // the stack upward, so the previous top window ends on top again.
        if (!w->isVisible() || w->isMinimized()) continue;
        w->showNormal();
        // Each window steps 28 pixels down and right, wrapping within the spare height. With 600
        // and 400, the offsets are 0, 28 … 196, then 224 % 200 = 24. max(28, …) keeps the divisor
        // positive when the window is as tall as the area.
        const int offset = (step++ * 28) % std::max(28, area.height() - size.height());
        // These min calls clamp the window to the area when the viewport is smaller than 320×200.
        w->setGeometry(offset, offset, std::min(size.width(), area.width()),
                       std::min(size.height(), area.height()));
        w->raise();
    }
}

// Windows stacked one above the other, each as wide as the area and never shorter than 120.
void TileHorizontally(QMdiArea* mdi) {
    // Creation order sets the top-to-bottom order.
    const auto list = mdi->subWindowList(QMdiArea::CreationOrder);
    int visible = 0;
    for (auto* w : list) visible += w->isVisible() ? 1 : 0;
    // The height is shared evenly among visible windows, but is never less than 120. For example,
    // five windows in a 500-pixel area get 120 each and reach down to 600. With no visible
    // windows, h is 0 and the loop below changes nothing.
    const int h = visible ? std::max(120, mdi->viewport()->height() / visible) : 0;
    int y = 0;
    for (auto* w : list)
        if (w->isVisible()) {
            // showNormal comes first so a maximized window takes the geometry set next.
            w->showNormal();
            w->setGeometry(0, y, mdi->viewport()->width(), h);
            y += h;
        }
}

// Minimized windows are lined up along the bottom edge, left to right in creation order, each
// placed after the width of the one before. Windows that are not minimized are untouched.
void ArrangeIcons(QMdiArea* mdi) {
    int x = 0;
    for (auto* w : mdi->subWindowList(QMdiArea::CreationOrder))
        if (w->isMinimized()) {
            w->move(x, mdi->viewport()->height() - w->height());
            x += w->width();
        }
}

}  // namespace

}  // namespace qor::studio
