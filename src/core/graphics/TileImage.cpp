// Tile and RGBA picture conversion for PNG exchange.
#include "core/graphics/TileImage.h"

#include <array>
#include <cstdlib>

namespace qor::graphics {
namespace {

// Indexed by colour code; 0 is unused (transparent). Kept in step with the simulator's picture,
// which shows a pixel lit in one grey plane as 85 (dark) or 170 (light).
constexpr std::array<uint8_t, 5> Greys = {255, 255, 170, 85, 0};

}  // namespace

uint8_t ScreenGrey(int16_t code) {
    // Codes outside 1..4, transparent 0 included, give 255.
    return code >= 1 && code <= 4 ? Greys[static_cast<size_t>(code)] : uint8_t(255);
}

int16_t CodeOfPixel(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    // Alpha below 128 is transparent whatever the colour channels hold.
    if (a < 128) return ColorEmpty;
    // Luma weights (ITU-R BT.601), in integers.
    const int brightness = (299 * r + 587 * g + 114 * b + 500) / 1000;
    int16_t best = ColorWhite;
    // The loop tries codes 1 to 4 and keeps the grey closest to the brightness. For 76 the
    // distances are 179, 94, 9 and 76, so dark grey (code 3) wins.
    for (int16_t code = ColorWhite; code <= ColorBlack; ++code)
        if (std::abs(brightness - Greys[static_cast<size_t>(code)]) <
            std::abs(brightness - Greys[static_cast<size_t>(best)]))
            best = code;
    return best;
}

std::string NotATileMessage(int width, int height) {
    return "The picture is " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels; a tile must be a square of 8, 16 or 32 pixels";
}

Result<TileData> TileFromPicture(const RgbaPicture& picture) {
    const int w = picture.width, h = picture.height;
    // Shape is checked before the bytes. A 16 x 8 picture, or a 10 x 10 one, gets NotATileMessage.
    if (w != h || (w != 8 && w != 16 && w != 32)) return Error{NotATileMessage(w, h)};
    // At least w * h * 4 bytes are needed; any extra bytes are ignored.
    if (picture.bytes.size() < static_cast<size_t>(w * h * 4))
        return Error{"The picture's pixels are incomplete"};
    TileData tile;
    tile.size = static_cast<int16_t>(w);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Row-major with 4 bytes per pixel; tile.At takes 0-based positions.
            const uint8_t* p = &picture.bytes[static_cast<size_t>((y * w + x) * 4)];
            tile.At(x, y) = CodeOfPixel(p[0], p[1], p[2], p[3]);
        }
    }
    return tile;
}

RgbaPicture PictureOfTile(const TileData& tile) {
    RgbaPicture out;
    // A size outside 1..TileGrid falls back to the full 32-pixel grid.
    const int s = tile.size >= 1 && tile.size <= TileGrid ? tile.size : TileGrid;
    out.width = out.height = s;
    out.bytes.resize(static_cast<size_t>(s * s * 4));
    for (int y = 0; y < s; ++y) {
        for (int x = 0; x < s; ++x) {
            uint8_t* p = &out.bytes[static_cast<size_t>((y * s + x) * 4)];
            const int16_t code = tile.At(x, y);
            const uint8_t grey = ScreenGrey(code);
            p[0] = p[1] = p[2] = grey;
            // Only codes 1 to 4 are opaque. Code 0 and any other value get alpha 0 over the 255
            // grey that ScreenGrey gives them.
            p[3] = code >= ColorWhite && code <= ColorBlack ? 255 : 0;
        }
    }
    return out;
}

}  // namespace qor::graphics
