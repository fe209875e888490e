// The map editor window (form frmMap): a MapControl painted with the toolbox and with tiles
// dragged from a strip, sprites dropped from a second strip, the placement grid, the map size
// and the camera start. Every change is stored in the entry at once.
#pragma once

#include <QTimer>

#include <array>
#include <string>
#include <vector>

#include <memory>

#include "core/sprites/MapDocument.h"
#include "studio/workspace/ChildWindow.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTableWidget;

namespace qor::studio {

class MainWindow;
class MapControl;
class ThumbnailSlot;

class MapEditor : public ChildWindow {
    Q_OBJECT
public:
    static constexpr int StripSlots = 5;

    // The editor of map entry fileNumber: its document reads the entry.
    MapEditor(MainWindow* main, int fileNumber);
    ~MapEditor() override;

    int fileNumber() const override { return document_->FileNumber(); }
    bool isFileEditor() const override { return true; }
    sprites::MapDocument& document() { return *document_; }
    void discardChanges() override;

    bool handles(EditCommand c) const override;
    std::optional<CommandState> commandState(EditCommand c) const override;
    void Cut() override;
    void Copy() override;
    void Paste() override;
    void Undo() override;
    void Redo() override;
    void SelectAll() override;
    void activated() override;
    void deactivated() override;
    void refreshTileList() override;
    void refreshSpriteList() override;

    // The drops of the two strips, at map pixels.
    void dropTile(const QString& name, int x, int y);
    void dropSprite(const QString& name, int x, int y);
    void removeSprite();
    // Map size buttons: dw, dh of -1 or +1.
    void changeSize(int dw, int dh);
    void setCamera(int left, int top);
    // Applies grid row (from 1) to its placement.
    void applyRow(int row);

    // For tests: what the user sees.
    MapControl* control() const { return control_; }
    QTableWidget* grid() const { return grid_; }
    ThumbnailSlot* tileSlot(int k) const { return tileSlots_[static_cast<std::size_t>(k)]; }
    ThumbnailSlot* spriteSlot(int k) const { return spriteSlots_[static_cast<std::size_t>(k)]; }
    QComboBox* actionCombo(int k) const { return actCombos_[static_cast<std::size_t>(k)]; }
    QLabel* widthLabel() const { return lblWidth_; }
    QLabel* heightLabel() const { return lblHeight_; }
    QPushButton* button(const QString& objectName) const;
    QLineEdit* leftBox() const { return txtLeft_; }
    QLineEdit* topBox() const { return txtTop_; }
    const sprites::MapInfo& info() const { return document_->Info(); }
    // Names of the sprite entries, as the grid's sprite editor offers them.
    QStringList spriteNames() const;
    // Action names of sprite entry n.
    QStringList actionNames(int n) const;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    QWidget* makeTabs();
    QWidget* makeTileStrip();
    QWidget* makeSpriteStrip();
    QWidget* makeSizeTab();
    QWidget* makeGrid();
    void ShowGenTiles();
    void ShowGenSprites();
    void RefreshFlex();
    void showSizes();
    void spriteAnimStep();
    void scrollStrip(int& start, FileKind kind, bool lastEmpty, int direction);
    // Shows the document again after it changed as a whole (undo, discard, a new description).
    void showDocument();
    bool spriteStripStale() const;
    void updateEditCommands();
    void onChange();

    struct SpriteSlotState {
        int sprite = 0;
        int first = 1;
        int current = 1;
        int countdown = 0;
    };
    std::unique_ptr<sprites::MapDocument> document_;
    int tileStripStart_ = 1;
    int spriteStripStart_ = 1;
    std::array<SpriteSlotState, StripSlots> slotState_{};
    std::array<ThumbnailSlot*, StripSlots> tileSlots_{};
    std::array<ThumbnailSlot*, StripSlots> spriteSlots_{};
    std::array<QComboBox*, StripSlots> actCombos_{};
    MapControl* control_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QTableWidget* grid_ = nullptr;
    QLabel* lblWidth_ = nullptr;
    QLabel* lblHeight_ = nullptr;
    QLabel* coordinates_ = nullptr;
    QLineEdit* txtLeft_ = nullptr;
    QLineEdit* txtTop_ = nullptr;
    QCheckBox* animated_ = nullptr;
    QTimer spriteAnimTimer_;
    bool filling_ = false;
    bool closed_ = false;
};

// File > New > Map: a new map entry (8 pool blocks) in a new editor. Null when none is made.
MapEditor* NewMap(MainWindow& main);
void RegisterMapEditor(MainWindow& main);

}  // namespace qor::studio
