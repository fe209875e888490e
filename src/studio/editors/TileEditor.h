// The tile editor window (form frmTile, caption the entry's Name): pencil and fill on one Tile
// entry, size buttons, grid option, double-click to clear, undo and redo, copy and paste of whole
// tiles.
#pragma once

#include "core/graphics/TileEditModel.h"
#include "studio/workspace/ChildWindow.h"

class QCheckBox;
class QToolButton;

namespace qor::studio {

class TileControl;
class ToolBox;

class TileEditor : public ChildWindow {
    Q_OBJECT
public:
    explicit TileEditor(MainWindow* main);

    int fileNumber() const override { return model_.FileNumber(); }
    bool isFileEditor() const override { return true; }
    // Gives the window its entry and shows the entry's tile (opening from the explorer).
    void openEntry(int fileNumber);
    // Gives a new window its entry; the tile is new and empty.
    void startNewEntry(int fileNumber);

    // PutTile: shows tile and stores it in the entry (marking it modified).
    void PutTile(const TileData& tile);
    // MakeEnr: records the tile as an undo step and refreshes the tile lists.
    void MakeEnr();
    // A whole new tile from elsewhere (shade, picture import): shown, stored and recorded.
    void replaceTile(const TileData& tile);
    const TileData& tile() const { return model_.Tile(); }
    graphics::TileEditModel& model() { return model_; }

    bool handles(EditCommand c) const override;
    std::optional<CommandState> commandState(EditCommand c) const override;
    void Undo() override;
    void Redo() override;
    void Copy() override;
    void Paste() override;
    void ClearMyTile();
    // Duplicate: a new tile editor and entry holding a copy of this tile; returns the new window.
    TileEditor* TileDupl();
    void applyTransform(graphics::TileTransform t);
    void setTileSize(int size);
    // PNG exchange: a square picture of 8, 16 or 32 pixels becomes the tile (one undo step);
    // a refused picture shows why. Export writes the size square, transparent pixels transparent.
    bool importPicture(const QString& path);
    bool exportPicture(const QString& path);

    void activated() override;
    void deactivated() override;

    TileControl* control() const { return control_; }
    QToolButton* sizeButton(int size) const;
    QCheckBox* gridCheck() const { return grid_; }
    QToolButton* clearImage() const { return clear_; }
    QToolButton* importButton() const { return import_; }
    QToolButton* exportButton() const { return export_; }

protected:
    void closeEvent(QCloseEvent* e) override;

public:
    void discardChanges() override;

private:
    void buildStrip();
    void showModelTile();
    void updateUndoRedo();
    void afterChange(bool changed);
    ToolBox& toolbox();

    graphics::TileEditModel model_;
    TileControl* control_;
    QCheckBox* grid_;
    QToolButton* clear_;
    QToolButton* import_;
    QToolButton* export_;
    QToolButton* sizes_[3];
};

// OpenNewTileWindow: a new tile editor with a caption no file uses, shown; no entry yet.
TileEditor* OpenNewTileWindow(MainWindow& main);
// File > New > Tile: the window and its entry.
TileEditor* NewTile(MainWindow& main);
// Tile > Shade on the active tile editor.
void ShadeActiveTile(MainWindow& main);
// Registers the tile editor, the toolbox and their commands with the main window.
void RegisterTileEditor(MainWindow& main);

}  // namespace qor::studio
