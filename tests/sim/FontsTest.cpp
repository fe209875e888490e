// The calculator font tables: the published examples, coverage of every code, text drawing.
#include <gtest/gtest.h>

#include <vector>

#include "core/graphics/CalculatorFonts.h"

namespace qor::graphics {
namespace {

// One row of the examples table: a character code, its small-font rows, its small-font width and
// its medium-font rows.
struct Example {
    int code;
    std::vector<int> smallRows;
    int smallWidth;
    std::vector<int> mediumRows;
};

// Checks six codes against known bitmaps: space, '!', '0', '1', 'A' and 'B'. Only the listed rows
// are compared, so each glyph's row array may be longer than the example.
TEST(Fonts, MatchTheCalculatorExamples) {
    const Example examples[] = {
        {32, {0, 0, 0, 0, 0, 0}, 2, {0, 0, 0, 0, 0, 0, 0, 0}},
        {33, {64, 64, 64, 0, 64, 0}, 2, {16, 16, 16, 16, 0, 16, 16, 0}},
        {48, {32, 80, 80, 80, 32, 0}, 4, {56, 68, 68, 84, 68, 68, 56, 0}},
        {49, {32, 96, 32, 32, 112, 0}, 4, {16, 48, 16, 16, 16, 16, 56, 0}},
        {65, {32, 80, 112, 80, 80, 0}, 4, {56, 68, 68, 124, 68, 68, 68, 0}},
        {66, {96, 80, 96, 80, 96, 0}, 4, {120, 68, 68, 120, 68, 68, 120, 0}},
    };
    for (const Example& e : examples) {
        SCOPED_TRACE(e.code);
        // Each font table is indexed directly by the character code, so code 65 reads the glyph
        // for 'A'.
        const Glyph& s = SmallFont()[static_cast<size_t>(e.code)];
        const Glyph& m = MediumFont()[static_cast<size_t>(e.code)];
        EXPECT_EQ(s.width, e.smallWidth);
        EXPECT_EQ(s.height, 6);
        for (size_t i = 0; i < e.smallRows.size(); ++i)
            EXPECT_EQ(s.rows[i], e.smallRows[i]) << "small row " << i;
        // The medium font is fixed-width: every glyph is a 6-by-8 cell, while small-font widths
        // vary by character.
        EXPECT_EQ(m.width, 6);
        EXPECT_EQ(m.height, 8);
        for (size_t i = 0; i < e.mediumRows.size(); ++i)
            EXPECT_EQ(m.rows[i], e.mediumRows[i]) << "medium row " << i;
    }
}

// Every code 1 to 255 has a glyph of its own: the right cell size, ink inside it, no two
// printable letters alike, and the small font's sixth row empty.
TEST(Fonts, EveryCodeHasAGlyph) {
    // The loop starts at 1, so code 0 is never checked here.
    for (int code = 1; code < 256; ++code) {
        SCOPED_TRACE(code);
        const Glyph& s = SmallFont()[static_cast<size_t>(code)];
        const Glyph& m = MediumFont()[static_cast<size_t>(code)];
        const Glyph& l = LargeFont()[static_cast<size_t>(code)];
        EXPECT_EQ(m.width, 6);
        EXPECT_EQ(m.height, 8);
        EXPECT_EQ(l.width, 8);
        EXPECT_EQ(l.height, 10);
        EXPECT_EQ(s.height, 6);
        EXPECT_EQ(s.rows[5], 0);
        // Code 174 is the only glyph allowed a zero small-font width. Every other code must be
        // between 2 and 7 columns wide.
        if (code == 174) {
            EXPECT_EQ(s.width, 0);
        } else {
            EXPECT_GE(s.width, 2);
            EXPECT_LE(s.width, 7);
        }
        // Space must be the only medium glyph with no ink. A row counts as inked when any of its
        // bits is set.
        const bool blank = code == 32;
        int ink = 0;
        for (int r = 0; r < 8; ++r) ink += m.rows[static_cast<size_t>(r)] != 0;
        EXPECT_EQ(ink == 0, blank);
        // Bit 0 of each large-font row is its rightmost column. Keeping it clear leaves a
        // one-column gap between neighbouring characters.
        for (int r = 0; r < 10; ++r) {
            EXPECT_EQ(l.rows[static_cast<size_t>(r)] & 0x01,
                      0);  // a column of spacing on the right
        }
    }
    // The range 'A' to 'z' also covers the six codes between 'Z' and 'a'. Those six must be
    // distinct too.
    for (int a = 'A'; a <= 'z'; ++a) {
        for (int b = a + 1; b <= 'z'; ++b) {
            // Whole row arrays are compared, so two glyphs differing in any single row pass.
            EXPECT_NE(MediumFont()[static_cast<size_t>(a)].rows,
                      MediumFont()[static_cast<size_t>(b)].rows)
                << a << " " << b;
        }
    }
}

TEST(Fonts, DrawTextVisitsEveryCellPixelAndAdvances) {
    int pixels = 0, ink = 0, maxX = 0;
    // DrawText reports every pixel of each glyph's cell, both ink and blank, through the callback.
    // It returns the total advance. Two small '!' glyphs are 2 wide each, so the advance is 4.
    // That gives 2 * 2 * 6 = 24 visited pixels, and the last column is 10 + 4 - 1 = 13.
    const int advance = DrawText(SmallFont(), "!!", 10, 5, [&](int x, int y, bool on) {
        ++pixels;
        ink += on;
        maxX = std::max(maxX, x);
        EXPECT_GE(y, 5);
        EXPECT_LT(y, 11);
    });
    EXPECT_EQ(advance, 4);
    EXPECT_EQ(pixels, 2 * 2 * 6);
    EXPECT_EQ(ink, 8);
    EXPECT_EQ(maxX, 13);
    // Every medium glyph is 6 wide, so 18 is three glyphs. The width stops at the embedded NUL
    // even though the string is 7 bytes long.
    EXPECT_EQ(TextWidth(MediumFont(), std::string("abc\0def", 7)), 18);
    // There are only font numbers 0 to 2, so number 3 gives no table.
    EXPECT_EQ(FontByNumber(3), nullptr);
}

}  // namespace
}  // namespace qor::graphics
