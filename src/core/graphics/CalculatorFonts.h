// The calculator's three text fonts and the text drawing shared by the simulator's DrawStr and
// the studio's screen control.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

namespace qor::graphics {

// One glyph record: row byte i describes glyph row i, its most significant bit being column 1.
// Only the first `height` rows and the first `width` columns are used.
struct Glyph {
    std::array<uint8_t, 10> rows{};
    uint16_t width = 0;
    uint16_t height = 0;

    bool Ink(int column, int row) const {
        return column >= 0 && column < width && column < 8 && row >= 0 && row < height &&
               row < 10 && (rows[static_cast<size_t>(row)] & (0x80 >> column)) != 0;
    }
};

// Indexed by character code 1 to 255; entry 0 is an empty record.
using FontTable = std::array<Glyph, 256>;

enum FontNumber { kSmallFontNumber = 0, kMediumFontNumber = 1, kLargeFontNumber = 2 };

const FontTable& SmallFont();   // font 0: proportional, 6 rows (the 6th empty)
const FontTable& MediumFont();  // font 1: 6 x 8
const FontTable& LargeFont();   // font 2: 8 x 10

// The table of font number 0, 1 or 2; nullptr for any other number.
const FontTable* FontByNumber(int number);

// Visits every pixel of every character cell of `text` drawn from (x, y) left to right: the
// callback gets the pixel position and whether it is ink. A zero byte ends the text. Returns the
// total advance in pixels.
using CellPixelFn = std::function<void(int x, int y, bool ink)>;
int DrawText(const FontTable& font, std::string_view text, int x, int y, const CellPixelFn& pixel);

// Width in pixels of `text` in `font` (sum of glyph widths up to the first zero byte).
int TextWidth(const FontTable& font, std::string_view text);

}  // namespace qor::graphics
