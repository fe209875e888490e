// The editing rules of a calculator picture; see ScreenPicture.h.
#include "core/graphics/ScreenPicture.h"

#include <algorithm>
#include <cstdlib>

#include "core/graphics/CalculatorFonts.h"

namespace qor::graphics {

// Walks the longer axis one pixel per step and moves the shorter axis by one each time the error
// passes that axis's length. For example, (1,1) to (5,3): adx 4, ady 2, error starts at 2 and
// reaches 6 on steps 1 and 3, giving (1,1) (2,1) (3,2) (4,2) (5,3). A zero-length line gives its
// one point.
std::vector<PixelPoint> LinePoints(int x1, int y1, int x2, int y2) {
    const int dx = x2 - x1;
    const int dy = y2 - y1;
    const int adx = std::abs(dx);
    const int ady = std::abs(dy);
    const int sx = dx < 0 ? -1 : 1;
    const int sy = dy < 0 ? -1 : 1;
    std::vector<PixelPoint> points;
    if (adx >= ady) {
        int error = adx / 2;
        int offset = 0;
        points.reserve(static_cast<size_t>(adx) + 1);
        for (int i = 0; i <= adx; ++i) {
            points.push_back({x1 + i * sx, y1 + offset});
            error += ady;
            if (error > adx) {
                error -= adx;
                offset += sy;
            }
        }
    } else {
        int error = ady / 2;
        int offset = 0;
        points.reserve(static_cast<size_t>(ady) + 1);
        for (int i = 0; i <= ady; ++i) {
            points.push_back({x1 + offset, y1 + i * sy});
            error += adx;
            if (error > ady) {
                error -= ady;
                offset += sx;
            }
        }
    }
    return points;
}

// Both layers cover the whole grid, and the visible area starts as the whole grid until SetSize
// narrows it.
ScreenPicture::ScreenPicture(int gridWidth, int gridHeight)
    : gridWidth_(gridWidth),
      gridHeight_(gridHeight),
      width_(gridWidth),
      height_(gridHeight),
      pixels_(static_cast<size_t>(gridWidth * gridHeight), 0),
      preview_(static_cast<size_t>(gridWidth * gridHeight), kNoPreview) {}

// The visible area is kept between 1 and the grid size, so Clamp and Visible never describe an
// area larger than the stored pixels.
void ScreenPicture::SetSize(int width, int height) {
    width_ = std::clamp(width, 1, gridWidth_);
    height_ = std::clamp(height, 1, gridHeight_);
}

// Pixels are stored column after column. With a grid height of 128, pixel (2,3) is element 1 * 128
// + 2 = 130.
int16_t ScreenPicture::At(int x, int y) const {
    if (x < 1 || y < 1 || x > gridWidth_ || y > gridHeight_) return 0;
    return pixels_[static_cast<size_t>((x - 1) * gridHeight_ + (y - 1))];
}

// Only a real change sets dirty_, so Effect reports a change only when some pixel took a new
// value.
void ScreenPicture::Set(int x, int y, int16_t code) {
    if (x < 1 || y < 1 || x > gridWidth_ || y > gridHeight_) return;
    int16_t& p = pixels_[static_cast<size_t>((x - 1) * gridHeight_ + (y - 1))];
    if (p != code) {
        p = code;
        dirty_ = true;
    }
}

void ScreenPicture::SetVisible(int x, int y, int16_t code) {
    if (Visible(x, y)) Set(x, y, code);
}

void ScreenPicture::Clear() {
    std::fill(pixels_.begin(), pixels_.end(), int16_t{0});
    pasting_ = moving_ = dragging_ = false;
    ClearPreview();
}

// The bitmap is cut to 240 x 128, and its pixels are placed through Set, which clips to the grid
// rather than the visible area.
void ScreenPicture::PutBitmap(const TiBitmapData& bitmap, int row, int column) {
    const int w = std::clamp<int>(bitmap.width, 0, ScreenWidth);
    const int h = std::clamp<int>(bitmap.height, 0, ScreenHeight);
    for (int i = 0; i < w; ++i)
        for (int j = 0; j < h; ++j) Set(column + i, row + j, bitmap.At(i, j));
    dirty_ = false;  // loading is not an edit
}

// Always copies a full ScreenWidth x ScreenHeight block whatever the visible size. At yields 0 for
// positions beyond a smaller grid.
void ScreenPicture::ToBitmap(TiBitmapData& out) const {
    out.width = static_cast<int16_t>(width_);
    out.height = static_cast<int16_t>(height_);
    for (int x = 0; x < ScreenWidth; ++x)
        for (int y = 0; y < ScreenHeight; ++y) out.At(x, y) = At(x + 1, y + 1);
}

// ---- Previews ----

int16_t ScreenPicture::PreviewAt(int x, int y) const {
    if (x < 1 || y < 1 || x > gridWidth_ || y > gridHeight_) return kNoPreview;
    return preview_[static_cast<size_t>((x - 1) * gridHeight_ + (y - 1))];
}

// previewCount_ lets a call with no preview pixels skip refilling the whole layer.
void ScreenPicture::ClearPreview() {
    if (previewCount_ == 0) return;
    std::fill(preview_.begin(), preview_.end(), kNoPreview);
    previewCount_ = 0;
}

// Codes outside the colour range, and positions outside the visible area, are dropped.
// previewCount_ counts distinct previewed pixels, not calls.
void ScreenPicture::PreviewPixel(int x, int y, int16_t code) {
    if (!Visible(x, y) || code < ColorEmpty || code > ColorBlack) return;
    int16_t& p = preview_[static_cast<size_t>((x - 1) * gridHeight_ + (y - 1))];
    if (p == kNoPreview) ++previewCount_;
    p = code;
}

// Row and column are passed to DrawText as y and x. The paper of each glyph cell is previewed in
// ColorWhite, so text covers what lies beneath it.
int ScreenPicture::DrawString(std::string_view text, int row, int column, int16_t color, int font) {
    const FontTable* table = FontByNumber(font);
    if (table == nullptr) return 0;
    return DrawText(*table, text, column, row, [&](int x, int y, bool ink) {
        PreviewPixel(x, y, ink ? color : int16_t{ColorWhite});
    });
}

void ScreenPicture::PutFantomTile(const TileData& tile, int row, int column) {
    // As on the calculator: cut at the edges of the visible area, and the picture shows through
    // the transparent pixels.
    const int size = std::clamp<int>(tile.size, 0, TileGrid);
    for (int i = 0; i < size; ++i)
        for (int j = 0; j < size; ++j)
            if (tile.At(i, j) != ColorEmpty) PreviewPixel(column + i, row + j, tile.At(i, j));
}

// The corners are stored so that StoreLine can later commit the same line the preview showed.
void ScreenPicture::FantomLineCiz(int x1, int y1, int x2, int y2, int16_t color) {
    x1_ = x1;
    y1_ = y1;
    x2_ = x2;
    y2_ = y2;
    for (const PixelPoint& p : LinePoints(x1, y1, x2, y2)) PreviewPixel(p.x, p.y, color);
}

// ---- Tools ----

PictureEffect ScreenPicture::Effect() {
    // Reading the effect consumes dirty_, so each change is reported once.
    PictureEffect e;
    e.changed = dirty_;
    dirty_ = false;
    return e;
}

// Limits a point to the visible area. Selection corners use this, so a selection drag cannot reach
// beyond the editable pixels.
PixelPoint ScreenPicture::Clamp(int x, int y) const {
    return {std::clamp(x, 1, width_), std::clamp(y, 1, height_)};
}

// Whitens a 5 x 5 square centred on the point, clipped to the visible area.
void ScreenPicture::Erase(int x, int y) {
    for (int i = -2; i <= 2; ++i)
        for (int j = -2; j <= 2; ++j) SetVisible(x + i, y + j, ColorWhite);
}

// Joins the last pencil point to this one, so a quick stroke leaves no gaps.
void ScreenPicture::PencilTo(int x, int y, int16_t code) {
    // A negative x marks the first point of a stroke, which is set alone.
    if (lastPencil_.x < 0) {
        SetVisible(x, y, code);
    } else {
        for (const PixelPoint& p : LinePoints(lastPencil_.x, lastPencil_.y, x, y))
            SetVisible(p.x, p.y, code);
    }
    lastPencil_ = {x, y};
}

void ScreenPicture::StoreLine(int16_t color) {
    for (const PixelPoint& p : LinePoints(x1_, y1_, x2_, y2_)) SetVisible(p.x, p.y, color);
}

// Returns early when the start pixel already has the fill colour. Without this check, every filled
// pixel would still match the target and the loop would never end.
bool ScreenPicture::Fill(int x, int y, int16_t color) {
    if (!Visible(x, y)) return false;
    const int16_t target = At(x, y);
    if (target == color) return false;
    // A span fill along the columns, which lie next to each other in memory: each seed fills its
    // whole run of target pixels up and down, then seeds each run of target pixels beside it.
    int16_t* px = pixels_.data();
    const int h = gridHeight_;
    auto at = [px, h](int cx, int cy) -> int16_t& { return px[(cx - 1) * h + (cy - 1)]; };
    std::vector<PixelPoint> seeds;
    seeds.reserve(static_cast<size_t>(width_ + height_));
    seeds.push_back({x, y});
    while (!seeds.empty()) {
        const PixelPoint s = seeds.back();
        seeds.pop_back();
        // A seed may already have been filled through another run, so it is skipped.
        if (at(s.x, s.y) != target) continue;
        int top = s.y;
        while (top > 1 && at(s.x, top - 1) == target) --top;
        int bottom = s.y;
        while (bottom < height_ && at(s.x, bottom + 1) == target) ++bottom;
        std::fill(&at(s.x, top), &at(s.x, bottom) + 1, color);
        // Only the rows top..bottom of each neighbouring column are scanned, and one seed is
        // pushed per run of target pixels. For example, target pixels at rows 3-4 and 7 there give
        // two seeds.
        for (const int nx : {s.x - 1, s.x + 1}) {
            if (nx < 1 || nx > width_) continue;
            bool inRun = false;
            for (int cy = top; cy <= bottom; ++cy) {
                const bool open = at(nx, cy) == target;
                if (open && !inRun) seeds.push_back({nx, cy});
                inRun = open;
            }
        }
    }
    dirty_ = true;
    return true;
}

// Records where the press happened, so MouseUp can tell a click from a drag.
PictureEffect ScreenPicture::MouseDown(Button button, int x, int y, int tool, int16_t color) {
    downAt_ = {x, y};
    movedSinceDown_ = false;
    switch (tool) {
        case ToolSelect:
        case ToolMove: {
            // A right click with the move tool commits what is pending and starts a new selection
            // at the clamped point, and tells the toolbox to switch to the selection tool.
            if (button == Button::Right && tool == ToolMove) {
                PictureEffect e = FinishPending();
                const PixelPoint c = Clamp(x, y);
                x1_ = c.x;
                y1_ = c.y;
                StartSelection();
                selectDrag_ = true;
                e.switchToSelect = true;
                return e;
            }
            if (button == Button::Left && tool == ToolSelect) {
                PictureEffect e = FinishPending();
                const PixelPoint c = Clamp(x, y);
                x1_ = c.x;
                y1_ = c.y;
                StartSelection();
                selectDrag_ = true;
                return e;
            }
            // A left press inside the selection with the move tool only arms a drag. It keeps the
            // normalised corners and the mouse point, so MouseMove can offset from them.
            if (button == Button::Left && tool == ToolMove && selecting_ && InsideSelection(x, y)) {
                NormaliseCorners();
                dragCorner1_ = {x1_, y1_};
                dragCorner2_ = {x2_, y2_};
                dragMouse_ = {x, y};
                dragging_ = true;
            }
            return {};
        }
        // The line starts as a single point and is only previewed. MouseUp writes it into the
        // pixels.
        case ToolLine:
            if (button != Button::Left) return {};
            StopSelection();
            x1_ = x2_ = x;
            y1_ = y2_ = y;
            lineDrag_ = true;
            ClearPreview();
            FantomLineCiz(x1_, y1_, x2_, y2_, color);
            return Effect();
        case ToolPencil: {
            // Pencil and fill first commit any pending paste or move, then merge that change with
            // their own into one effect.
            PictureEffect e = StopSelection();
            // Starting a new stroke here keeps PencilTo from joining this press to the previous
            // stroke's end.
            lastPencil_ = {-1, -1};
            if (button == Button::Left) PencilTo(x, y, color);
            if (button == Button::Right) PencilTo(x, y, ColorWhite);
            e.changed = Effect().changed || e.changed;
            return e;
        }
        case ToolFill: {
            PictureEffect e = StopSelection();
            Fill(x, y, color);
            e.changed = Effect().changed || e.changed;
            return e;
        }
        case ToolEraser: {
            if (button == Button::None) return {};
            PictureEffect e = StopSelection();
            Erase(x, y);
            e.changed = Effect().changed || e.changed;
            return e;
        }
        default:
            return {};
    }
}

PictureEffect ScreenPicture::MouseMove(Button held, int x, int y, int tool, int16_t color) {
    // Any position other than the press point counts as movement. This includes coming back to it
    // later, because the flag stays set.
    if (x != downAt_.x || y != downAt_.y) movedSinceDown_ = true;
    if (held == Button::None) return {};
    // During a selection drag only the second corner follows the mouse, clamped to the visible
    // area.
    if (selectDrag_) {
        const PixelPoint c = Clamp(x, y);
        x2_ = c.x;
        y2_ = c.y;
        return {};
    }
    switch (tool) {
        case ToolMove:
            if (held == Button::Left && dragging_ && selecting_) {
                if (!moving_ && !pasting_) {
                    // First drag: the area under the selection is lifted as it is now.
                    sourceTopLeft_ = dragCorner1_;
                    floatingWidth_ = dragCorner2_.x - dragCorner1_.x + 1;
                    floatingHeight_ = dragCorner2_.y - dragCorner1_.y + 1;
                    floating_.resize(static_cast<size_t>(floatingWidth_ * floatingHeight_));
                    for (int i = 0; i < floatingWidth_; ++i)
                        for (int j = 0; j < floatingHeight_; ++j)
                            floating_[static_cast<size_t>(i * floatingHeight_ + j)] =
                                At(dragCorner1_.x + i, dragCorner1_.y + j);
                    moving_ = true;
                }
                // Corners are offset from the drag start, not accumulated, and they are not
                // clamped. For example, corners (10,10)-(19,14), pressed at (12,12) and moved to
                // (15,11), give (13,9)-(22,13).
                x1_ = dragCorner1_.x + x - dragMouse_.x;
                y1_ = dragCorner1_.y + y - dragMouse_.y;
                x2_ = dragCorner2_.x + x - dragMouse_.x;
                y2_ = dragCorner2_.y + y - dragMouse_.y;
            }
            return {};
        case ToolLine:
            if (held != Button::Left || !lineDrag_) return {};
            x2_ = x;
            y2_ = y;
            ClearPreview();
            FantomLineCiz(x1_, y1_, x2_, y2_, color);
            return {};
        case ToolPencil:
            // Repeated moves to the same pixel are ignored, so a stroke is not redrawn in place.
            if (x == lastPencil_.x && y == lastPencil_.y) return {};
            // Any held button other than Left draws white.
            PencilTo(x, y, held == Button::Left ? color : int16_t{ColorWhite});
            return Effect();
        case ToolEraser:
            Erase(x, y);
            return Effect();
        default:
            return {};
    }
}

PictureEffect ScreenPicture::MouseUp(Button button, int x, int y, int tool, int16_t color) {
    // Drag and stroke state is reset on every release, whatever the tool.
    const bool wasSelectDrag = selectDrag_;
    selectDrag_ = false;
    dragging_ = false;
    lastPencil_ = {-1, -1};
    if (wasSelectDrag && tool == ToolSelect) {
        // A press and release without movement with the selection tool deselects.
        if (!movedSinceDown_) return StopSelection();
        return {};
    }
    // The line is committed from the stored first corner to the release point, and its preview is
    // removed.
    if (tool == ToolLine && button == Button::Left && lineDrag_) {
        lineDrag_ = false;
        x2_ = x;
        y2_ = y;
        ClearPreview();
        StoreLine(color);
    }
    return Effect();
}

// ---- Selection ----

void ScreenPicture::NormaliseCorners() {
    if (x1_ > x2_) std::swap(x1_, x2_);
    if (y1_ > y2_) std::swap(y1_, y2_);
}

bool ScreenPicture::InsideSelection(int x, int y) const {
    return x >= std::min(x1_, x2_) && x <= std::max(x1_, x2_) && y >= std::min(y1_, y2_) &&
           y <= std::max(y1_, y2_);
}

void ScreenPicture::StartSelection() {
    x2_ = x1_;
    y2_ = y1_;
    phase_ = 0;
    selecting_ = true;
}

// The floating pixels are stamped at the selection's top-left and clipped to the visible area. The
// selection and its corners stay.
PictureEffect ScreenPicture::FinishPending() {
    if (pasting_ || moving_) {
        // Stored at the first corner of the (normalised) selection, clipped to the visible area.
        const int left = std::min(x1_, x2_);
        const int top = std::min(y1_, y2_);
        for (int i = 0; i < floatingWidth_; ++i)
            for (int j = 0; j < floatingHeight_; ++j) {
                const int16_t code = floating_[static_cast<size_t>(i * floatingHeight_ + j)];
                // Transparent pixels are skipped only for a paste that keeps the picture.
                if (emptyKeepsPicture_ && code == ColorEmpty) continue;
                SetVisible(left + i, top + j, code);
            }
        pasting_ = moving_ = false;
        emptyKeepsPicture_ = false;
        floating_.clear();
    }
    dragging_ = false;
    return Effect();
}

PictureEffect ScreenPicture::StopSelection() {
    PictureEffect e = FinishPending();
    selecting_ = false;
    selectDrag_ = false;
    return e;
}

// Selects from (1,1) to the visible width and height.
PictureEffect ScreenPicture::SelectAll() {
    PictureEffect e = FinishPending();
    x1_ = 1;
    y1_ = 1;
    StartSelection();
    x2_ = width_;
    y2_ = height_;
    return e;
}

// The clipboard is stored column after column at i * height + j. A cut writes ColorEmpty through
// Set, so it is limited to the grid, not the visible area.
PictureEffect ScreenPicture::Copy(SelectionClipboard& clipboard, bool cut) {
    if (!selecting_) return {};
    PictureEffect e = FinishPending();
    NormaliseCorners();
    clipboard.width = x2_ - x1_ + 1;
    clipboard.height = y2_ - y1_ + 1;
    clipboard.pixels.assign(static_cast<size_t>(clipboard.width * clipboard.height), 0);
    for (int i = 0; i < clipboard.width; ++i)
        for (int j = 0; j < clipboard.height; ++j) {
            clipboard.pixels[static_cast<size_t>(i * clipboard.height + j)] = At(x1_ + i, y1_ + j);
            if (cut) Set(x1_ + i, y1_ + j, ColorEmpty);
        }
    e.changed = Effect().changed || e.changed;
    return e;
}

// With an empty clipboard the call only commits what was pending.
PictureEffect ScreenPicture::StartPaste(const SelectionClipboard& clipboard,
                                        bool emptyKeepsPicture) {
    PictureEffect e = FinishPending();
    if (!clipboard.HasArea()) return e;
    emptyKeepsPicture_ = emptyKeepsPicture;
    x1_ = 1;
    y1_ = 1;
    // The paste floats at (1,1) with the clipboard's size until FinishPending stamps it.
    StartSelection();
    x2_ = clipboard.width;
    y2_ = clipboard.height;
    floating_ = clipboard.pixels;
    floatingWidth_ = clipboard.width;
    floatingHeight_ = clipboard.height;
    pasting_ = true;
    return e;
}

// Normalises the corners, then turns the selection into a size x size square from its top-left.
// Pixels beyond the grid read as 0.
TileData ScreenPicture::GetTile(int size) {
    TileData tile;
    tile.size = static_cast<int16_t>(size);
    NormaliseCorners();
    x2_ = x1_ + size - 1;
    y2_ = y1_ + size - 1;
    for (int i = 0; i < size; ++i)
        for (int j = 0; j < size; ++j) tile.At(i, j) = At(x1_ + i, y1_ + j);
    return tile;
}

// Positions are taken relative to the selection's top-left, so the floating pixels follow the
// corners during a move.
int16_t ScreenPicture::FloatingAt(int x, int y) const {
    if (!pasting_ && !moving_) return kNoPreview;
    const int i = x - std::min(x1_, x2_);
    const int j = y - std::min(y1_, y2_);
    if (i < 0 || j < 0 || i >= floatingWidth_ || j >= floatingHeight_) return kNoPreview;
    const int16_t code = floating_[static_cast<size_t>(i * floatingHeight_ + j)];
    // A transparent pixel that keeps the picture shows the picture.
    return emptyKeepsPicture_ && code == ColorEmpty ? kNoPreview : code;
}

// For example, left 1, right 7 and phase 1 give x = 2 and 5 on the top and bottom edges. Advancing
// the phase shifts the dashes, which makes them seem to march.
std::vector<PixelPoint> ScreenPicture::AntPoints() const {
    const int left = std::min(x1_, x2_), right = std::max(x1_, x2_);
    const int top = std::min(y1_, y2_), bottom = std::max(y1_, y2_);
    std::vector<PixelPoint> points;
    for (int x = left + phase_; x <= right; x += 3) {
        points.push_back({x, top});
        points.push_back({x, bottom});
    }
    for (int y = top + phase_; y <= bottom; y += 3) {
        points.push_back({left, y});
        points.push_back({right, y});
    }
    return points;
}

}  // namespace qor::graphics
