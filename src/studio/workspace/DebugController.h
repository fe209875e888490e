// The studio's side of the debugger: the breakpoints of the module editors, the Debug menu's
// commands, and the Variables and Call Stack panes. The debugging itself is the core's
// (debug::Debugger), driven through the simulator window.
#pragma once

#include <QObject>
#include <QPointer>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "debug/Debugger.h"
#include "studio/workspace/BuildRunner.h"

class QDockWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace qor::studio {

class MainWindow;
class ModuleEditor;
class SimulatorWindow;

class DebugController : public QObject {
    Q_OBJECT
public:
    explicit DebugController(MainWindow* main);
    ~DebugController() override;

    // ---- Breakpoints, by module name and line ----
    // Sets or clears the breakpoint at the caret of the active module editor.
    void toggleAtCaret();
    // Every breakpoint of the project's modules (open editors' marks as they have moved).
    std::vector<debug::Breakpoint> breakpoints() const;
    void setBreakpoint(const debug::Breakpoint& b);
    // Asks for the condition and the hit count of the breakpoint at the caret (setting one there
    // when there is none).
    void askCondition();
    // Shows the kept breakpoints in an editor that has just opened its module.
    void editorOpened(ModuleEditor* editor);

    // ---- The Debug menu ----
    bool debugging() const { return debugger_ != nullptr; }
    bool stopped() const;
    // After Debug > Start built and opened the program: takes over its run (ask false: a plain
    // Run > Start, which ends any session).
    void attach(SimulatorWindow* window, const BuildResult& build, bool ask);
    void continueRun();
    void stepOver();
    void stepInto();
    void stepOut();
    void pause();
    void stop();
    // Stops at the line after the one that changes the variable of the selected frame.
    bool breakOnChange(const QString& name);

    // ---- The panes ----
    QTreeWidget* variablesTree() const { return variables_; }
    QTreeWidget* callStackTree() const { return callStack_; }
    QDockWidget* variablesDock() const { return variablesDock_; }
    QDockWidget* callStackDock() const { return callStackDock_; }
    // Shows the frame's locals and line (0: the current one).
    void selectFrame(int index);
    // The value text of a name in the selected frame, for the editor's hover tip; "" when none.
    QString valueOf(const QString& name) const;

signals:
    // A stop, a step's end, the end of a session: the menu's enabled states follow.
    void stateChanged();

private:
    void onStopped(debug::StopReason reason);
    void onEnded();
    void applyBreakpoints();
    // The editor's marks (moved with the text) become the module's kept breakpoints.
    void takeFromEditor(ModuleEditor* editor);
    void showKept(const std::string& module);
    void fillVariables();
    void fillCallStack();
    void showLine(const debug::Location& where);
    void clearMarks();
    void resume(void (debug::Debugger::*step)());
    QTreeWidgetItem* addValue(QTreeWidgetItem* parent, const debug::Value& v, const QString& path);
    ModuleEditor* editorOf(const std::string& module) const;

    MainWindow* main_;
    QPointer<SimulatorWindow> window_;
    BuildResult build_;  // the debugger reads its tables
    std::unique_ptr<debug::Debugger> debugger_;
    std::map<std::string, std::vector<debug::Breakpoint>> kept_;  // by module, in line order
    std::vector<debug::Frame> frames_;
    int frame_ = 0;
    std::map<QString, QString> lastValues_;  // by path, at the last stop
    std::map<QString, QString> shownValues_;
    QTreeWidget* variables_;
    QTreeWidget* callStack_;
    QDockWidget* variablesDock_;
    QDockWidget* callStackDock_;
};

}  // namespace qor::studio
