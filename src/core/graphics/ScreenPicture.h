// A calculator picture being edited: the pixel grid, the drawing tools, the selection with its
// move and paste, and the preview layer. The screen control (240 x 128) and the map control
// (960 x 256) both drive one of these; the widgets only paint what it holds.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/project/Records.h"

namespace qor::graphics {

// Toolbox tool numbers as the pictures understand them.
enum PictureTool : int {
    ToolNone = 0,
    ToolSelect = 1,
    ToolMove = 2,
    ToolLine = 3,
    ToolPencil = 4,
    ToolFill = 5,
    ToolEraser = 6,
};

enum class Button { None, Left, Right };

struct PixelPoint {
    int x = 0;
    int y = 0;
    bool operator==(const PixelPoint&) const = default;
};

// The rectangle copied by Cut/Copy and placed by Paste; shared by every picture of the studio.
struct SelectionClipboard {
    int width = 0;
    int height = 0;
    std::vector<int16_t> pixels;  // column after column: i * height + j

    bool HasArea() const { return width > 0 && height > 0; }
    int16_t At(int i, int j) const { return pixels[static_cast<size_t>(i * height + j)]; }
};

// The points of a line from (x1, y1) to (x2, y2), both ends included: one point per step along
// the longer axis, the error term starting at half that axis's length.
std::vector<PixelPoint> LinePoints(int x1, int y1, int x2, int y2);

// What a call did, so the control knows whether to raise its Change event.
struct PictureEffect {
    bool changed = false;         // the picture changed: raise Change
    bool switchToSelect = false;  // the toolbox should switch to the selection tool
};

class ScreenPicture {
public:
    static constexpr int16_t kNoPreview = -1;

    // The grid holds gridWidth x gridHeight pixels whatever area is visible.
    explicit ScreenPicture(int gridWidth = ScreenWidth, int gridHeight = ScreenHeight);

    int GridWidth() const { return gridWidth_; }
    int GridHeight() const { return gridHeight_; }
    // The visible (editable) area, from the calculator model; pixels beyond it are kept.
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetSize(int width, int height);

    // Pixels counted from 1; element (x - 1) * gridHeight + (y - 1). Outside the grid: 0 / ignored.
    int16_t At(int x, int y) const;
    void Set(int x, int y, int16_t code);
    bool Visible(int x, int y) const { return x >= 1 && y >= 1 && x <= width_ && y <= height_; }
    const std::vector<int16_t>& Pixels() const { return pixels_; }
    std::vector<int16_t>& MutablePixels() { return pixels_; }

    // Clear: every pixel of the grid := 0 (pending paste or move dropped, previews cleared).
    void Clear();
    // Copies width x height pixels of `bitmap` with its top-left pixel at (column, row).
    void PutBitmap(const TiBitmapData& bitmap, int row, int column);
    // The whole grid (240 x 128 only) with the visible size as width and height.
    void ToBitmap(TiBitmapData& out) const;

    // ---- Previews: drawn over the picture until the next redraw ----
    int16_t PreviewAt(int x, int y) const;
    bool HasPreview() const { return previewCount_ > 0; }
    void ClearPreview();
    void PreviewPixel(int x, int y, int16_t code);
    // Text in font 0, 1 or 2 from (column, row): ink in `color`, the rest of each cell white.
    // Returns the advance in pixels; another font number draws nothing and returns 0.
    int DrawString(std::string_view text, int row, int column, int16_t color, int font);
    // A tile's size x size pixels with the top-left at (column, row), cut at the visible area's
    // edges; transparent pixels are not previewed.
    void PutFantomTile(const TileData& tile, int row, int column);
    // Sets the line corners and previews the line in `color`.
    void FantomLineCiz(int x1, int y1, int x2, int y2, int16_t color);

    // ---- Mouse, in picture pixels (from 1), with the toolbox tool and colour ----
    PictureEffect MouseDown(Button button, int x, int y, int tool, int16_t color);
    PictureEffect MouseMove(Button held, int x, int y, int tool, int16_t color);
    PictureEffect MouseUp(Button button, int x, int y, int tool, int16_t color);

    // ---- Selection ----
    bool Selecting() const { return selecting_; }
    bool Pasting() const { return pasting_; }
    bool Moving() const { return moving_; }
    PixelPoint Corner1() const { return {x1_, y1_}; }
    PixelPoint Corner2() const { return {x2_, y2_}; }
    // SelecBaslat: second corner := first, phase 0, selection on.
    void StartSelection();
    // SelecDurdur: finishes a pending paste or move and ends the selection.
    PictureEffect StopSelection();
    // Finishes a pending paste or move; the selection stays.
    PictureEffect FinishPending();
    // Finishes what is pending and selects the whole visible area.
    PictureEffect SelectAll();
    // Copies the selection into the clipboard; cut sets the copied pixels to 0.
    PictureEffect Copy(SelectionClipboard& clipboard, bool cut);
    // PastingYap: finishes what is pending, selects (1,1) with the clipboard's size, pasting mode.
    // emptyKeepsPicture: the clipboard's transparent pixels leave the picture under them as it is
    // (a tile dropped on a map); otherwise they are pasted as they are.
    PictureEffect StartPaste(const SelectionClipboard& clipboard, bool emptyKeepsPicture = false);
    // The size x size tile whose top-left pixel is the first corner (which becomes the selection).
    TileData GetTile(int size);

    // Marching ants: advances the phase (0, 1, 2) and returns every third point of the edges.
    int Phase() const { return phase_; }
    void AdvancePhase() { phase_ = (phase_ + 1) % 3; }
    std::vector<PixelPoint> AntPoints() const;
    // What a pending paste or move shows at the first corner (kNoPreview where nothing).
    int16_t FloatingAt(int x, int y) const;
    bool HasFloating() const { return pasting_ || moving_; }

    // Flood fill of the visible area from (x, y) in `color`, 4-connected, in the order left,
    // up, right, down, with an explicit stack. Returns true when a pixel changed.
    bool Fill(int x, int y, int16_t color);

private:
    void SetVisible(int x, int y, int16_t code);
    void Erase(int x, int y);
    void PencilTo(int x, int y, int16_t code);
    void StoreLine(int16_t color);
    PixelPoint Clamp(int x, int y) const;
    void NormaliseCorners();
    bool InsideSelection(int x, int y) const;
    PictureEffect Effect();

    int gridWidth_;
    int gridHeight_;
    int width_;
    int height_;
    std::vector<int16_t> pixels_;
    std::vector<int16_t> preview_;
    int previewCount_ = 0;
    bool dirty_ = false;  // a pixel changed since the last Effect()

    bool selecting_ = false;
    bool pasting_ = false;
    bool moving_ = false;
    int x1_ = 1, y1_ = 1, x2_ = 1, y2_ = 1;
    int phase_ = 0;
    // Move: where the drag started and the area taken.
    PixelPoint dragMouse_;
    PixelPoint dragCorner1_, dragCorner2_;
    bool dragging_ = false;
    PixelPoint sourceTopLeft_;
    int sourceWidth_ = 0, sourceHeight_ = 0;
    std::vector<int16_t> floating_;   // pasted or moved pixels, column after column
    bool emptyKeepsPicture_ = false;  // of the pending paste
    int floatingWidth_ = 0, floatingHeight_ = 0;
    // Selection drag and pencil trace.
    bool selectDrag_ = false;
    bool movedSinceDown_ = false;
    PixelPoint downAt_;
    PixelPoint lastPencil_{-1, -1};
    bool lineDrag_ = false;
};

}  // namespace qor::graphics
