// The map picture's block addressing and its copy between the pool and the editing grid.
#include <gtest/gtest.h>

#include "SpriteFixture.h"
#include "core/graphics/MapPicture.h"
#include "core/graphics/ScreenPicture.h"
#include "core/sprites/MapSprites.h"

namespace qor::testing {
namespace {

using graphics::MapAddress;
using graphics::MapPixelAddress;

// The 960 x 256 grid is cut into eight 240 x 128 blocks, four across and two down, and each block
// stores its pixels column by column. For 500,200: (500-1)/240 = 2 and (200-1)/128 = 1 give block
// 1*4 + 2 + 1 = 7, and the offsets 19 and 71 inside that block give element 19*128 + 71.
TEST(MapPicture, BlockAddressing) {
    struct Case {
        int x, y;
        MapPixelAddress expected;
    } cases[] = {
        {1, 1, {1, 0}},     {240, 128, {1, 239 * 128 + 127}},  // bottom-right of block 1
        {241, 1, {2, 0}},                                      // top-left of block 2
        {1, 129, {5, 0}},                                      // top-left of block 5
        {721, 129, {8, 0}}, {960, 256, {8, 239 * 128 + 127}}, {500, 200, {7, 19 * 128 + 71}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(MapAddress(c.x, c.y), c.expected);
    }
}

// The grid is column-major with 256 pixels per column, so at(x, y) indexes (x-1)*256 + (y-1); the
// four pixels sit on block corners, and the block bitmaps are checked with zero-based At.
TEST(MapPicture, GridAndBlocksAgreePixelForPixel) {
    Project p;
    const int map = AddMap(p, "World");
    const int link = p.File(map).Link;
    std::vector<int16_t> grid = graphics::ReadMapBlocks(p, link);
    ASSERT_EQ(grid.size(), 960u * 256u);
    auto at = [&](int x, int y) -> int16_t& {
        return grid[static_cast<std::size_t>((x - 1) * 256 + (y - 1))];
    };
    at(240, 128) = ColorBlack;
    at(241, 1) = ColorDarkGrey;
    at(1, 129) = ColorLightGrey;
    at(960, 256) = ColorWhite;

    sprites::StoreMap(p, map, grid, {}, sprites::MapSprites{});
    EXPECT_EQ(p.Bitmap(link).At(239, 127), ColorBlack);
    EXPECT_EQ(p.Bitmap(link + 1).At(0, 0), ColorDarkGrey);
    EXPECT_EQ(p.Bitmap(link + 4).At(0, 0), ColorLightGrey);
    EXPECT_EQ(p.Bitmap(link + 7).At(239, 127), ColorWhite);
    // Counting every non-zero pixel in the eight blocks shows that nothing but the four set pixels
    // was written.
    int inked = 0;
    for (int k = 0; k < 8; ++k)
        for (int16_t v : p.Bitmap(link + k).pixels) inked += v != 0;
    EXPECT_EQ(inked, 4);
    EXPECT_EQ(p.File(map).Text, sprites::MapInfoText({}) + "Bitmaps\r\n");
    EXPECT_TRUE(p.File(map).Modified);
    EXPECT_EQ(graphics::ReadMapBlocks(p, link), grid);
}

// The map control's picture is the screen picture on the whole 960 x 256 grid.
TEST(MapPicture, FillFromColumn500ReachesTheWholeEnclosedArea) {
    graphics::ScreenPicture map(graphics::MapPictureWidth, graphics::MapPictureHeight);
    map.SetSize(graphics::MapPictureWidth, graphics::MapPictureHeight);
    // The wall splits the grid, so the fill from 500,200 must cover columns 1 to 699, that is 699
    // * 256 = 178944 pixels.
    for (int y = 1; y <= 256; ++y) map.Set(700, y, ColorBlack);  // a wall at column 700
    map.MouseDown(graphics::Button::Left, 500, 200, graphics::ToolFill, ColorDarkGrey);
    int grey = 0;
    for (int x = 1; x <= 960; ++x)
        for (int y = 1; y <= 256; ++y) grey += map.At(x, y) == ColorDarkGrey;
    EXPECT_EQ(grey, 699 * 256);
    EXPECT_EQ(map.At(1, 1), ColorDarkGrey);  // well beyond column 256
    EXPECT_EQ(map.At(699, 256), ColorDarkGrey);
    EXPECT_EQ(map.At(701, 1), ColorEmpty);  // behind the wall
}

}  // namespace
}  // namespace qor::testing
