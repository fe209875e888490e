// The map's picture: 960 x 256 pixels kept as 8 pool blocks of 240 x 128, four across and two
// down, and the one grid of 960 x 256 that the map control edits.
#pragma once

#include <cstdint>
#include <vector>

#include "core/project/Project.h"

namespace qor::graphics {

constexpr int MapPictureWidth = 4 * ScreenWidth;    // 960
constexpr int MapPictureHeight = 2 * ScreenHeight;  // 256

// Where map pixel (x, y), both from 1, lives: block 1..8 and the element within that block.
struct MapPixelAddress {
    int block = 0;
    int element = 0;
    bool operator==(const MapPixelAddress&) const = default;
};
MapPixelAddress MapAddress(int x, int y);

// The picture of the 8 blocks from pool slot link on, as a 960 x 256 grid stored column after
// column (element (x - 1) * 256 + (y - 1)), the layout of the map control's picture.
std::vector<int16_t> ReadMapBlocks(const Project& project, int link);
// Writes such a grid back into the 8 blocks (each 240 x 128).
void WriteMapBlocks(Project& project, int link, const std::vector<int16_t>& grid);

}  // namespace qor::graphics
