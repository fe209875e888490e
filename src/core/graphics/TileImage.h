// Tiles to and from RGBA pictures (PNG import and export): transparent is code 0, the four greys
// are the ones the simulator's screen shows, any other colour goes to the nearest grey by
// brightness.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Result.h"
#include "core/project/Records.h"

namespace qor::graphics {

// The grey the calculator screen shows for colour codes 1 to 4 (white, light, dark, black).
uint8_t ScreenGrey(int16_t code);
// The colour code of one RGBA pixel: alpha under 128 is transparent, else the nearest grey.
int16_t CodeOfPixel(uint8_t r, uint8_t g, uint8_t b, uint8_t a);

// A picture of width x height pixels, 4 bytes each (R, G, B, A), row after row.
struct RgbaPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes;
};

// The message for a picture that cannot be a tile.
std::string NotATileMessage(int width, int height);
// A square picture of 8, 16 or 32 pixels becomes a tile of that size; others are refused.
Result<TileData> TileFromPicture(const RgbaPicture& picture);
// The tile's size square; transparent pixels fully transparent.
RgbaPicture PictureOfTile(const TileData& tile);

}  // namespace qor::graphics
