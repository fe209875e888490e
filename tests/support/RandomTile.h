// Tiles of random pixels (0..4: the four greys and transparent) for drawing tests.
#pragma once

#include <random>

#include "core/project/Records.h"

namespace qor::test {

inline TileData RandomTile(std::mt19937& rng, int size) {
    TileData tile;
    tile.size = static_cast<int16_t>(size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) tile.At(x, y) = static_cast<int16_t>(rng() % 5);
    return tile;
}

inline TileData RandomTile(int size, unsigned seed) {
    std::mt19937 rng(seed);
    return RandomTile(rng, size);
}

}  // namespace qor::test
