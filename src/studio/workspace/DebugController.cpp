// Debug menu commands, editor breakpoints and the Variables and Call Stack panes.
#include "studio/workspace/DebugController.h"

#include <QDockWidget>
#include <QHeaderView>
#include <QMenu>
#include <QTreeWidget>

#include "core/project/Project.h"
#include "studio/app/QtUserInterface.h"
#include "studio/workspace/MainWindow.h"
#include "studio/workspace/ModuleEditor.h"
#include "studio/workspace/SimulatorWindow.h"

namespace qor::studio {
namespace {

// One column per header label, each sized to its contents; the caller puts the tree in a dock.
QTreeWidget* NewTree(const QString& name, const QStringList& columns) {
    auto* tree = new QTreeWidget;
    tree->setObjectName(name);
    tree->setColumnCount(static_cast<int>(columns.size()));
    tree->setHeaderLabels(columns);
    tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return tree;
}

// Text for the status line after a stop; any reason not listed here, a step's end among them,
// reads "step".
const char* ReasonText(debug::StopReason reason) {
    switch (reason) {
        case debug::StopReason::Breakpoint:
            return "breakpoint";
        case debug::StopReason::Watch:
            return "a watched value changed";
        case debug::StopReason::Condition:
            return "the breakpoint's condition cannot be evaluated";
        default:
            return "step";
    }
}

}  // namespace

DebugController::DebugController(MainWindow* main) : QObject(main), main_(main) {
    variables_ = NewTree(QStringLiteral("debugVariables"), {tr("Name"), tr("Type"), tr("Value")});
    // Wide enough for a routine's heading, a type and a value side by side.
    variables_->setMinimumWidth(380);
    variables_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is offered only on items with a path in column 0's user data (the two headings have
    // none) and only while stopped, since a watch needs a frame.
    connect(variables_, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QTreeWidgetItem* item = variables_->itemAt(at);
        if (!item || item->data(0, Qt::UserRole).toString().isEmpty() || !stopped()) return;
        QMenu menu;
        QAction* watch = menu.addAction(tr("Break When Value Changes"));
        if (menu.exec(variables_->viewport()->mapToGlobal(at)) == watch)
            breakOnChange(item->data(0, Qt::UserRole).toString());
    });
    callStack_ =
        NewTree(QStringLiteral("debugCallStack"), {tr("Routine"), tr("Module"), tr("Line")});
    callStack_->setRootIsDecorated(false);
    // A row's top-level index is its frame index, because fillCallStack adds the rows in frames_
    // order.
    connect(callStack_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { selectFrame(callStack_->indexOfTopLevelItem(item)); });
    variablesDock_ = new QDockWidget(tr("Variables"), main);
    variablesDock_->setObjectName(QStringLiteral("VariablesDock"));
    variablesDock_->setWidget(variables_);
    callStackDock_ = new QDockWidget(tr("Call Stack"), main);
    callStackDock_->setObjectName(QStringLiteral("CallStackDock"));
    callStackDock_->setWidget(callStack_);
    main->addDockWidget(Qt::RightDockWidgetArea, variablesDock_);
    main->addDockWidget(Qt::RightDockWidgetArea, callStackDock_);
    // Both docks start hidden; attach shows them when a debug session begins.
    variablesDock_->hide();
    callStackDock_->hide();
}

DebugController::~DebugController() = default;

ModuleEditor* DebugController::editorOf(const std::string& module) const {
    const int n = main_->project().FindByName(module);
    // FindByName gives 0 for an unknown module, hence null; the editor is also null when the
    // module is not open.
    return n == 0 ? nullptr : main_->moduleEditorFor(n);
}

void DebugController::toggleAtCaret() {
    // caretLine counts from 0 while breakpoints count lines from 1.
    if (auto* e = qobject_cast<ModuleEditor*>(main_->activeChild()))
        e->toggleBreakpoint(e->caretLine() + 1);
}

std::vector<debug::Breakpoint> DebugController::breakpoints() const {
    std::vector<debug::Breakpoint> all;
    // Breakpoints of modules no longer in the project are skipped but stay in kept_, so they come
    // back if a module of that name returns.
    for (const auto& [module, list] : kept_)
        if (main_->project().FindByName(module) != 0)
            all.insert(all.end(), list.begin(), list.end());
    return all;
}

void DebugController::setBreakpoint(const debug::Breakpoint& b) {
    auto& list = kept_[b.module];
    // A new breakpoint replaces any kept one on the same line, so a module has at most one per
    // line; sorting keeps line order, e.g. setting 5 into {3, 9} gives {3, 5, 9}.
    std::erase_if(list, [&](const debug::Breakpoint& k) { return k.line == b.line; });
    list.push_back(b);
    std::sort(list.begin(), list.end(), [](const debug::Breakpoint& x, const debug::Breakpoint& y) {
        return x.line < y.line;
    });
    showKept(b.module);
    applyBreakpoints();
}

void DebugController::askCondition() {
    auto* e = qobject_cast<ModuleEditor*>(main_->activeChild());
    if (!e) return;
    const std::string module = main_->project().File(e->fileNumber()).Name;
    debug::Breakpoint b;
    b.module = module;
    b.line = e->caretLine() + 1;
    // An existing breakpoint on the caret line is copied so its condition and hit count are
    // offered for editing; otherwise the defaults are offered.
    for (const debug::Breakpoint& k : kept_[module])
        if (k.line == b.line) b = k;
    UserInterface& ui = main_->userInterface();
    const auto condition = ui.InputBox("Stop at line " + std::to_string(b.line) +
                                           " only when (for example x > 10; empty: always):",
                                       "Breakpoint condition", b.condition);
    // Cancelling either box leaves the breakpoint as it was.
    if (!condition) return;
    const auto hits = ui.InputBox("Stop from this hit on (1: the first):", "Breakpoint hit count",
                                  std::to_string(std::max(1, b.hitTarget)));
    if (!hits) return;
    b.condition = *condition;
    // atoi gives 0 for text that is no number, and max raises that and any negative to 1: "abc"
    // means stop from the first hit.
    b.hitTarget = std::max(1, std::atoi(hits->c_str()));
    setBreakpoint(b);
}

void DebugController::showKept(const std::string& module) {
    ModuleEditor* e = editorOf(module);
    if (!e) return;
    std::vector<int> lines;
    // The editor's marks become exactly the kept lines, in order; nothing is done when the module
    // has no open editor.
    for (const debug::Breakpoint& b : kept_[module]) lines.push_back(b.line);
    e->setBreakpointLines(lines);
}

void DebugController::takeFromEditor(ModuleEditor* editor) {
    const ProjectFile& f = main_->project().File(editor->fileNumber());
    if (f.IsFree()) return;
    // Rebuilds the module's kept list from the editor's current lines, carrying each breakpoint's
    // condition and hit count across.
    const std::vector<int> lines = editor->breakpointLines();
    std::vector<debug::Breakpoint>& list = kept_[f.Name];
    std::vector<debug::Breakpoint> now;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        debug::Breakpoint b;
        b.module = f.Name;
        // Marks keep their order as the text moves them: the same count is the same marks.
        if (lines.size() == list.size()) {
            b = list[i];
        } else {
            for (const debug::Breakpoint& k : list)
                if (k.line == lines[i]) b = k;
        }
        b.line = lines[i];
        now.push_back(b);
    }
    list = now;
}

void DebugController::editorOpened(ModuleEditor* editor) {
    // A new module's window opens before its entry exists; its marks come with its text.
    const auto show = [this, editor] {
        // A number below 1 means the entry does not exist yet; textLoaded runs this again once it
        // does.
        if (editor->fileNumber() < 1) return;
        showKept(main_->project().File(editor->fileNumber()).Name);
    };
    show();
    connect(editor, &ModuleEditor::textLoaded, this, show);
    // A mark the user toggles updates both the kept list and the running debugger; marks moved by
    // edited text only update the kept list.
    connect(editor, &ModuleEditor::breakpointsChanged, this, [this, editor] {
        takeFromEditor(editor);
        applyBreakpoints();
    });
    connect(editor, &ModuleEditor::linesMoved, this, [this, editor] { takeFromEditor(editor); });
}

bool DebugController::stopped() const { return window_ && window_->stoppedInDebugger(); }

void DebugController::attach(SimulatorWindow* window, const BuildResult& build, bool ask) {
    // The previous session always ends first: the old window loses the debugger and its signals to
    // this object, the marks go, and the new window starts without a debugger.
    if (window_ && window_ != window) window_->setDebugger(nullptr);
    if (window_) window_->disconnect(this);
    if (window) window->setDebugger(nullptr);
    debugger_.reset();
    clearMarks();
    window_ = window;
    // With ask false, no window or no calculator, no new session starts; stateChanged still tells
    // the menus.
    if (!ask || !window || !window->calculator()) {
        emit stateChanged();
        return;
    }
    build_ = build;
    // The debugger is made from build_'s members, so build_ is assigned before it.
    debugger_ =
        std::make_unique<debug::Debugger>(*window->calculator(), build_.lines, build_.debug);
    applyBreakpoints();
    connect(window, &SimulatorWindow::debuggerStopped, this, &DebugController::onStopped);
    connect(window, &SimulatorWindow::debuggingEnded, this, &DebugController::onEnded);
    // The debugger reaches the window only after its breakpoints and the stop and end connections
    // are in place.
    window->setDebugger(debugger_.get());
    variablesDock_->show();
    callStackDock_->show();
    // A new session has no earlier values, so nothing is red at its first stop.
    lastValues_.clear();
    emit stateChanged();
}

void DebugController::applyBreakpoints() {
    // Lines without code keep their mark, hollow: nothing can stop there.
    std::map<std::string, std::vector<int>> disabled;
    if (debugger_) {
        // Every breakpoint the debugger holds is cleared and the kept ones set again; each one
        // SetBreakpoint refuses is collected by module.
        for (const debug::Breakpoint& b : debugger_->Breakpoints())
            debugger_->ClearBreakpoint(b.module, b.line);
        for (const debug::Breakpoint& b : breakpoints())
            if (!debugger_->SetBreakpoint(b)) disabled[b.module].push_back(b.line);
    }
    const Project& p = main_->project();
    // Every open module editor gets its list, an empty one when all its marks are live, so marks
    // disabled before turn solid again; without a debugger all lists are empty.
    for (int n = 1; n <= MaxFiles; ++n) {
        const ProjectFile& f = p.File(n);
        if (f.IsFree() || f.Kind != FileKind::Module) continue;
        if (ModuleEditor* e = main_->moduleEditorFor(n))
            e->setDisabledBreakpoints(disabled[f.Name]);
    }
}

// Shared by the four step commands: step is the Debugger method to call. Nothing happens unless a
// session is stopped, and the marks go before the run resumes.
void DebugController::resume(void (debug::Debugger::*step)()) {
    if (!debugger_ || !stopped()) return;
    clearMarks();
    (debugger_.get()->*step)();
    window_->resumeDebugging();
    emit stateChanged();
}

void DebugController::continueRun() { resume(&debug::Debugger::Continue); }
void DebugController::stepOver() { resume(&debug::Debugger::StepOver); }
void DebugController::stepInto() { resume(&debug::Debugger::StepInto); }
void DebugController::stepOut() { resume(&debug::Debugger::StepOut); }

void DebugController::pause() {
    // Only while running; the stop itself arrives later through debuggerStopped.
    if (!debugger_ || stopped()) return;
    debugger_->Pause();
}

void DebugController::stop() {
    if (!window_) return;
    SimulatorWindow* w = window_;
    // Attaching the same window with ask false ends the session; the simulator is then left paused
    // rather than running on.
    attach(w, build_, false);
    w->setPaused(true);
    main_->status(2, tr("Debugging stopped."));
}

bool DebugController::breakOnChange(const QString& name) {
    if (!debugger_ || !stopped() || frames_.empty()) return false;
    std::string error;
    // frame_ is clamped into the frame list's range before use.
    const int index = std::clamp(frame_, 0, static_cast<int>(frames_.size()) - 1);
    if (!debugger_->AddWatch(frames_[static_cast<std::size_t>(index)], FromQ(name), error)) {
        main_->status(2, ToQ(error));
        return false;
    }
    main_->status(2, tr("The run stops where %1 changes.").arg(name));
    return true;
}

void DebugController::onStopped(debug::StopReason reason) {
    // On every stop the call stack is fetched again and the innermost frame, index 0, is selected.
    frames_ = debugger_->CallStack();
    frame_ = 0;
    fillCallStack();
    fillVariables();
    showLine(debugger_->Where());
    QString text = tr("Stopped at %1, line %2 (%3)")
                       .arg(ToQ(debugger_->Where().module))
                       .arg(debugger_->Where().line)
                       .arg(tr(ReasonText(reason)));
    for (const debug::WatchChange& c : debugger_->Changes())
        text += tr("; %1 = %2 -> %3 (line %4)")
                    .arg(ToQ(c.name), ToQ(c.before), ToQ(c.after))
                    .arg(c.where.line);
    if (!debugger_->ConditionError().empty()) text += ": " + ToQ(debugger_->ConditionError());
    main_->status(2, text);
    emit stateChanged();
}

void DebugController::onEnded() {
    // The debugger goes but window_ stays, so stop and a later attach still reach the window.
    debugger_.reset();
    clearMarks();
    emit stateChanged();
}

void DebugController::clearMarks() {
    // Removes the current-line mark from every open module editor and empties both panes.
    for (ChildWindow* w : main_->childWindows())
        if (auto* e = qobject_cast<ModuleEditor*>(w)) e->showCurrentLine(0);
    callStack_->clear();
    variables_->clear();
}

void DebugController::showLine(const debug::Location& where) {
    // The line is marked only when the main window could show the source.
    if (!main_->gotoSource(ToQ(where.module), where.line)) return;
    if (ModuleEditor* e = editorOf(where.module)) e->showCurrentLine(where.line);
}

void DebugController::selectFrame(int index) {
    // An index outside the frame list is ignored.
    if (index < 0 || index >= static_cast<int>(frames_.size())) return;
    frame_ = index;
    fillVariables();
    clearMarks();
    fillCallStack();
    showLine(frames_[static_cast<std::size_t>(index)].where);
}

void DebugController::fillCallStack() {
    callStack_->clear();
    for (std::size_t i = 0; i < frames_.size(); ++i) {
        const debug::Frame& f = frames_[i];
        auto* item = new QTreeWidgetItem(
            callStack_, {ToQ(f.where.routine), ToQ(f.where.module), QString::number(f.where.line)});
        // The selected frame's row is made current so the pane highlights it.
        if (static_cast<int>(i) == frame_) callStack_->setCurrentItem(item);
    }
}

QTreeWidgetItem* DebugController::addValue(QTreeWidgetItem* parent, const debug::Value& v,
                                           const QString& path) {
    auto* item = new QTreeWidgetItem(parent, {ToQ(v.name), ToQ(v.type), ToQ(v.text)});
    item->setData(0, Qt::UserRole, path);
    shownValues_[path] = ToQ(v.text);
    // Changed since the last stop: in red.
    if (const auto it = lastValues_.find(path);
        it != lastValues_.end() && it->second != ToQ(v.text))
        for (int c = 0; c < 3; ++c) item->setForeground(c, QColor(0xC0, 0x00, 0x00));
    for (const debug::Value& child : v.children) {
        // Child names starting with '[' are appended directly, others after a dot: children "x"
        // and "[2]" of "rec" get paths "rec.x" and "rec[2]".
        const QString childPath =
            path + (child.name.rfind('[', 0) == 0 ? QString() : QStringLiteral(".")) +
            ToQ(child.name);
        addValue(item, child, childPath);
    }
    return item;
}

void DebugController::fillVariables() {
    variables_->clear();
    shownValues_.clear();
    if (!debugger_ || frames_.empty()) return;
    const debug::Frame& f = frames_[static_cast<std::size_t>(frame_)];
    auto* locals = new QTreeWidgetItem(
        variables_, {tr("%1 (parameters and locals)").arg(ToQ(f.where.routine))});
    auto* publics = new QTreeWidgetItem(variables_, {tr("Publics")});
    // Each local's column 1 user data holds the frame's base followed by a colon.
    const QString prefix = QStringLiteral("%1:").arg(f.base);
    for (const debug::Value& v : debugger_->Locals(f))
        addValue(locals, v, ToQ(v.name))->setData(1, Qt::UserRole, prefix);
    for (const debug::Value& v : debugger_->Publics()) addValue(publics, v, ToQ(v.name));
    locals->setExpanded(true);
    publics->setExpanded(true);
    // Only the innermost frame's values become the baseline for the next stop's red marks, so
    // looking at an outer frame leaves it alone.
    if (frame_ == 0) lastValues_ = shownValues_;
}

QString DebugController::valueOf(const QString& name) const {
    // Empty without a session, when not stopped, or when the name is not found in the selected
    // frame.
    if (!debugger_ || !stopped() || frames_.empty()) return {};
    debug::Value v;
    std::string error;
    if (!debugger_->Find(frames_[static_cast<std::size_t>(frame_)], FromQ(name), v, error))
        return {};
    return ToQ(v.text);
}

}  // namespace qor::studio
