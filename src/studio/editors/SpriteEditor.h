// The sprite editor window (form frmSprite): project tiles dragged onto an action strip, frames
// timed and previewed, actions added, renamed and deleted. The rules live in SpriteEditorModel.
#pragma once

#include <QTimer>

#include <array>
#include <memory>

#include "core/sprites/SpriteEditing.h"
#include "studio/workspace/ChildWindow.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;

namespace qor::studio {

class MainWindow;
class OnionTile;
class ThumbnailSlot;

class SpriteEditor : public ChildWindow {
    Q_OBJECT
public:
    explicit SpriteEditor(MainWindow* main);
    ~SpriteEditor() override;

    // LoadSprite, the first action selected and its tiles shown.
    void openEntry(int fileNumber);
    int fileNumber() const override { return model_ ? model_->FileNumber() : 0; }
    bool isFileEditor() const override { return true; }
    sprites::SpriteEditorModel& model() { return *model_; }

    bool handles(EditCommand c) const override {
        return c == EditCommand::Undo || c == EditCommand::Redo;
    }
    std::optional<CommandState> commandState(EditCommand c) const override;
    void Undo() override;
    void Redo() override;
    void activated() override;
    void deactivated() override;
    void refreshTileList() override;
    void discardChanges() override;

    void ShowGeneralTiles();
    void ShowActionTiles();
    // What a drop of a project tile on action slot k does.
    void dropTile(int slot, const QString& tileName);
    void togglePlay();
    void editTile();

    // For tests: the widgets as the user sees them.
    ThumbnailSlot* projectSlot(int k) const { return projectSlots_[static_cast<std::size_t>(k)]; }
    ThumbnailSlot* actionSlot(int k) const { return actionSlots_[static_cast<std::size_t>(k)]; }
    QPushButton* button(const QString& objectName) const;
    QToolButton* playButton() const { return play_; }
    QComboBox* actionCombo() const { return actionCombo_; }
    QLabel* frameLabel() const { return frameLabel_; }
    QSlider* durationSlider() const { return duration_; }
    QTimer& timer() { return timer_; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QWidget* makeProjectStrip();
    QWidget* makeActionStrip();
    QWidget* makePreview();
    QWidget* makeButtons();
    QWidget* makeAnimationBar();
    void fillActionCombo();
    void Goster();
    void afterEdit();
    void updateUndoRedo();
    void setPlaying(bool on);
    void tick();
    void clickProjectTile(int k);
    void addNewTile();
    void scrollProjectStrip(int direction);
    void runActionCommand(bool (sprites::SpriteEditorModel::*command)(UserInterface&));

    std::unique_ptr<sprites::SpriteEditorModel> model_;
    int tileStripStart_ = 1;
    std::array<ThumbnailSlot*, 8> projectSlots_{};
    std::array<ThumbnailSlot*, 8> actionSlots_{};
    OnionTile* preview_ = nullptr;
    QComboBox* actionCombo_ = nullptr;
    QLabel* frameLabel_ = nullptr;
    QLabel* actionLabel_ = nullptr;
    QSlider* duration_ = nullptr;
    QLabel* durationValue_ = nullptr;
    QSlider* delay_ = nullptr;
    QToolButton* play_ = nullptr;
    QCheckBox* grid1_ = nullptr;
    QCheckBox* grid2_ = nullptr;
    QCheckBox* grid3_ = nullptr;
    QCheckBox* onion_ = nullptr;
    QTimer timer_;
    bool filling_ = false;
};

// File > New > Sprite: a new sprite entry in a new editor. Null when the file table is full.
SpriteEditor* NewSprite(MainWindow& main);
void RegisterSpriteEditor(MainWindow& main);

}  // namespace qor::studio
