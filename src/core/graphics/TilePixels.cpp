// Tile pixel operations: pencil, fill and transforms on the 32 x 32 grid.
#include "core/graphics/TilePixels.h"

#include <cstdlib>
#include <utility>
#include <vector>

namespace qor::graphics {

bool SetPixel(TileData& tile, int x, int y, int16_t color) {
    if (!InGrid(x, y)) return false;
    // Positions are 1-based here, while At takes 0-based ones.
    int16_t& p = tile.At(x - 1, y - 1);
    // Returning false for an unchanged pixel keeps callers from marking the entry modified or
    // recording an undo step.
    if (p == color) return false;
    p = color;
    return true;
}

bool PencilLine(TileData& tile, int x0, int y0, int x1, int y1, int16_t color) {
    // Bresenham over the whole line; only the points inside the grid are painted.
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    // Error term with dy negative. From (1,1) to (4,2): dx 3, dy -1, err 2. The points painted are
    // (1,1), (2,1), (3,2), (4,2).
    int err = dx + dy;
    bool changed = false;
    for (;;) {
        // SetPixel comes before || so every point is painted even once changed is already true.
        changed = SetPixel(tile, x0, y0, color) || changed;
        // The end test comes after painting, so the end point is included.
        if (x0 == x1 && y0 == y1) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
    return changed;
}

bool FillTile(TileData& tile, int x, int y, int16_t color) {
    const int size = tile.size;
    // Bounds use the tile's size, not the 32 grid, so the fill stays inside the visible square.
    auto inside = [size](int px, int py) { return px >= 1 && px <= size && py >= 1 && py <= size; };
    // A size above TileGrid is refused, so no position past the 32 x 32 grid is read.
    if (!inside(x, y) || size > TileGrid) return false;
    const int16_t target = PixelAt(tile, x, y);
    // Without this check a fill with the target colour would never stop, since painted pixels
    // would still match the target.
    if (target == color) return false;
    // Pushed in reverse so they are popped up, down, left, right: the recursive visiting order.
    std::vector<std::pair<int, int>> stack{{x, y}};
    // Each painted pixel pushes four entries, and at most TileGrid * TileGrid pixels are painted.
    stack.reserve(4 * TileGrid * TileGrid);
    while (!stack.empty()) {
        const auto [px, py] = stack.back();
        stack.pop_back();
        // Entries outside the square, or already painted and so no longer the target colour, are
        // skipped. Duplicates are therefore harmless.
        if (!inside(px, py) || PixelAt(tile, px, py) != target) continue;
        tile.At(px - 1, py - 1) = color;
        stack.push_back({px + 1, py});
        stack.push_back({px - 1, py});
        stack.push_back({px, py + 1});
        stack.push_back({px, py - 1});
    }
    return true;
}

std::optional<TileTransform> TransformByKey(std::string_view key) {
    for (const TransformInfo& t : Transforms)
        if (t.key == key) return t.transform;
    return std::nullopt;
}

TileData Transformed(const TileData& tile, TileTransform transform) {
    TileData out = tile;
    const int n = TileGrid;
    // n drives the shifts over the whole grid, and s the mirrors and the turn. out starts as a
    // copy, so pixels outside the s square keep their values.
    const int s = tile.size >= 1 && tile.size <= TileGrid ? tile.size : TileGrid;
    // Every case writes out(x, y) from tile; positions are 0-based here.
    switch (transform) {
        case TileTransform::ShiftLeft:
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    out.At(x, y) = x + 1 < n ? tile.At(x + 1, y) : int16_t(0);
            break;
        case TileTransform::ShiftRight:
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) out.At(x, y) = x > 0 ? tile.At(x - 1, y) : int16_t(0);
            break;
        case TileTransform::ShiftDown:
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) out.At(x, y) = y > 0 ? tile.At(x, y - 1) : int16_t(0);
            break;
        case TileTransform::ShiftUp:
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    out.At(x, y) = y + 1 < n ? tile.At(x, y + 1) : int16_t(0);
            break;
        case TileTransform::MirrorHorizontal:
            for (int y = 0; y < s; ++y)
                for (int x = 0; x < s; ++x) out.At(x, y) = tile.At(s - 1 - x, y);
            break;
        case TileTransform::MirrorVertical:
            for (int y = 0; y < s; ++y)
                for (int x = 0; x < s; ++x) out.At(x, y) = tile.At(x, s - 1 - y);
            break;
        case TileTransform::Rotate:  // clockwise: the bottom-left corner comes to the top-left
            for (int y = 0; y < s; ++y)
                for (int x = 0; x < s; ++x) out.At(x, y) = tile.At(y, s - 1 - x);
            break;
    }
    return out;
}

}  // namespace qor::graphics
