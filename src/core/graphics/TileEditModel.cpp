// The tile editor's model: edits, undo history, and the entry kept current after every change.
#include "core/graphics/TileEditModel.h"

namespace qor::graphics {

TileEditModel::TileEditModel(Project& project, int fileNumber)
    : project_(project), fileNumber_(fileNumber) {
    tile_.size = StartSize(project.Settings);
}

int16_t TileEditModel::StartSize(const ProjectSettings& settings) {
    // A DefaultTileSize of 0 counts as unset, so the last size used is taken instead.
    return settings.DefaultTileSize != 0 ? settings.DefaultTileSize : settings.LastTileSize;
}

TileData TileEditModel::ForEntry() const {
    TileData t = tile_;
    // With file number 0 there is no entry to take a name from, so the tile keeps its own name.
    if (fileNumber_ != 0) t.name = project_.File(fileNumber_).Name;
    return t;
}

void TileEditModel::StoreInEntry(bool modified) {
    // A window without an entry keeps its edits only in tile_.
    if (fileNumber_ == 0) return;
    ProjectFile& entry = project_.File(fileNumber_);
    entry.Tile = ForEntry();
    if (modified) entry.Modified = true;
}

void TileEditModel::StartNew() {
    tile_ = TileData{};
    tile_.size = StartSize(project_.Settings);
    // Stored without setting Modified, so a fresh empty tile is not counted as a change.
    StoreInEntry(false);
    history_.Reset();
    history_.Keep(tile_);
    // The baseline is taken after the entry got the empty tile, so Discard returns to that empty
    // tile.
    if (fileNumber_ != 0) baseline_ = EntryBaseline(project_, fileNumber_);
}

void TileEditModel::Load(const TileData& tile) {
    tile_ = tile;
    history_.Reset();
    // The opened state is the first undo state, so the first recorded change can be undone.
    history_.Keep(tile_);
    if (fileNumber_ != 0) baseline_ = EntryBaseline(project_, fileNumber_);
}

Status TileEditModel::Discard() {
    if (fileNumber_ == 0) return {};
    const Status restored = baseline_.Restore(project_);
    const ProjectFile& entry = project_.File(fileNumber_);
    // Reloads only when the restored entry is still a used tile entry. Load also restarts the
    // history from it.
    if (!entry.IsFree() && entry.Kind == FileKind::Tile) Load(entry.Tile);
    return restored;
}

void TileEditModel::PutTile(const TileData& tile) {
    tile_ = tile;
    StoreInEntry(true);
}

void TileEditModel::MakeEnr() { history_.Record(tile_); }

bool TileEditModel::Paint(int x, int y, MouseButton button, const ToolState& tools) {
    const bool erase = button == MouseButton::Right || tools.CurrentTool == Tool::Eraser;
    const int16_t color = erase ? int16_t(ColorEmpty) : tools.CurrentColor;
    // An lastX_ of 0 means no previous point, since columns start at 1. The first point of a
    // stroke sets one pixel, and later points draw a line from the previous one.
    const bool from = lastX_ != 0;
    const bool changed =
        from ? PencilLine(tile_, lastX_, lastY_, x, y, color) : SetPixel(tile_, x, y, color);
    lastX_ = x;
    lastY_ = y;
    return changed;
}

bool TileEditModel::MouseDown(int x, int y, MouseButton button, const ToolState& tools) {
    if (!InGrid(x, y) || button == MouseButton::None) return false;
    // The tile before the gesture goes into the current slot, so the Record in MouseUp lands after
    // it and Undo returns here.
    history_.Keep(tile_);
    inGesture_ = true;
    gestureChanged_ = false;
    bool changed = false;
    // Line, Selection and Move change nothing on tiles, yet the gesture stays open until MouseUp.
    if (tools.CurrentTool == Tool::Pencil || tools.CurrentTool == Tool::Eraser) {
        lastX_ = 0;
        changed = Paint(x, y, button, tools);
    } else if (tools.CurrentTool == Tool::Fill) {
        changed = FillTile(tile_, x, y, tools.CurrentColor);
    }
    if (changed) {
        gestureChanged_ = true;
        StoreInEntry(true);
    }
    return changed;
}

bool TileEditModel::MouseMove(int x, int y, MouseButton button, const ToolState& tools) {
    const bool drawing = tools.CurrentTool == Tool::Pencil || tools.CurrentTool == Tool::Eraser;
    if (!inGesture_ || !drawing || button == MouseButton::None) return false;
    // The mouse is still on the last painted pixel, so there is nothing new to draw.
    if (x == lastX_ && y == lastY_) return false;
    // Outside the grid nothing is painted, and the stroke restarts where the mouse comes back in.
    if (!InGrid(x, y)) {
        lastX_ = 0;
        return false;
    }
    const bool changed = Paint(x, y, button, tools);
    if (changed) {
        gestureChanged_ = true;
        StoreInEntry(true);
    }
    return changed;
}

void TileEditModel::MouseUp() {
    // One undo step per gesture, however many pixels a drag painted. A gesture that changed
    // nothing records nothing.
    if (inGesture_ && gestureChanged_) MakeEnr();
    inGesture_ = false;
    gestureChanged_ = false;
    lastX_ = 0;
}

void TileEditModel::SetSize(int16_t size) {
    // Any other value, 0 included, is ignored and the settings are left unchanged.
    if (size != 8 && size != 16 && size != 32) return;
    tile_.size = size;
    project_.Settings.LastTileSize = size;
    // The size is part of the file, so the entry has changed.
    StoreInEntry(true);
}

void TileEditModel::Clear() {
    // Keep before the change and Record after it make Clear a single undoable step.
    history_.Keep(tile_);
    tile_.pixels.fill(0);
    StoreInEntry(true);
    MakeEnr();
}

void TileEditModel::Paste(const TileData& clipboard) {
    // Size 0 is the empty clipboard that ToolState::EmptyTile makes, so nothing is pasted.
    if (clipboard.size == 0) return;
    Replace(clipboard);
}

void TileEditModel::Apply(TileTransform transform) { Replace(Transformed(tile_, transform)); }

void TileEditModel::Replace(const TileData& tile) {
    // When the current slot is empty, as on a model never loaded or started, the tile before the
    // change is kept there so Undo can return to it.
    if (!history_.Current()) history_.Keep(tile_);
    PutTile(tile);
    MakeEnr();
}

bool TileEditModel::Undo() {
    const TileData* state = history_.Undo();
    if (!state) return false;
    // PutTile marks the entry modified but records no step, so the redo states stay available.
    PutTile(*state);
    return true;
}

bool TileEditModel::Redo() {
    const TileData* state = history_.Redo();
    if (!state) return false;
    PutTile(*state);
    return true;
}

}  // namespace qor::graphics
