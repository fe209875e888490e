// Model edits behind the explorer: a new project, renaming a member (carried into sprites and
// maps) and removal. No Qt here, so the rules can be tested without windows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/Result.h"
#include "core/project/Project.h"
#include "core/project/WorkspaceHooks.h"

namespace qor {

struct RenameCheck {
    std::string message;  // empty = the new name is accepted
    bool refusedSilently = false;
    bool Ok() const { return message.empty() && !refusedSilently; }
};
// "You can't assign the same name of the project" / "There is another file named T" / a tile or
// TI bitmap name that cannot be a label (CheckLabelName); an empty name is refused without a
// message (it would free the entry).
RenameCheck CheckRename(const Project& project, const std::string& oldName,
                        const std::string& newName);

struct RenameEffects {
    bool tileRenamed = false;
    bool spriteRenamed = false;
    int framesChanged = 0;
    int placementsChanged = 0;
};
// Renames the entry named oldName. A tile's new name goes into every sprite frame that showed it;
// a sprite's new name into every map placement of it.
RenameEffects RenameMember(Project& project, const std::string& oldName,
                           const std::string& newName);

// Name of the first sprite with a frame showing tileName, or empty.
std::string FirstSpriteUsingTile(const Project& project, const std::string& tileName);
struct RemoveEffects {
    int framesRemoved = 0;                    // frames of a removed tile taken out of sprites
    std::vector<std::string> stillReferring;  // maps that still place a removed sprite
    std::vector<std::string> removedWith;     // automation entries removed with their map
};
// Frees the entry and its pool slots (Project::RemoveEntry) and keeps every reference to it true:
// a tile's frames are taken out of every sprite, a map's automation entries go with it, and maps
// still placing a removed sprite are listed for the user, as CheckReferences reports them.
RemoveEffects RemoveMember(Project& project, int fileNumber);

// The calculator's program name for a project name: its letters, digits and '_' in lower case,
// starting with a letter, at most 8; the default name when nothing is left.
std::string CalculatorNameFor(std::string_view projectName);

// What the New project dialog asks.
struct NewProjectRequest {
    std::string name;    // the project's name and its file's name (NAME.qpr)
    std::string folder;  // the folder below the projects folder
    bool for89 = true;
    bool for92 = true;
};
// Empties the project, then makes FOLDER below ws.projectsFolder and saves there at once a
// project holding one module "Main" with firstModuleText. Nothing changes when the request is
// refused (the message says why); the project file of another project is never overwritten.
Status CreateProject(Project& project, Workspace& ws, const NewProjectRequest& request,
                     const std::string& firstModuleText);

// Renames the sprite-file line of every placement in one map description; returns the count.
int RenameSpriteInMapText(std::string& text, const std::string& oldName,
                          const std::string& newName);

}  // namespace qor
