// The toolbox (form ToolBoxForm, caption "Tools"): one tool window for the whole studio with the
// six drawing tools, the five colour swatches and, for tiles only, seven transforms. It holds the
// shared drawing state (tool, colour, tile clipboard) that the picture editors read.
#pragma once

#include <QDockWidget>
#include <QPointer>

#include <array>

#include "core/graphics/TilePixels.h"
#include "core/graphics/ToolState.h"

class QAbstractButton;
class QButtonGroup;
class QLabel;

namespace qor::studio {

class ChildWindow;
class MainWindow;

class ToolBox : public QDockWidget {
    Q_OBJECT
public:
    // The toolbox of main, made (hidden) on first use.
    static ToolBox* of(MainWindow& main);
    // The toolbox when it exists, else null.
    static ToolBox* existing(const MainWindow& main);

    graphics::ToolState& state() { return state_; }
    graphics::Tool currentTool() const { return state_.CurrentTool; }
    int16_t currentColor() const { return state_.CurrentColor; }

    // ToolSelect: as if tool button n (1 to 6) was pressed.
    void ToolSelect(int n);
    void selectColor(int16_t code);

    // The editor the toolbox acts on (null: none); KiminIcin refreshes the caption.
    void setTarget(ChildWindow* target);
    ChildWindow* target() const { return target_; }
    void KiminIcin();

    // Shows the toolbox (the first tile, screen or map editor does this).
    void showToolbox();
    // Hides it unless an entry of kind Tile, TiBitmap or Map is still open; clears the target.
    static void hideUnlessEditorsOpen(MainWindow& main);

    // Runs a transform on the target as its button does; a target that is not a tile editor
    // gets the message "These functions are only for the Tile Editor".
    void transform(graphics::TileTransform t);

    // Keyboard shortcuts of the tools (S M L P F E) and colours (0 to 4) on an editor widget;
    // withTransforms adds Shift+arrows, H, V and R for the tile transforms.
    void installShortcuts(QWidget* editor, bool withTransforms);

    QAbstractButton* toolButton(int n) const;
    QAbstractButton* swatchButton(int code) const;
    QAbstractButton* transformButton(graphics::TileTransform t) const;
    QString colorName() const;

signals:
    void toolChanged(graphics::Tool tool);
    void colorChanged(int16_t code);

private:
    explicit ToolBox(MainWindow& main);
    QWidget* makeTools();
    QWidget* makeSwatches();
    QWidget* makeTransforms();

    MainWindow& main_;
    graphics::ToolState state_;
    QPointer<ChildWindow> target_;
    QButtonGroup* tools_;
    std::array<QAbstractButton*, 5> swatches_{};
    std::array<QAbstractButton*, 7> transforms_{};
    QLabel* current_;
    QLabel* colorName_;
};

}  // namespace qor::studio
