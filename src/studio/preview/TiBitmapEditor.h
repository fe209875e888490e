// TiBitmapEditor (frmScreen, caption "Preview" until its bitmap loads): one TiBitmap of the
// project drawn with the toolbox on a Screen control, with a ten-step history and Get Tile.
#pragma once

#include <QTimer>

#include "core/graphics/TiBitmapDocument.h"
#include "core/project/Records.h"
#include "studio/workspace/ChildWindow.h"

class QCheckBox;
class QRadioButton;

namespace qor::studio {

class MainWindow;
class Screen;

class TiBitmapEditor : public ChildWindow {
    Q_OBJECT
public:
    // fileNumber 0: a preview that holds no bitmap (the screen design window's slave).
    TiBitmapEditor(MainWindow* main, int fileNumber);

    int fileNumber() const override { return fileNumber_; }
    void discardChanges() override;
    bool isFileEditor() const override { return fileNumber_ != 0; }
    bool handles(EditCommand) const override { return fileNumber_ != 0; }
    std::optional<CommandState> commandState(EditCommand c) const override;
    void Cut() override;
    void Copy() override;
    void Paste() override;
    void Undo() override;
    void Redo() override;
    void SelectAll() override;
    void activated() override;
    void deactivated() override;

    // TiBitmapYukle: loads the entry's bitmap now (the window does it once after it is shown).
    void TiBitmapYukle();
    // Ayarla: applies the model and view choice and fits the window to the control.
    void Ayarla();
    // Cuts a size x size tile from the first selection corner into a new tile editor.
    void GetTile(int size);

    Screen* screen() const { return screen1_; }
    QRadioButton* option89() const { return option1_; }
    QRadioButton* option92() const { return option2_; }
    QCheckBox* largeView() const { return largeView_; }
    // Ten pictures, the oldest dropped first.
    using History = graphics::TiBitmapDocument::History;
    const History& history() const { return document_.history(); }
    bool loaded() const { return loaded_; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void onChange();
    void onModelChosen();
    void showHistoryEntry(const TiBitmapData* entry);
    void updateUndoRedo();
    void updateSelectionCommands(bool selecting);

    int fileNumber_;
    Screen* screen1_;
    QRadioButton* option1_;
    QRadioButton* option2_;
    QCheckBox* largeView_;
    QTimer loadTimer_;
    graphics::TiBitmapDocument document_;
    bool loaded_ = false;
    bool loading_ = false;
};

// Registers the TiBitmap opener and the window's commands (File > New > TiBitmap, Tools > Get
// Tile, Tools > Import bitmap); called from RegisterEditors.
void RegisterScreenEditor(MainWindow& main);
// New TiBitmap: a 160 x 100 entry in a free pool slot, opened in a TI-bitmap window.
TiBitmapEditor* NewTiBitmap(MainWindow& main);

}  // namespace qor::studio
