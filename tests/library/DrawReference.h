// Test support: what a masked tile drawing must leave in a plane, written plainly in C++.
#pragma once

#include <cstdint>
#include <vector>

#include "core/project/Records.h"

namespace qor::librarytest {

// The four planes of a tile, one value per row, leftmost pixel in the most significant of the
// tile's width bits.
struct TileRows {
    int width = 8;
    std::vector<uint32_t> light, dark, mask;
};

inline TileRows RowsOf(const TileData& tile) {
    TileRows rows;
    rows.width = tile.size;
    for (int y = 0; y < tile.size; ++y) {
        uint32_t l = 0, d = 0, m = 0;
        for (int x = 0; x < tile.size; ++x) {
            const int c = tile.At(x, y);
            l = l << 1 | (c == ColorLightGrey || c == ColorBlack);
            d = d << 1 | (c == ColorDarkGrey || c == ColorBlack);
            m = m << 1 | (c == ColorEmpty);
        }
        rows.light.push_back(l);
        rows.dark.push_back(d);
        rows.mask.push_back(m);
    }
    return rows;
}

// plane := (plane AND mask) OR data over the h rows of a width-pixel sprite at (x, y).
inline void ReferenceDraw(std::vector<uint8_t>& plane, int rowBytes, int x, int y, int width, int h,
                          const std::vector<uint32_t>& data, const std::vector<uint32_t>& mask) {
    for (int r = 0; r < h; ++r) {
        for (int p = 0; p < width; ++p) {
            const int shift = width - 1 - p;
            const int px = x + p;
            uint8_t& byte = plane[static_cast<std::size_t>((y + r) * rowBytes + px / 8)];
            const uint8_t bit = static_cast<uint8_t>(0x80 >> (px % 8));
            if (!((mask[r] >> shift) & 1)) byte = static_cast<uint8_t>(byte & ~bit);
            if ((data[r] >> shift) & 1) byte = static_cast<uint8_t>(byte | bit);
        }
    }
}

}  // namespace qor::librarytest
