// Screen (QOR.Screen): the drawing surface of one calculator picture in the four greys. The
// TI-bitmap window, the import window and the screen design window show one; the map control
// reuses it on a 960 x 256 picture. All editing rules live in graphics::ScreenPicture.
#pragma once

#include <QColor>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

#include "core/graphics/ScreenPicture.h"

namespace qor::studio {

class Screen : public QWidget {
    Q_OBJECT
public:
    // gridWidth x gridHeight pixels are kept; the visible area follows CalcSize or setPictureSize.
    explicit Screen(QWidget* parent = nullptr, int gridWidth = ScreenWidth,
                    int gridHeight = ScreenHeight);
    // A view of a picture a document owns (the map's): it must outlive the control.
    Screen(QWidget* parent, graphics::ScreenPicture& picture);

    // ---- Properties ----
    QColor colorA() const { return colorA_; }  // colour code 2
    QColor colorB() const { return colorB_; }  // colour code 3
    void setColorA(const QColor& c);
    void setColorB(const QColor& c);
    // 0: one display pixel per calculator pixel; 1: 2 x 2. Larger values zoom further.
    int viewSize() const { return viewSize_; }
    void setViewSize(int v);
    int scale() const { return viewSize_ + 1; }
    // 0: TI-89 (160 x 100); 1: TI-92 Plus / V200 (240 x 128).
    int calcSize() const { return calcSize_; }
    void setCalcSize(int c);
    // Any visible size inside the grid (the map uses its whole 960 x 256 grid).
    void setPictureSize(int width, int height);
    bool allowUserDraw() const { return allowUserDraw_; }
    void setAllowUserDraw(bool on) { allowUserDraw_ = on; }
    // SelectVar: a selection is shown and its timer runs.
    bool selectVar() const { return picture_.Selecting(); }

    // Where the tool and colour come from (the toolbox's state); by default setTool/setColor.
    void setToolSource(std::function<int()> tool, std::function<int16_t()> color);
    void setTool(int tool) { tool_ = tool; }
    void setColor(int16_t color) { color_ = color; }
    int currentTool() const { return toolSource_ ? toolSource_() : tool_; }
    int16_t currentColor() const { return colorSource_ ? colorSource_() : color_; }
    // The clipboard shared by every screen and map of the studio.
    static graphics::SelectionClipboard& selectionClipboard();

    graphics::ScreenPicture& picture() { return picture_; }
    const graphics::ScreenPicture& picture() const { return picture_; }
    // BitmapScratch: the whole picture as it was when Change was last raised.
    const TiBitmapData& bitmapScratch() const { return scratch_; }

    // ---- Methods (row and column from 1) ----
    void Clear();
    void ReDraw();
    // Shows what was drawn straight into picture()'s preview layer.
    void previewChanged();
    void PutBitmap(const TiBitmapData& bitmap, int row, int column);
    void PutFantomTile(const TileData& tile, int row, int column);
    void FantomLineCiz(int x1, int y1, int x2, int y2);
    int DrawString(const QByteArray& text, int row, int column, int16_t color, int font);
    void SelectAll();
    void SelecBaslat();
    void SelecDurdur();
    void Copy(bool cut);
    // emptyKeepsPicture: see ScreenPicture::StartPaste.
    void PastingYap(bool emptyKeepsPicture = false);
    TileData GetTile(int size);

    // Display colour of a code as the previews show it (0 and 1 white).
    QRgb codeColor(int code) const;
    // The status-bar text of a pixel position: " 12; 34".
    static QString coordinateText(int x, int y);
    bool antsRunning() const { return ants_.isActive(); }

signals:
    // The user changed the picture; bitmapScratch() holds it.
    void Change();
    void selectionChanged(bool active);
    void mouseAt(int x, int y);
    // The move tool's right button asks the toolbox for the selection tool.
    void toolSwitchRequested(int tool);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void setUp();
    void applySize();
    void renderAll();
    void renderArea(int left, int top, int right, int bottom);
    QPoint pixelAt(const QPoint& display) const;
    QRect displayRect(int left, int top, int right, int bottom) const;
    QRect selectionDisplayRect() const;
    void afterEdit(const graphics::PictureEffect& effect, bool raiseNow);
    void raiseChange();
    void syncSelection();
    void tick();

    std::unique_ptr<graphics::ScreenPicture> ownPicture_;  // null when a document owns it
    graphics::ScreenPicture& picture_;
    TiBitmapData scratch_;
    QImage image_;  // the picture and its previews at one display point per pixel
    QColor colorA_{0xE0, 0xE0, 0xE0};
    QColor colorB_{0x80, 0x80, 0x80};
    int viewSize_ = 0;
    int calcSize_ = 0;
    bool allowUserDraw_ = true;
    int tool_ = graphics::ToolPencil;
    int16_t color_ = ColorBlack;
    std::function<int()> toolSource_;
    std::function<int16_t()> colorSource_;
    QTimer ants_;
    QRect lastAntsRect_;
    bool wasSelecting_ = false;
    bool pressed_ = false;
    bool changedDuringPress_ = false;
    graphics::Button heldButton_ = graphics::Button::None;
};

}  // namespace qor::studio
