// The map editor's document: the 960 x 256 picture, the sprite placements, the map's size and
// camera start, the undo history and the state Discard brings back. Every change is stored in
// the project entry at once; the map control and the placement grid only show what it holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Result.h"
#include "core/graphics/EntryBaseline.h"
#include "core/graphics/ScreenPicture.h"
#include "core/graphics/UndoHistory.h"
#include "core/project/Project.h"
#include "core/sprites/MapSprites.h"

namespace qor::sprites {

// The six cells of a placement grid row, as the user typed or chose them.
struct PlacementCells {
    std::string name;
    std::string sprite;  // the sprite entry's Name
    int x = 0;
    int y = 0;
    std::string action;  // the action's name
    bool visible = true;
};

class MapDocument {
public:
    static constexpr int HistorySlots = 20;
    static constexpr const char* TooManySprites = "A map holds at most 300 sprites";
    static constexpr const char* NotASprite = "This sprite is no longer in the project";

    // Reads the map entry (picture, size, camera, placements) without changing it.
    MapDocument(Project& project, int fileNumber);

    int FileNumber() const { return fileNumber_; }
    graphics::ScreenPicture& Picture() { return picture_; }
    const graphics::ScreenPicture& Picture() const { return picture_; }
    // The placements; the views run their animation on them.
    MapSprites& Placements() { return sprites_; }
    const MapSprites& Placements() const { return sprites_; }
    const MapInfo& Info() const { return info_; }

    // ---- Edits: each stores the map and records one undo step when something changed ----
    // The user changed the picture (a tool, a paste, a move).
    void PictureChanged();
    // The size buttons: width stays within 1 to 4 screens, height within 1 to 2.
    void ChangeSize(int dw, int dh);
    void SetCamera(int left, int top);
    // A sprite dropped at (x, y) showing action: named after the sprite entry's Name now and the
    // placement's number. Refused when the entry is no sprite of the project or 300 are placed.
    Status AddPlacement(int spriteEntry, int action, int x, int y);
    // A grid row applied to placement row: the sprite and action are found by name. Nothing
    // changes when no sprite has that name.
    void ApplyRow(int row, const PlacementCells& cells);
    void RemovePlacement(int row);

    bool Undo();
    bool Redo();
    bool CanUndo() const { return history_.CanUndo(); }
    bool CanRedo() const { return history_.CanRedo(); }

    // Other members changed (a sprite added, renamed or removed, actions edited, the description
    // rewritten by a sprite editor): the placements are found again by the names the entry's
    // description holds, which is what the map means. True when the placements were re-read.
    bool ProjectChanged();
    // Discard: brings back the map on disk, or the entry as it was when the document opened for
    // a map never saved; the history starts again.
    Status Discard();

private:
    struct Snapshot {
        std::string text;
        std::vector<int16_t> grid;
    };
    void Load();
    void ReadDescription();
    void Store();
    void Restore(const Snapshot& state);
    bool PlacementsStillFound() const;

    Project& project_;
    int fileNumber_;
    graphics::ScreenPicture picture_;
    MapSprites sprites_;
    MapInfo info_;
    std::string storedText_;  // the entry's description as this document last read or wrote it
    std::string stateText_;   // the description of the state last read or written
    graphics::UndoHistory<Snapshot, HistorySlots> history_;
    graphics::EntryBaseline baseline_;
};

}  // namespace qor::sprites
