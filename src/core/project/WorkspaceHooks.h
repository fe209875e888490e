// Window side effects of project operations; the studio implements them, tests record them.
#pragma once

#include <string>
#include <utility>

#include "core/project/UserInterface.h"

namespace qor {

// Every hook does nothing by default, so the command line and tests need not care about windows.
class WorkspaceHooks {
public:
    virtual ~WorkspaceHooks() = default;
    // Close every child window (all but the main window), last first.
    virtual void CloseAllChildWindows() {}
    virtual void RefreshExplorer() {}
    // The tile lists of every open sprite and map editor.
    virtual void RefreshTileLists() {}
    // A module was loaded: open a module editor on the entry (its Text, caret at 1,1, caption
    // Name).
    virtual void OpenModuleEditor(int /*fileNumber*/) {}
    // A TiBitmap was loaded: open a screen window on the entry.
    virtual void OpenScreenWindow(int /*fileNumber*/) {}
    // Called before an entry is written: an open editor on it puts its current content into the
    // entry (a map editor its description Text, a module editor its text).
    virtual void StoreEditorText(int /*fileNumber*/) {}
    // A saved entry got a new name: every window captioned oldName takes newName.
    virtual void RenameWindows(const std::string& /*oldName*/, const std::string& /*newName*/) {}

    // Shared instance that does nothing.
    static WorkspaceHooks& None() {
        static WorkspaceHooks none;
        return none;
    }
};

// What the project operations need from the front end.
struct Workspace {
    explicit Workspace(UserInterface& userInterface,
                       WorkspaceHooks& workspaceHooks = WorkspaceHooks::None(),
                       std::string projects = {})
        : ui(userInterface), hooks(workspaceHooks), projectsFolder(std::move(projects)) {}

    UserInterface& ui;
    WorkspaceHooks& hooks;
    // Save project as creates the new project's folder below this one (default "~/QOR Projects").
    std::string projectsFolder;
};

}  // namespace qor
