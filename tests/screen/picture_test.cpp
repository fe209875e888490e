// The picture model: element order, tools, selection, move, paste, text and the history.
#include <gtest/gtest.h>

#include <set>

#include "core/graphics/CalculatorFonts.h"
#include "core/graphics/ScreenPicture.h"

namespace qor::graphics {
namespace {

// Counts only stored pixels, over the whole grid including pixels hidden by a smaller model size,
// so a preview that leaked into the stored picture would show up here.
int CountCode(const ScreenPicture& p, int16_t code) {
    int n = 0;
    for (int16_t v : p.Pixels()) n += v == code;
    return n;
}

// A tile previewed across the edges shows what the calculator shows: the part on the screen,
// nothing wrapped to the other side, the picture through its transparent pixels.
TEST(ScreenPicture, TilePreviewIsCutAtTheEdgesAndTransparentWhereTheTileIs) {
    // A 16 x 16 checkerboard: cells with an even i + j are transparent (ColorEmpty), those with an
    // odd i + j are black.
    TileData tile;
    tile.size = 16;
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j)
            tile.At(i, j) = static_cast<int16_t>((i + j) % 2 == 0 ? ColorEmpty : ColorBlack);
    for (const auto& [width, height] : {std::pair{160, 100}, std::pair{240, 128}}) {
        ScreenPicture p;
        p.SetSize(width, height);
        p.PutFantomTile(tile, height - 4, width - 6);  // row, column: 6 x 4 pixels on screen
        int shown = 0;
        // Scans the full 240 x 128 grid even for the 160 x 100 model, so a preview wrapped to the
        // other side or drawn past the visible edge would be counted.
        for (int x = 1; x <= 240; ++x) {
            for (int y = 1; y <= 128; ++y) {
                const int16_t v = p.PreviewAt(x, y);
                if (v == ScreenPicture::kNoPreview) continue;
                ++shown;
                // i and j are the tile cell under (x, y), taking the tile's origin at column width
                // - 6 and row height - 4 in these 1-based coordinates.
                const int i = x - (width - 6), j = y - (height - 4);
                EXPECT_TRUE(i >= 0 && j >= 0 && i < 16 && j < 16) << x << "," << y;
                EXPECT_EQ(v, ColorBlack) << x << "," << y;
            }
        }
        // Cells i = 0..6 by j = 0..4 give 35, of which 17 have an odd i + j; integer division
        // turns 35 / 2 into that 17.
        EXPECT_EQ(shown, 7 * 5 / 2);  // the odd (i + j) of the 7 x 5 visible cells
    }
}

// Index (x - 1) * height + (y - 1): Set(3, 5) on the 128-high grid lands at 2 * 128 + 4 = 260, and
// ToBitmap keeps that same layout.
TEST(ScreenPicture, ElementOrderIsColumnAfterColumn) {
    ScreenPicture p;
    p.Set(3, 5, ColorBlack);
    EXPECT_EQ(p.Pixels()[2 * 128 + 4], ColorBlack);
    TiBitmapData b;
    p.ToBitmap(b);
    EXPECT_EQ(b.pixels[2 * 128 + 4], ColorBlack);
    ScreenPicture map(960, 256);
    map.Set(241, 129, ColorDarkGrey);
    EXPECT_EQ(map.Pixels()[240 * 256 + 128], ColorDarkGrey);
}

TEST(ScreenPicture, LinePlotsOnePixelPerStepOfTheLongerAxis) {
    struct Case {
        int x1, y1, x2, y2;
        size_t count;
    };
    // The count is the longer axis plus one: 10,10 to 13,20 spans 10 rows, so 11 points in either
    // direction; 1,1 to 8,8 gives 8.
    for (const Case& c : {Case{10, 10, 13, 20, 11}, Case{13, 20, 10, 10, 11}, Case{1, 1, 1, 1, 1},
                          Case{5, 5, 1, 5, 5}, Case{1, 1, 8, 8, 8}}) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2);
        const auto pts = LinePoints(c.x1, c.y1, c.x2, c.y2);
        ASSERT_EQ(pts.size(), c.count);
        EXPECT_EQ(pts.front(), (PixelPoint{c.x1, c.y1}));
        EXPECT_EQ(pts.back(), (PixelPoint{c.x2, c.y2}));
        std::set<int> rows, columns;
        for (auto q : pts) rows.insert(q.y), columns.insert(q.x);
        // As many distinct rows or columns as points means exactly one pixel for each step along
        // the longer axis.
        EXPECT_EQ(std::max(rows.size(), columns.size()), c.count);
    }
    // The error term starts at half the long axis and steps when it exceeds it.
    const auto pts = LinePoints(10, 10, 13, 20);
    // Over ten rows x steps three times, at rows 12, 16 and 19.
    const std::vector<int> xs = {10, 10, 11, 11, 11, 11, 12, 12, 12, 13, 13};
    for (size_t i = 0; i < pts.size(); ++i) EXPECT_EQ(pts[i].x, xs[i]) << "row " << pts[i].y;
}

TEST(ScreenPicture, LineToolPreviewsWhileDraggingAndStoresOnRelease) {
    ScreenPicture p;
    p.MouseDown(Button::Left, 10, 10, ToolLine, ColorBlack);
    p.MouseMove(Button::Left, 30, 10, ToolLine, ColorBlack);
    EXPECT_EQ(CountCode(p, ColorBlack), 0);
    EXPECT_EQ(p.PreviewAt(30, 10), ColorBlack);
    // The stored line runs to the release point (13, 20), not to the last dragged point, which is
    // why 11 black pixels appear, the same count as the 10,10 to 13,20 case above.
    const PictureEffect e = p.MouseUp(Button::Left, 13, 20, ToolLine, ColorBlack);
    EXPECT_TRUE(e.changed);
    EXPECT_EQ(CountCode(p, ColorBlack), 11);
    EXPECT_FALSE(p.HasPreview());
}

TEST(ScreenPicture, PencilPaintsColourWithLeftAndWhiteWithRight) {
    ScreenPicture p;
    EXPECT_TRUE(p.MouseDown(Button::Left, 5, 5, ToolPencil, ColorDarkGrey).changed);
    EXPECT_EQ(p.At(5, 5), ColorDarkGrey);
    p.MouseUp(Button::Left, 5, 5, ToolPencil, ColorDarkGrey);
    p.MouseDown(Button::Right, 5, 5, ToolPencil, ColorDarkGrey);
    EXPECT_EQ(p.At(5, 5), ColorWhite);
    // A quick stroke leaves no gaps between the sampled points.
    p.MouseMove(Button::Right, 15, 5, ToolPencil, ColorDarkGrey);
    for (int x = 5; x <= 15; ++x) EXPECT_EQ(p.At(x, 5), ColorWhite) << x;
    // Outside the TI-89 area nothing is painted.
    p.SetSize(160, 100);
    p.MouseDown(Button::Left, 200, 50, ToolPencil, ColorBlack);
    // The code 0 means the grid cell was never written.
    EXPECT_EQ(p.At(200, 50), 0);
}

TEST(ScreenPicture, FillStaysInsideTheVisibleAreaAndIgnoresItsOwnColour) {
    ScreenPicture p;
    p.SetSize(160, 100);
    // Column 50 cuts the 160 x 100 area in two, so the fill from (10, 10) covers only columns 1 to
    // 49 over all 100 rows: 4900 pixels.
    for (int y = 1; y <= 100; ++y) p.Set(50, y, ColorBlack);  // a wall
    p.MouseDown(Button::Left, 10, 10, ToolFill, ColorLightGrey);
    EXPECT_EQ(CountCode(p, ColorLightGrey), 49 * 100);
    EXPECT_EQ(p.At(51, 1), 0);
    EXPECT_EQ(p.At(161, 1), 0);  // hidden pixels untouched
    // The start pixel already has the fill colour, so the fill reports no change.
    EXPECT_FALSE(p.MouseDown(Button::Left, 10, 10, ToolFill, ColorLightGrey).changed);
    // A whole-grid fill finishes without recursion.
    ScreenPicture map(960, 256);
    EXPECT_TRUE(map.Fill(480, 128, ColorBlack));
    EXPECT_EQ(CountCode(map, ColorBlack), 960 * 256);
}

// The fill against a plain pixel-by-pixel flood fill, on speckled pictures whose areas wind
// around each other (runs that split and join again, holes, diagonal gaps that do not connect).
TEST(ScreenPicture, FillMatchesAPlainFloodFillOnTangledAreas) {
    uint32_t seed = 12345;
    // A fixed seed makes every run draw the same twenty pictures.
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        ScreenPicture p;
        p.SetSize(160, 100);  // the grid stays 240 x 128: its hidden pixels must stay untouched
        for (int x = 1; x <= 240; ++x)
            for (int y = 1; y <= 128; ++y)
                p.Set(x, y, static_cast<int>(next() % 100) < 40 + round ? ColorBlack : ColorEmpty);
        // The start is drawn inside the visible 160 x 100 area, where the fill may act.
        const int sx = 1 + static_cast<int>(next() % 160), sy = 1 + static_cast<int>(next() % 100);
        const int16_t target = p.At(sx, sy);
        std::vector<int16_t> expected = p.Pixels();
        auto cell = [&](int x, int y) -> int16_t& {
            // The same column-after-column layout as Pixels(), with height 128 because SetSize
            // leaves the grid at 240 x 128.
            return expected[static_cast<std::size_t>((x - 1) * 128 + (y - 1))];
        };
        std::vector<PixelPoint> todo{{sx, sy}};
        // Each pixel is marked before it is pushed, so none is visited twice. The fill colour is
        // neither black nor empty, so a marked pixel can never match the target again.
        cell(sx, sy) = ColorLightGrey;
        while (!todo.empty()) {
            const PixelPoint q = todo.back();
            todo.pop_back();
            for (const PixelPoint n : {PixelPoint{q.x - 1, q.y}, PixelPoint{q.x + 1, q.y},
                                       PixelPoint{q.x, q.y - 1}, PixelPoint{q.x, q.y + 1}}) {
                // Only the four side neighbours are followed, so diagonal gaps do not connect
                // areas; bounds are the visible area, not the grid.
                if (n.x < 1 || n.y < 1 || n.x > 160 || n.y > 100 || cell(n.x, n.y) != target)
                    continue;
                cell(n.x, n.y) = ColorLightGrey;
                todo.push_back(n);
            }
        }
        ASSERT_TRUE(p.Fill(sx, sy, ColorLightGrey));
        // The whole grid is compared, so a change to a hidden pixel would fail the test as well.
        EXPECT_TRUE(p.Pixels() == expected);
    }
}

TEST(ScreenPicture, EraserWhitensFiveByFiveAroundTheMouse) {
    ScreenPicture p;
    // The 5 x 5 square centred on (1, 1) keeps only x and y from 1 to 3: nine pixels.
    p.MouseDown(Button::Left, 1, 1, ToolEraser, ColorBlack);  // clipped at the corner
    EXPECT_EQ(CountCode(p, ColorWhite), 9);
    p.MouseMove(Button::Left, 20, 20, ToolEraser, ColorBlack);
    // The move adds exactly the 25 pixels around (20, 20) and none along the way from (1, 1).
    EXPECT_EQ(CountCode(p, ColorWhite), 9 + 25);
    EXPECT_EQ(p.At(22, 22), ColorWhite);
    EXPECT_EQ(p.At(23, 22), 0);
}

TEST(ScreenPicture, CopyPastePlacesTheWholeArea) {
    ScreenPicture p;
    SelectionClipboard clip;
    for (int x = 1; x <= 8; ++x)
        for (int y = 1; y <= 8; ++y) p.Set(x, y, ColorBlack);
    p.MouseDown(Button::Left, 1, 1, ToolSelect, 4);
    p.MouseMove(Button::Left, 8, 8, ToolSelect, 4);
    p.MouseUp(Button::Left, 8, 8, ToolSelect, 4);
    ASSERT_TRUE(p.Selecting());
    // Copy without cut, so the original 8 x 8 block stays where it was.
    p.Copy(clip, false);
    EXPECT_EQ(clip.width, 8);
    EXPECT_EQ(clip.height, 8);
    p.StartPaste(clip);
    EXPECT_TRUE(p.Pasting());
    // Dragged with the move tool to (101, 51), then placed.
    p.MouseDown(Button::Left, 2, 2, ToolMove, 4);
    // The drag moves by (100, 50), taking the block's corner from (1, 1) to (101, 51).
    p.MouseMove(Button::Left, 102, 52, ToolMove, 4);
    EXPECT_EQ(p.FloatingAt(101, 51), ColorBlack);
    // Before StopSelection the pasted block floats and the grid under it is still unwritten.
    EXPECT_EQ(p.At(101, 51), 0);
    EXPECT_TRUE(p.StopSelection().changed);
    // 64 original pixels plus 64 pasted ones; the pasted block ends at (108, 58).
    EXPECT_EQ(CountCode(p, ColorBlack), 128);
    EXPECT_EQ(p.At(108, 58), ColorBlack);
    EXPECT_EQ(p.At(109, 58), 0);
}

// A paste that keeps the picture under its transparent pixels (a tile dropped on a map) changes
// only the pixels it has; an ordinary paste places the transparent ones too.
TEST(ScreenPicture, ATransparentPixelOfAKeepingPasteLeavesThePictureAsItWas) {
    for (const bool keeps : {true, false}) {
        SCOPED_TRACE(keeps);
        ScreenPicture p;
        for (int x = 1; x <= 4; ++x)
            for (int y = 1; y <= 4; ++y) p.Set(x, y, ColorDarkGrey);
        SelectionClipboard clip;
        clip.width = clip.height = 2;
        // Column after column: (1,1) black, (1,2) transparent, (2,1) transparent, (2,2) white.
        clip.pixels = {ColorBlack, ColorEmpty, ColorEmpty, ColorWhite};  // column after column
        p.StartPaste(clip, keeps);
        EXPECT_EQ(p.FloatingAt(1, 2), keeps ? ScreenPicture::kNoPreview : int16_t{ColorEmpty})
            << "the pending paste shows the picture through its transparent pixels";
        EXPECT_TRUE(p.StopSelection().changed);
        EXPECT_EQ(p.At(1, 1), ColorBlack);
        EXPECT_EQ(p.At(2, 2), ColorWhite);
        EXPECT_EQ(p.At(1, 2), keeps ? ColorDarkGrey : ColorEmpty);
        EXPECT_EQ(p.At(2, 1), keeps ? ColorDarkGrey : ColorEmpty);
        EXPECT_EQ(p.At(3, 3), ColorDarkGrey);
        // The next paste is an ordinary one again.
        p.StartPaste(clip);
        EXPECT_EQ(p.FloatingAt(1, 2), ColorEmpty);
    }
}

TEST(ScreenPicture, CutClearsTheAreaToEmpty) {
    ScreenPicture p;
    SelectionClipboard clip;
    p.Set(3, 3, ColorBlack);
    // The corners are put in order, giving columns and rows 2 to 4 and a width of 3; Copy acts
    // while the selection is still being dragged, with no MouseUp.
    p.MouseDown(Button::Left, 4, 4, ToolSelect, 4);  // corners given in reverse
    p.MouseMove(Button::Left, 2, 2, ToolSelect, 4);
    EXPECT_TRUE(p.Copy(clip, true).changed);
    EXPECT_EQ(clip.width, 3);
    // Clipboard coordinates count from 0 at the selection's top left, so (1, 1) is the picture's
    // (3, 3).
    EXPECT_EQ(clip.At(1, 1), ColorBlack);
    EXPECT_EQ(p.At(3, 3), 0);
}

TEST(ScreenPicture, MoveLeavesACopyBehind) {
    ScreenPicture p;
    p.Set(5, 5, ColorDarkGrey);
    p.MouseDown(Button::Left, 4, 4, ToolSelect, 4);
    p.MouseMove(Button::Left, 6, 6, ToolSelect, 4);
    p.MouseUp(Button::Left, 6, 6, ToolSelect, 4);
    p.MouseDown(Button::Left, 5, 5, ToolMove, 4);
    p.MouseMove(Button::Left, 25, 15, ToolMove, 4);
    EXPECT_TRUE(p.Moving());
    // The drag by (20, 10) takes the selection's first corner from (4, 4) to (24, 14).
    EXPECT_EQ((p.Corner1()), (PixelPoint{24, 14}));
    p.MouseUp(Button::Left, 25, 15, ToolMove, 4);
    // A second drag of the same selection keeps the area first taken.
    p.MouseDown(Button::Left, 25, 15, ToolMove, 4);
    p.MouseMove(Button::Left, 35, 15, ToolMove, 4);
    EXPECT_TRUE(p.FinishPending().changed);
    EXPECT_EQ(p.At(5, 5), ColorDarkGrey);
    EXPECT_EQ(p.At(35, 15), ColorDarkGrey);
    // The second drag moved the same floating area on by (10, 0), so nothing was stored at (25,
    // 15) and the pixel lands only at (35, 15) when FinishPending places it.
    EXPECT_EQ(p.At(25, 15), 0);
}

TEST(ScreenPicture, RightButtonWithMoveToolStartsASelection) {
    ScreenPicture p;
    const PictureEffect e = p.MouseDown(Button::Right, 7, 9, ToolMove, 4);
    // switchToSelect asks the caller to change tool, which is why the next move passes ToolSelect.
    EXPECT_TRUE(e.switchToSelect);
    EXPECT_TRUE(p.Selecting());
    p.MouseMove(Button::Right, 17, 19, ToolSelect, 4);
    EXPECT_EQ(p.Corner2(), (PixelPoint{17, 19}));
}

TEST(ScreenPicture, ClickWithoutMovementStopsTheSelection) {
    ScreenPicture p;
    p.MouseDown(Button::Left, 7, 9, ToolSelect, 4);
    EXPECT_TRUE(p.Selecting());
    p.MouseUp(Button::Left, 7, 9, ToolSelect, 4);
    EXPECT_FALSE(p.Selecting());
}

TEST(ScreenPicture, SelectAllFollowsTheModelAndSizeChangesKeepHiddenPixels) {
    ScreenPicture p;
    p.Set(200, 120, ColorBlack);
    p.SetSize(160, 100);
    p.SelectAll();
    EXPECT_EQ(p.Corner1(), (PixelPoint{1, 1}));
    EXPECT_EQ(p.Corner2(), (PixelPoint{160, 100}));
    EXPECT_EQ(p.Pixels().size(), 240u * 128u);
    // SetSize changes only the visible area; the 240 x 128 grid keeps the pixel at (200, 120),
    // which shows again at full size.
    p.SetSize(240, 128);
    EXPECT_EQ(p.At(200, 120), ColorBlack);
    p.SelectAll();
    EXPECT_EQ(p.Corner2(), (PixelPoint{240, 128}));
}

TEST(ScreenPicture, AntsWalkEveryThirdPointFromThePhase) {
    ScreenPicture p;
    p.MouseDown(Button::Left, 1, 1, ToolSelect, 4);
    p.MouseMove(Button::Left, 7, 4, ToolSelect, 4);
    auto has = [](const std::vector<PixelPoint>& v, PixelPoint q) {
        return std::find(v.begin(), v.end(), q) != v.end();
    };
    // At phase 0 the point (4, 1) is an ant and (5, 1) is not; one AdvancePhase shifts the ants by
    // one point, and three bring the phase back to 0.
    EXPECT_TRUE(has(p.AntPoints(), {4, 1}));
    EXPECT_FALSE(has(p.AntPoints(), {5, 1}));
    p.AdvancePhase();
    EXPECT_TRUE(has(p.AntPoints(), {5, 1}));
    p.AdvancePhase();
    p.AdvancePhase();
    EXPECT_EQ(p.Phase(), 0);
}

TEST(ScreenPicture, GetTileCopiesFromTheFirstCorner) {
    ScreenPicture p;
    p.Set(10, 20, ColorBlack);
    p.Set(17, 27, ColorLightGrey);
    p.MouseDown(Button::Left, 10, 20, ToolSelect, 4);
    p.MouseMove(Button::Left, 12, 22, ToolSelect, 4);
    // The tile is taken 8 x 8 from the first corner (10, 20), beyond the 3 x 3 selection, so (17,
    // 27) is its cell (7, 7).
    const TileData t = p.GetTile(8);
    EXPECT_EQ(t.size, 8);
    EXPECT_EQ(t.At(0, 0), ColorBlack);
    EXPECT_EQ(t.At(7, 7), ColorLightGrey);
    // The selection's second corner is moved to match the tile's size.
    EXPECT_EQ(p.Corner2(), (PixelPoint{17, 27}));
}

TEST(ScreenPicture, DrawStringAdvancesByGlyphWidthsAndPaintsCellsWhite) {
    struct Case {
        const char* text;
        int font;
        int advance;
    };
    for (const Case& c :
         {Case{"!!", 0, 4}, Case{"AB", 1, 12}, Case{"AB", 2, 16}, Case{"AB", 3, 0}}) {
        SCOPED_TRACE(testing::Message() << c.text << " font " << c.font);
        ScreenPicture p;
        // The return is the total advance: 2 pixels for each '!' in font 0, 12 and 16 for "AB" in
        // fonts 1 and 2, and 0 in font 3, which leaves no preview.
        EXPECT_EQ(p.DrawString(c.text, 10, 20, ColorBlack, c.font), c.advance);
        EXPECT_EQ(p.HasPreview(), c.advance > 0);
        EXPECT_EQ(CountCode(p, ColorBlack), 0);  // previews are never stored
    }
    ScreenPicture p;
    p.DrawString("!", 1, 1, ColorDarkGrey, 0);
    EXPECT_EQ(p.PreviewAt(2, 1), ColorDarkGrey);  // row byte 64: column 2
    EXPECT_EQ(p.PreviewAt(1, 1), ColorWhite);
    // The glyph's cell ends after column 2, so column 3 has no preview.
    EXPECT_EQ(p.PreviewAt(3, 1), ScreenPicture::kNoPreview);
}

TEST(ScreenPicture, PutBitmapCopiesCodesZeroIncluded) {
    ScreenPicture p;
    p.Set(1, 1, ColorBlack);
    TiBitmapData b;
    b.width = 160;
    b.height = 100;
    // At is 0-based here, so the bitmap's (1, 0) lands on the picture's (2, 1) when placed at (1,
    // 1).
    b.At(1, 0) = ColorDarkGrey;
    p.PutBitmap(b, 1, 1);
    // The bitmap's 0 code overwrites the black pixel instead of leaving it.
    EXPECT_EQ(p.At(1, 1), 0);
    EXPECT_EQ(p.At(2, 1), ColorDarkGrey);
}

}  // namespace
}  // namespace qor::graphics

namespace qor::graphics {
namespace {

// The large font's printable glyphs are drawn for it: distinct, inked, in the 7 x 10 area, with
// descenders below the capitals' baseline.
TEST(LargeFont, PrintableGlyphsAreItsOwn) {
    const FontTable& large = LargeFont();
    // The index of the lowest of the 10 rows with ink, or -1 for a blank glyph.
    auto lowestInk = [&](int code) {
        int lowest = -1;
        for (int r = 0; r < 10; ++r)
            if (large[static_cast<size_t>(code)].rows[static_cast<size_t>(r)] != 0) lowest = r;
        return lowest;
    };
    for (int code = 33; code < 127; ++code) {
        SCOPED_TRACE(code);
        EXPECT_GE(lowestInk(code), 0);
        // Each glyph from 33 to 126 is compared with every later one, so any two identical glyphs
        // fail.
        for (int other = code + 1; other < 127; ++other)
            EXPECT_NE(large[static_cast<size_t>(code)].rows, large[static_cast<size_t>(other)].rows)
                << other;
    }
    EXPECT_EQ(lowestInk('A'), 7);
    // The descender of 'g' reaches two rows below the baseline of 'A', at row 7.
    EXPECT_EQ(lowestInk('g'), 9);
    EXPECT_EQ(lowestInk(' '), -1);
    EXPECT_NE(large['A'].rows, MediumFont()['A'].rows);
}

}  // namespace
}  // namespace qor::graphics
