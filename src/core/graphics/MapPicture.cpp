// Map pixel addressing and the copy between the pool blocks and the editing grid.
#include "core/graphics/MapPicture.h"

#include <algorithm>

namespace qor::graphics {
namespace {

std::size_t GridIndex(int x, int y) {
    return static_cast<std::size_t>((x - 1) * MapPictureHeight + (y - 1));
}

// Grid index of the top pixel of column c (from 0) of block k (from 0).
std::size_t BlockColumnStart(int k, int c) {
    const int x = (k % 4) * ScreenWidth + c + 1;
    const int y = (k / 4) * ScreenHeight + 1;
    return GridIndex(x, y);
}

bool ValidRun(int link) { return link >= 1 && link + MapBlocks - 1 <= MaxBitmaps; }

}  // namespace

MapPixelAddress MapAddress(int x, int y) {
    return {1 + (x - 1) / ScreenWidth + 4 * ((y - 1) / ScreenHeight),
            ((x - 1) % ScreenWidth) * ScreenHeight + (y - 1) % ScreenHeight};
}

std::vector<int16_t> ReadMapBlocks(const Project& project, int link) {
    std::vector<int16_t> grid(static_cast<std::size_t>(MapPictureWidth * MapPictureHeight), 0);
    if (!ValidRun(link)) return grid;
    // A block column is 128 consecutive elements, and so is its half of a grid column.
    for (int k = 0; k < MapBlocks; ++k) {
        const TiBitmapData& block = project.Bitmap(link + k);
        for (int c = 0; c < ScreenWidth; ++c) {
            const auto from = block.pixels.begin() + c * ScreenHeight;
            std::copy(from, from + ScreenHeight,
                      grid.begin() + static_cast<long>(BlockColumnStart(k, c)));
        }
    }
    return grid;
}

void WriteMapBlocks(Project& project, int link, const std::vector<int16_t>& grid) {
    if (!ValidRun(link) ||
        grid.size() < static_cast<std::size_t>(MapPictureWidth * MapPictureHeight))
        return;
    for (int k = 0; k < MapBlocks; ++k) {
        TiBitmapData& block = project.Bitmap(link + k);
        block.width = ScreenWidth;
        block.height = ScreenHeight;
        for (int c = 0; c < ScreenWidth; ++c) {
            const auto from = grid.begin() + static_cast<long>(BlockColumnStart(k, c));
            std::copy(from, from + ScreenHeight, block.pixels.begin() + c * ScreenHeight);
        }
    }
}

}  // namespace qor::graphics
