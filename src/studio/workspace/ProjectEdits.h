// Model edits behind the explorer: renaming a member (carried into sprites and maps) and removal.
// No Qt here, so the rules can be tested without windows.
#pragma once

#include <string>

#include "core/project/Project.h"

namespace qor::studio {

struct RenameCheck {
    std::string message;  // empty = the new name is accepted
    bool refusedSilently = false;
    bool Ok() const { return message.empty() && !refusedSilently; }
};
// "You can't assign the same name of the project" / "There is another file named T"; an empty
// name is refused without a message (it would free the entry).
RenameCheck CheckRename(const Project& project, const std::string& oldName, const std::string& newName);

struct RenameEffects {
    bool tileRenamed = false;
    bool spriteRenamed = false;
    int framesChanged = 0;
    int placementsChanged = 0;
};
// Renames the entry named oldName. A tile's new name goes into every sprite frame that showed it;
// a sprite's new name into every map placement of it.
RenameEffects RenameMember(Project& project, const std::string& oldName, const std::string& newName);

// Name of the first sprite with a frame showing tileName, or empty.
std::string FirstSpriteUsingTile(const Project& project, const std::string& tileName);
// Frees the entry, its pool slots and takes its frames out of every sprite when it is a tile.
void RemoveMember(Project& project, int fileNumber);

// Renames the sprite-file line of every placement in one map description; returns the count.
int RenameSpriteInMapText(std::string& text, const std::string& oldName, const std::string& newName);

}  // namespace qor::studio
