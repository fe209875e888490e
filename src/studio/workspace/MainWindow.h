// The main window: menus, tool bar, status bar, the MDI area and every shell command.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <iterator>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/editing/TipTable.h"
#include "core/project/Project.h"
#include "core/project/ProjectEdits.h"
#include "core/project/ProjectIO.h"
#include "core/project/UserInterface.h"
#include "core/project/WorkspaceHooks.h"
#include "studio/app/StudioSettings.h"
#include "studio/workspace/BuildOutputPane.h"
#include "studio/workspace/BuildRunner.h"
#include "studio/workspace/ChildWindow.h"
#include "studio/workspace/HelpBrowser.h"
#include "studio/workspace/ProjectEvents.h"

class QAction;
class QDockWidget;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;
class QToolButton;

namespace qor::studio {

class ChildWindow;
struct CommandRow;
class BuildOutputPane;
class DebugController;
class ModuleEditor;
class ProjectExplorer;
class QtUserInterface;
class HelpBrowser;

// Form frmMain.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // settings may be null: then the per-user store is used.
    explicit MainWindow(SettingsStore* settings = nullptr, QWidget* parent = nullptr);
    ~MainWindow() override;

    Project& project() { return project_; }
    // The project's change events; the explorer and the tile and sprite lists follow them.
    ProjectEvents& events() { return *events_; }
    editing::TipTable& tips() { return tips_; }
    UserInterface& userInterface() { return *ui_; }
    // Tests script the message boxes through their own UserInterface.
    void setUserInterface(UserInterface* ui);
    const StudioOptions& options() const { return options_; }
    SettingsStore& settingsStore() { return *store_; }
    void setOptions(const StudioOptions& o) { options_ = o; }
    BuildRunner& buildRunner() { return runner_; }
    Workspace workspace();

    // --print-output: every build output line and simulator status also goes to standard output.
    void setEchoToStdout(bool on) { echo_ = on; }
    void echo(const QString& line) const;

    // Status bar panels 1 and 2.
    void status(int panel, const QString& text);
    QString statusText(int panel) const;

    // ---- Windows ----
    // The editors live in the MDI area; the project explorer (left) and the build output
    // (bottom) are dock panes, movable, their placement kept in the settings store.
    QMdiArea* mdiArea() const { return mdi_; }
    ProjectExplorer* explorer() const { return explorer_; }
    QDockWidget* explorerDock() const { return explorerDock_; }
    QDockWidget* outputDock() const { return outputDock_; }
    BuildOutputPane* debugWindow();  // shows its pane when it is hidden
    BuildOutputPane* existingDebugWindow() const { return debug_; }
    // The window the edit commands go to: a pane while it has the focus, else the active editor.
    ChildWindow* activeChild() const;
    // Child windows in the order they were opened.
    QList<ChildWindow*> childWindows() const;
    QMdiSubWindow* addChild(ChildWindow* child, const QString& caption);
    void activateChild(ChildWindow* child);
    // Moves and, when needed, shrinks a sub-window so that its frame lies inside the visible area.
    void keepInside(QMdiSubWindow* sub) const;
    // OpenNewModuleWindow: a new module editor with a caption no file uses.
    ModuleEditor* OpenNewModuleWindow();
    // Opens or activates the editor of an entry.
    void openEditor(int fileNumber);
    // Brings the editor of the module holding Procedure MAIN to the front and shows the F9 hint.
    void showStartModule();
    // The open editor of an entry, or null: windows are found by the member they edit.
    ChildWindow* editorOf(int fileNumber) const;
    ModuleEditor* moduleEditorFor(int fileNumber) const;
    void renameWindows(const QString& oldCaption, const QString& newCaption);
    void closeWindowsCaptioned(const QString& caption);
    // Every child except the explorer, last opened first.
    void closeAllChildren();
    void refreshTileLists();
    void refreshSpriteLists();
    void storeEditorText(int fileNumber);
    bool isClosing() const { return closing_; }
    bool projectHasKind(FileKind kind) const;

    // ---- Commands ----
    // Asks to save unsaved work, then for the new project's name, folder and calculators, and
    // saves the new project (with a first module "Main") at once.
    void newProject();
    // Asks to save unsaved work, then leaves an empty project.
    void closeProject();
    // Tests answer the New project dialog here; the default shows it.
    using NewProjectAsker = std::function<std::optional<NewProjectRequest>()>;
    void setNewProjectAsker(NewProjectAsker asker) { newProjectAsker_ = std::move(asker); }
    void newModule();
    void fileOpen();
    // Open without the dialog: path is the chosen file.
    void openPath(const QString& path);
    void closeActive();
    void saveProject();
    void saveProjectAs();
    void saveFile();
    void saveFileAs();
    SaveOutcome saveOneFile(int fileNumber);
    void properties();
    void optionsDialog();
    void compile();
    void start();
    // Debug > Start: builds, runs in the simulator window and stops at the breakpoints.
    void startDebugging();
    DebugController* debugController() const { return debugController_; }
    void showDocumentation(const QString& page);
    void showVersion();
    // Jumps to a line of a module named by an output line.
    bool gotoSource(const QString& module, int line);

    // ---- Unsaved work ----
    // True when an entry or an open window holds changes that are not on disk.
    bool projectModified();
    // "Save changes to PROJECT?" when projectModified(): true when the caller may go on (saved or
    // discarded), false when the user cancelled or the save failed.
    bool askToSaveProject();
    // "Save changes to CAPTION?" for one window being closed; true when it may close.
    bool askToSaveWindow(ChildWindow* child);
    // The question before unsaved work could be lost: Yes = save, No = discard, Cancel.
    Answer askSave(const std::string& text);
    // A child's modified state may have changed: the explorer's marks follow.
    void modifiedStateChanged();
    // Every window's [*] mark and the explorer's marks, after a save.
    void refreshModifiedMarks();
    // Closes the main window without asking (scripted runs that end on their own).
    void closeWithoutAsking();

    // ---- Enabling ----
    void DisableEditButtons();
    void setModuleEditActions(bool on);
    void setUndoRedoEnabled(bool undo, bool redo);
    // The edit commands take the state the active window gives (ChildWindow::commandState).
    void updateEditCommands();
    QAction* editAction(EditCommand command) const;
    void setScreenPreviewEnabled(bool on);
    void clearToolboxTarget() {}
    QMenu* editMenu() const { return editMenu_; }
    void showExplorerMenu(const QPoint& globalPos, bool onFile);
    QAction* action(const QString& objectName) const;
    // An editor's own command: a new action named name in the menu at menuPath ("&Tile" or
    // "&Tile/&Transform"; a new top menu goes before Window), with its shortcuts ("Ctrl+T; F4").
    QAction* addCommand(const char* name, const QString& menuPath, const QString& text,
                        const QString& keys, std::function<void()> run);
    // An editor's own menu, put before the Run menu; a command of the View menu, before Refresh.
    void insertEditorMenu(QMenu* menu);
    void insertViewCommand(QAction* command);

    QSize moduleWindowSize() const { return moduleSize_; }
    void setModuleWindowSize(QSize s) { moduleSize_ = s; }
    // Applies the stored placement (twips) and the options; called once at start.
    void loadSettings();

signals:
    void buildFinished(bool ok);

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    static const std::vector<CommandRow>& commandRows();
    void createActions();
    void createNewButton();
    void connectViewToggles();
    void createStatusBar();
    QAction* makeAction(const char* name, const QString& text, const QString& keys);
    // The menu at "&File/&New"-style path, made when missing.
    QMenu* menuAt(const QString& path);
    QDockWidget* addPane(ChildWindow* pane, const char* name, const QString& title,
                         Qt::DockWidgetArea area);
    bool isPane(const ChildWindow* w) const;
    QDockWidget* paneDock(const ChildWindow* w) const;
    void onSubWindowActivated(QMdiSubWindow* sub);
    void onFocusChanged(QWidget* now);
    // Makes now the window the commands go to: the old one deactivates, the new one activates.
    void setActive(ChildWindow* now);
    void fillWindowMenu();
    void routeEdit(EditCommand command, bool thenRefresh);
    void findEditActions();
    void startBuild(bool thenRun);
    void onBuildFinished(const BuildResult& result);
    void runProgram(const BuildResult& result);
    std::string buildFolder();
    Status createNewProject(Project& fresh, NewProjectRequest request);

    Project project_;
    // Declared after the project it listens to, so it goes first.
    std::unique_ptr<ProjectEvents> events_;
    editing::TipTable tips_;
    std::unique_ptr<QtUserInterface> qtUi_;
    UserInterface* ui_;
    std::unique_ptr<WorkspaceHooks> hooks_;
    std::unique_ptr<SettingsStore> ownStore_;
    SettingsStore* store_;
    StudioOptions options_;
    BuildRunner runner_;
    bool runAfterBuild_ = false;
    bool debugAfterBuild_ = false;
    DebugController* debugController_ = nullptr;
    bool closing_ = false;
    // Set while windows close after the project-wide question was answered.
    bool skipAsking_ = false;
    bool echo_ = false;
    NewProjectAsker newProjectAsker_;
    QSize moduleSize_;
    QString lastOpenFolder_;

    QMdiArea* mdi_;
    ProjectExplorer* explorer_ = nullptr;
    BuildOutputPane* debug_ = nullptr;
    QDockWidget* explorerDock_ = nullptr;
    QDockWidget* outputDock_ = nullptr;
    QPointer<HelpBrowser> browser_;
    QPointer<ChildWindow> active_;
    QLabel* panel1_;
    QLabel* panel2_;
    QToolBar* toolBar_;
    QMenu* editMenu_ = nullptr;
    QMenu* windowMenu_ = nullptr;
    QMenu* explorerMenu_ = nullptr;
    QToolButton* newButton_ = nullptr;
    // The edit commands in EditCommand order, with their usual texts.
    std::array<QAction*, std::size(AllEditCommands)> editActions_{};
    std::array<QString, std::size(AllEditCommands)> editTexts_;
};

}  // namespace qor::studio
