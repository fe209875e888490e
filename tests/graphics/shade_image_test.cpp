// The shade filter's presets and rule, and tile pictures for PNG exchange.
#include <gtest/gtest.h>

#include "core/graphics/ShadeFilter.h"
#include "core/graphics/TileImage.h"

namespace qor::graphics {
namespace {

TEST(ShadeFilter, PresetsAroundOneBlackPixel) {
    struct Case {
        const char* preset;
        int x, y;     // the black pixel, 0-based
        int painted;  // number of pixels turned dark grey
    };
    const Case cases[] = {
        {"Ombre", 5, 5, 2},     {"Contour", 5, 5, 8},
        {"Contour", 31, 10, 5},  // column 32: nothing to its right
        {"Contour", 0, 0, 3},   {"Ombre", 31, 31, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.preset) + " at " + std::to_string(c.x) + "," +
                     std::to_string(c.y));
        TileData t;
        t.size = 32;
        t.At(c.x, c.y) = ColorBlack;
        const TileData r = ApplyShade(t, ApplyPreset(c.preset, ShadeRule{}));
        int painted = 0;
        for (int16_t p : r.pixels) painted += p == ColorDarkGrey;
        EXPECT_EQ(painted, c.painted);
        EXPECT_EQ(r.At(c.x, c.y), ColorBlack);
    }
    TileData t;
    t.At(5, 5) = ColorBlack;
    t.At(6, 5) = ColorWhite;  // right: not checked by "Ombre"
    t.At(5, 6) = ColorWhite;  // bottom: white is not among B1 to B3
    const TileData r = ApplyShade(t, ApplyPreset("Ombre", ShadeRule{}));
    EXPECT_EQ(r.At(6, 6), ColorDarkGrey);
    EXPECT_EQ(r.At(5, 6), ColorWhite);
    EXPECT_EQ(r.At(6, 5), ColorWhite);
}

TEST(ShadeFilter, PaintedPixelsDoNotPaintFurtherAndUserRulesApply) {
    ShadeRule rule = ApplyPreset("Contour", ShadeRule{});
    rule.when = ColorEmpty;
    TileData t;
    for (int x = 0; x < 32; ++x) t.At(x, 10) = ColorBlack;  // a black line splits the grid
    t.At(3, 3) = ColorLightGrey;
    const TileData r = ApplyShade(t, rule);
    EXPECT_EQ(r.At(3, 3), ColorDarkGrey) << "a light grey pixel next to transparent ones";
    EXPECT_EQ(r.At(0, 0), ColorDarkGrey) << "transparent pixels grow into N";
    EXPECT_EQ(r.At(4, 10), ColorBlack) << "black is not among B1 to B3";

    // One pass only: a dark grey result never counts as a source of further painting.
    ShadeRule chain = ApplyPreset("Ombre", ShadeRule{});
    chain.when = ColorDarkGrey;
    chain.paint = ColorDarkGrey;
    TileData c;
    c.At(0, 0) = ColorDarkGrey;
    const TileData once = ApplyShade(c, chain);
    EXPECT_EQ(once.At(1, 1), ColorDarkGrey);
    EXPECT_EQ(once.At(2, 2), ColorEmpty);

    const ShadeRule kept = ApplyPreset("Impressionist", rule);
    EXPECT_EQ(kept, rule);
    EXPECT_EQ(NextShadeColor(4), 0);
    EXPECT_EQ(NextShadeColor(2), 3);
}

TEST(TilePicture, RoundTripAndNearestGreys) {
    TileData t;
    t.size = 16;
    for (int i = 0; i < 16; ++i) t.At(i, i) = int16_t(i % 5);
    t.At(20, 20) = ColorBlack;  // outside the size square: not part of the picture
    const RgbaPicture p = PictureOfTile(t);
    ASSERT_EQ(p.width, 16);
    EXPECT_EQ(p.bytes[3], 0) << "transparent";
    EXPECT_EQ(p.bytes[(1 * 16 + 1) * 4], 255);
    EXPECT_EQ(p.bytes[(2 * 16 + 2) * 4], 170);
    EXPECT_EQ(p.bytes[(3 * 16 + 3) * 4], 85);
    EXPECT_EQ(p.bytes[(4 * 16 + 4) * 4 + 3], 255);
    auto back = TileFromPicture(p);
    ASSERT_TRUE(back.Ok()) << back.Message();
    TileData expected = t;
    expected.At(20, 20) = 0;
    EXPECT_EQ(*back, expected);

    struct Case {
        uint8_t r, g, b, a;
        int16_t code;
    };
    const Case cases[] = {
        {255, 0, 0, 255, ColorDarkGrey},   // red is dark (brightness 76)
        {0, 255, 0, 255, ColorLightGrey},  // green is bright (150)
        {250, 250, 240, 255, ColorWhite}, {20, 20, 30, 255, ColorBlack},
        {0, 0, 0, 127, ColorEmpty},       {0, 0, 0, 128, ColorBlack},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CodeOfPixel(c.r, c.g, c.b, c.a), c.code) << int(c.r) << "," << int(c.g);
}

TEST(TilePicture, RefusesPicturesThatAreNotTileSquares) {
    for (auto [w, h] : {std::pair{8, 9}, {24, 24}, {64, 64}, {0, 0}}) {
        RgbaPicture p{w, h, std::vector<uint8_t>(size_t(w * h * 4))};
        const auto r = TileFromPicture(p);
        ASSERT_FALSE(r.Ok());
        EXPECT_EQ(r.Message(), NotATileMessage(w, h));
    }
    EXPECT_EQ(NotATileMessage(8, 9),
              "The picture is 8 x 9 pixels; a tile must be a square of 8, 16 or 32 pixels");
}

}  // namespace
}  // namespace qor::graphics
