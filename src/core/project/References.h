// The references between members, kept by name: a sprite's frames name tiles, a map's placements
// name sprites and their actions, an automation entry belongs to a map. The name is what the files
// mean; a stored entry number is only a cache, refreshed here whenever a project is loaded.
#pragma once

#include <string>
#include <vector>

#include "core/project/Project.h"

namespace qor {

// FileNumber of the Tile entry a frame names (as a frame keeps it: 20 characters), or 0.
int TileOfFrame(const Project& project, const SpriteFrame& frame);
// Sets the tileNumber of every used frame from its tile name; 0 where no tile has that name.
void ResolveSpriteFrames(const Project& project, SpriteData& sprite);

// A reference that does not resolve, said for the user.
struct BrokenReference {
    int fileNumber = 0;  // the member holding the reference
    std::string message;
};
// Every reference of the project that does not resolve: a frame naming a tile the project lacks
// (a "???" placeholder is no reference), a placement naming a missing sprite or action, an
// automation entry without its map. In entry order.
std::vector<BrokenReference> CheckReferences(const Project& project);

// Names of the members that refer to the entry: sprites showing a tile, maps placing a sprite,
// automation entries of a map. In entry order, each once.
std::vector<std::string> ReferencesTo(const Project& project, int fileNumber);

}  // namespace qor
