// Lines, text and the status line drawn on a one-bit screen the way the AMS routines draw them.
// The simulator draws with these into its memory and the screen design preview into its picture,
// so the preview shows what the calculator will.
#pragma once

#include <cstdlib>
#include <string_view>

#include "core/graphics/CalculatorFonts.h"

namespace qor::graphics {

// AMS attribute numbers.
enum Attr {
    kAReverse = 0,
    kANormal = 1,
    kAXor = 2,
    kAShaded = 3,
    kAReplace = 4,
    kAOr = 5,
    kAAnd = 6
};
inline constexpr int kAThick1 = 7;

// put(x, y, mode) with mode 0 clear, 1 set, 2 invert; it leaves pixels outside the port alone.
template <typename Put>
void PortLine(int x0, int y0, int x1, int y1, int attribute, const Put& put) {
    const int mode = attribute == kAReverse ? 0 : attribute == kAXor ? 2 : 1;
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int error = dx + dy;
    int x = x0, y = y0;
    // Bounded: a line never has more points than its longer side plus one.
    for (int steps = 0; steps <= dx - dy + 1; ++steps) {
        put(x, y, mode);
        if (attribute == kAThick1) {
            put(x + 1, y, mode);
            put(x, y + 1, mode);
            put(x + 1, y + 1, mode);
        }
        if (x == x1 && y == y1) break;
        const int e2 = 2 * error;
        if (e2 >= dy) {
            error += dy;
            x += sx;
        }
        if (e2 <= dx) {
            error += dx;
            y += sy;
        }
    }
}

// DrawStr: text from (x, y) with a text attribute; stops at the first character whose cell would
// pass column xMax. Returns the x after the last character drawn.
template <typename Put>
int PortText(const FontTable& font, int x, int y, std::string_view text, int attribute, int xMax,
             const Put& put) {
    for (const char ch : text) {
        const auto code = static_cast<unsigned char>(ch);
        if (code == 0) break;
        const Glyph& glyph = font[code];
        if (x + glyph.width - 1 > xMax) break;
        DrawText(font, std::string_view(&ch, 1), x, y, [&](int px, int py, bool ink) {
            switch (attribute) {
                case kAReverse:
                    put(px, py, ink ? 0 : 1);
                    break;
                case kAXor:
                    if (ink) put(px, py, 2);
                    break;
                case kAShaded:
                    if (ink && ((px + py) & 1) == 0) put(px, py, 1);
                    break;
                case kAReplace:
                    put(px, py, ink ? 1 : 0);
                    break;
                case kAAnd:
                    if (!ink) put(px, py, 0);
                    break;
                default:
                    if (ink) put(px, py, 1);
                    break;
            }
        });
        x += glyph.width;
    }
    return x;
}

// ST_helpMsg: a rule above the bottom seven rows of a width x height screen, those rows cleared,
// the text in the small font below the rule.
template <typename Put>
void PortHelpMessage(int width, int height, std::string_view text, const Put& put) {
    const int rule = height - 7;
    for (int y = rule; y < rule + 7; ++y)
        for (int x = 0; x < width; ++x) put(x, y, y == rule ? 1 : 0);
    PortText(SmallFont(), 1, rule + 1, text, kANormal, 239, put);
}

}  // namespace qor::graphics
