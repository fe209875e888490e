// The main window: menus, tool bar, status bar, the MDI area and every shell command.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include <memory>

#include "core/project/Project.h"
#include "core/project/UserInterface.h"
#include "core/project/WorkspaceHooks.h"
#include "studio/app/StudioSettings.h"
#include "studio/workspace/ChildWindow.h"
#include "studio/workspace/BuildRunner.h"
#include "studio/workspace/TipTable.h"
#include "studio/workspace/HelpBrowser.h"
#include "studio/workspace/BuildOutputPane.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;
class QToolButton;

namespace qor::studio {

class ChildWindow;
class BuildOutputPane;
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
    TipTable& tips() { return tips_; }
    UserInterface& userInterface() { return *ui_; }
    // Tests script the message boxes through their own UserInterface.
    void setUserInterface(UserInterface* ui);
    const StudioOptions& options() const { return options_; }
    void setOptions(const StudioOptions& o) { options_ = o; }
    BuildRunner& buildRunner() { return runner_; }
    Workspace workspace();

    // Status bar panels 1 and 2.
    void status(int panel, const QString& text);
    QString statusText(int panel) const;

    // ---- Windows ----
    QMdiArea* mdiArea() const { return mdi_; }
    ProjectExplorer* explorer() const { return explorer_; }
    BuildOutputPane* debugWindow();  // creates and shows it when needed
    BuildOutputPane* existingDebugWindow() const { return debug_; }
    ChildWindow* activeChild() const;
    // Child windows in the order they were opened.
    QList<ChildWindow*> childWindows() const;
    QMdiSubWindow* addChild(ChildWindow* child, const QString& caption);
    void activateChild(ChildWindow* child);
    // OpenNewModuleWindow: a new module editor with a caption no file uses.
    ModuleEditor* OpenNewModuleWindow();
    // Opens or activates the editor of an entry.
    void openEditor(int fileNumber);
    ModuleEditor* moduleEditorFor(int fileNumber) const;
    void renameWindows(const QString& oldCaption, const QString& newCaption);
    void closeWindowsCaptioned(const QString& caption);
    // Every child except the explorer, last opened first.
    void closeAllChildren();
    void refreshTileLists();
    void refreshSpriteLists();
    void storeEditorText(int fileNumber);
    bool isClosing() const { return closing_; }
    bool projectHasKind(std::string_view kind) const;

    // ---- Commands ----
    void newProject();
    void newModule();
    void fileOpen();
    // Open without the dialog: path is the chosen file.
    void openPath(const QString& path);
    void closeActive();
    void saveProject();
    void saveProjectAs();
    void saveFile();
    void saveFileAs();
    void saveOneFile(int fileNumber);
    void properties();
    void optionsDialog();
    void compile();
    void start();
    void showDocumentation(const QString& page);
    void showVersion();
    // Jumps to a line of a module named by an output line.
    bool gotoSource(const QString& module, int line);

    // ---- Enabling ----
    void DisableEditButtons();
    void setModuleEditActions(bool on);
    void setUndoRedoEnabled(bool undo, bool redo);
    void setScreenPreviewEnabled(bool on);
    void clearToolboxTarget() {}
    QMenu* editMenu() const { return editMenu_; }
    void showExplorerMenu(const QPoint& globalPos, bool onFile);
    QAction* action(const QString& objectName) const;

    QSize moduleWindowSize() const { return moduleSize_; }
    void setModuleWindowSize(QSize s) { moduleSize_ = s; }
    // Applies the stored placement (twips) and the options; called once at start.
    void loadSettings();

signals:
    void buildFinished(bool ok);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void createActions();
    void createMenus();
    void createToolBar();
    void createStatusBar();
    QAction* makeAction(const char* name, const QString& text, const QKeySequence& key = {});
    void onSubWindowActivated(QMdiSubWindow* sub);
    void fillWindowMenu();
    void routeEdit(EditCommand command, bool thenRefresh);
    void startBuild(bool thenRun);
    void onBuildFinished(const BuildResult& result);
    void runProgram(const BuildResult& result);
    std::string buildFolder();

    Project project_;
    TipTable tips_;
    std::unique_ptr<QtUserInterface> qtUi_;
    UserInterface* ui_;
    std::unique_ptr<WorkspaceHooks> hooks_;
    std::unique_ptr<SettingsStore> ownStore_;
    SettingsStore* store_;
    StudioOptions options_;
    BuildRunner runner_;
    bool runAfterBuild_ = false;
    bool closing_ = false;
    QSize moduleSize_;
    QString lastOpenFolder_;

    QMdiArea* mdi_;
    ProjectExplorer* explorer_;
    QPointer<BuildOutputPane> debug_;
    QPointer<HelpBrowser> browser_;
    QPointer<ChildWindow> active_;
    QLabel* panel1_;
    QLabel* panel2_;
    QToolBar* toolBar_;
    QMenu* editMenu_ = nullptr;
    QMenu* windowMenu_ = nullptr;
    QMenu* explorerMenu_ = nullptr;
    QToolButton* newButton_ = nullptr;
};

}  // namespace qor::studio
