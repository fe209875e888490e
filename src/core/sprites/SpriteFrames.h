// The frame list of a sprite: positions 1 to 600, actions in number order, tiles found by name.
#pragma once

#include <string>
#include <string_view>

#include "core/project/Project.h"

namespace qor::sprites {

// Frame at position 1..MaxSpriteFrames.
SpriteFrame& FrameAt(SpriteData& sprite, int position);
const SpriteFrame& FrameAt(const SpriteData& sprite, int position);
// Action of the frame at position; 0 outside 1..MaxSpriteFrames.
int ActionAt(const SpriteData& sprite, int position);

// First position whose frame belongs to action, or 0.
int FirstFrameOf(const SpriteData& sprite, int action);
// Last position of the run of action's frames that starts at its first frame, or 0.
int LastFrameOf(const SpriteData& sprite, int action);
// Number of frames in use: the position of the last frame before the first unused one.
int UsedFrames(const SpriteData& sprite);

// A tile name as frames keep it: padded with spaces to 20 characters and cut there.
FixedText<20> FrameTileName(std::string_view name);

// Finds the frame's tile: the first Tile entry whose name matches tileName sets tileNumber; when
// none matches and tileNumber still names a Tile entry, the frame follows it (the tile was
// renamed) and takes its name. Otherwise tileNumber becomes 0. Returns tileNumber.
int ResolveFrameTile(const Project& project, SpriteFrame& frame);
// The Tile entry a resolved frame shows, or null.
const ProjectFile* FrameTile(const Project& project, const SpriteFrame& frame);
// Resolves every frame of the used list.
void ResolveAllFrames(const Project& project, SpriteData& sprite);

// Where the frames of action start: its first frame, or for an action without frames the
// position after the frames of the actions numbered before it (actions follow in number order).
int ActionStart(const SpriteData& sprite, int action);
// How many frames a drop at position n adds to the list (0 when it replaces a frame of action).
int FramesAddedByDrop(const SpriteData& sprite, int action, int n);
// Drops a tile named tileName at position n while action is edited. Inside the action the frame
// takes the tile; after its last frame (or from ActionStart for an action without frames) the
// gap is filled with "???" placeholders and the frames of the following actions move later.
// Returns false when n lies before the action's start or outside the list, or when the frames
// would no longer fit in 600 (none is ever pushed out).
bool DropTile(SpriteData& sprite, int action, int n, std::string_view tileName);
// Inserts a "???" placeholder of action at position current (at ActionStart when the action has
// no frames); the frames from there on move one later. Returns the placeholder's position, or 0
// when current is not a frame of action or 600 frames are in use.
int InsertFrame(SpriteData& sprite, int action, int current);
// Removes the frame at current. The one frame of an action becomes a placeholder instead.
// Returns the position to show afterwards.
int RemoveFrame(SpriteData& sprite, int action, int current);
// Appends an action with one "???" frame; false when 100 actions or 600 frames are in use.
bool AddAction(SpriteData& sprite, std::string_view name);
// Removes action's frames and name; the following actions move down by one number.
void DeleteAction(SpriteData& sprite, int action);

// Position shown after pos while animating action: the next one, or the first frame of the
// action when the next belongs to another action.
int NextFrameInAction(const SpriteData& sprite, int action, int first, int pos);

}  // namespace qor::sprites
