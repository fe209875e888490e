// Pixel operations on a tile's 32 x 32 grid: pencil strokes, the 4-connected fill and the seven
// toolbox transforms. Columns and rows are 1 to 32 here, as the editor's mouse reports them.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "core/project/Records.h"

namespace qor::graphics {

inline bool InGrid(int x, int y) { return x >= 1 && x <= TileGrid && y >= 1 && y <= TileGrid; }
inline int16_t PixelAt(const TileData& t, int x, int y) { return t.At(x - 1, y - 1); }

// Sets one pixel; a position outside the grid changes nothing. True when the pixel changed.
bool SetPixel(TileData& tile, int x, int y, int16_t color);
// Sets the pixels of the straight line from (x0, y0) to (x1, y1), both ends included, so a fast
// drag leaves no gaps. Points outside the grid are skipped. True when a pixel changed.
bool PencilLine(TileData& tile, int x0, int y0, int x1, int y1, int16_t color);

// Fills from (x, y) the 4-connected area of the clicked pixel's colour inside the size square with
// color. Visits up, down, left, right, as the recursive form would, but with an explicit stack.
// A click outside the size square, or on a pixel that already has color, changes nothing.
// True when a pixel changed.
bool FillTile(TileData& tile, int x, int y, int16_t color);

// The toolbox's transform buttons, in their order; keys are the button keys.
enum class TileTransform {
    ShiftLeft,
    ShiftRight,
    ShiftDown,
    ShiftUp,
    MirrorHorizontal,
    MirrorVertical,
    Rotate
};
struct TransformInfo {
    TileTransform transform;
    std::string_view key;
    std::string_view toolTip;
};
inline constexpr std::array<TransformInfo, 7> Transforms = {{
    {TileTransform::ShiftLeft, "sol", "Shift left"},
    {TileTransform::ShiftRight, "sag", "Shift right"},
    {TileTransform::ShiftDown, "asagi", "Shift down"},
    {TileTransform::ShiftUp, "yukari", "Shift up"},
    {TileTransform::MirrorHorizontal, "horiz", "Mirror left-right"},
    {TileTransform::MirrorVertical, "vert", "Mirror top-bottom"},
    {TileTransform::Rotate, "rotate", "Rotate clockwise"},
}};
std::optional<TileTransform> TransformByKey(std::string_view key);

// Shifts move the whole 32 x 32 grid (pixels pushed past the size square are kept, invisible);
// mirrors and the quarter turn work inside the size square only.
TileData Transformed(const TileData& tile, TileTransform transform);

}  // namespace qor::graphics
