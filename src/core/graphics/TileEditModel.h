// The tile editor's model: the working tile, its undo history, and the mouse, size, clear, paste
// and transform operations. Every change is stored at once in the project entry, so the compiler,
// the sprite lists and the explorer always see the tile as drawn.
#pragma once

#include "core/Result.h"
#include "core/graphics/EntryBaseline.h"
#include "core/graphics/TilePixels.h"
#include "core/graphics/ToolState.h"
#include "core/graphics/UndoHistory.h"
#include "core/project/Project.h"

namespace qor::graphics {

enum class MouseButton { None, Left, Right };

class TileEditModel {
public:
    static constexpr int HistorySlots = 20;

    // fileNumber 0: a window without an entry (the file table was full); edits stay in the window.
    TileEditModel(Project& project, int fileNumber = 0);

    const TileData& Tile() const { return tile_; }
    int FileNumber() const { return fileNumber_; }
    void SetFileNumber(int fileNumber) { fileNumber_ = fileNumber; }

    // The size a new window starts with: DefaultTileSize when set, else LastTileSize.
    static int16_t StartSize(const ProjectSettings& settings);
    // A new, empty tile of the start size; the entry (if any) gets it too.
    void StartNew();
    // The tile of an entry being opened: shown as it is, without marking the entry modified.
    // The history restarts with this tile as its first state.
    void Load(const TileData& tile);
    // PutTile: shows tile (its size included) and stores it in the entry, marking it modified.
    void PutTile(const TileData& tile);
    // MakeEnr: records the tile as a new undo step.
    void MakeEnr();

    // Mouse on the grid, at column x and row y (1-based; outside 1..32 changes nothing). The
    // pencil paints the current colour (the right button: transparent), the eraser transparent,
    // the fill fills with the current colour; the other tools do nothing on tiles.
    // Returns true when the tile changed, so the view repaints.
    bool MouseDown(int x, int y, MouseButton button, const ToolState& tools);
    bool MouseMove(int x, int y, MouseButton button, const ToolState& tools);
    // Ends a gesture: records one undo step when the gesture changed the tile.
    void MouseUp();

    // Size buttons: 8, 16 or 32; the pixels stay and no undo step is recorded.
    void SetSize(int16_t size);
    // ClearMyTile: every pixel transparent, recorded as a step.
    void Clear();
    // Paste: the clipboard tile (size and pixels) becomes the tile, recorded as a step.
    void Paste(const TileData& clipboard);
    // A toolbox transform, recorded as a step.
    void Apply(TileTransform transform);
    // A whole new tile from elsewhere (shade filter, picture import), recorded as a step.
    void Replace(const TileData& tile);

    bool Undo();
    bool Redo();
    bool CanUndo() const { return history_.CanUndo(); }
    bool CanRedo() const { return history_.CanRedo(); }
    int HistoryPosition() const { return history_.Position(); }

    // The tile as it goes into the entry: its name is the entry's Name.
    TileData ForEntry() const;
    // Puts the tile into the entry; modified: also sets the entry's Modified flag.
    void StoreInEntry(bool modified);
    // Discard: the tile on disk comes back, or the tile the window opened with when it was never
    // saved; the history starts again.
    Status Discard();

private:
    bool Paint(int x, int y, MouseButton button, const ToolState& tools);

    Project& project_;
    int fileNumber_;
    TileData tile_;
    UndoHistory<TileData, HistorySlots> history_;
    EntryBaseline baseline_;     // the entry when the window opened
    int lastX_ = 0, lastY_ = 0;  // the last pixel painted by the pencil
    bool inGesture_ = false;
    bool gestureChanged_ = false;
};

}  // namespace qor::graphics
