// The screen control under the mouse: drawing, selection with its ants, copy and paste.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "core/graphics/ToolState.h"
#include "studio/preview/Screen.h"

namespace qor::studio {
namespace {

// Display point of the centre of pixel (x, y).
QPoint At(const Screen& s, int x, int y) {
    // Pixels are numbered from 1 and land on the middle of their display cell: with a scale of 2,
    // pixel (5, 5) maps to (4 * 2 + 1, 4 * 2 + 1) = (9, 9).
    return {(x - 1) * s.scale() + s.scale() / 2, (y - 1) * s.scale() + s.scale() / 2};
}

// Sends a press, a move to the midpoint, a move to the end and a release. The control therefore
// sees moves between press and release, as in a real drag, and not a bare click at two points.
void Drag(Screen& s, QPoint from, QPoint to, Qt::MouseButton b = Qt::LeftButton) {
    QTest::mousePress(&s, b, {}, from);
    QTest::mouseMove(&s, (from + to) / 2);
    QTest::mouseMove(&s, to);
    QTest::mouseRelease(&s, b, {}, to);
}

// The control starts at 160 by 100. View size 1 doubles both sides. Calc size 1 then gives 480 by
// 256. A control constructed with 960 and 256 takes exactly that size.
TEST(ScreenControl, SizeFollowsViewAndCalcSize) {
    Screen s;
    EXPECT_EQ(s.size(), QSize(160, 100));
    s.setViewSize(1);
    EXPECT_EQ(s.size(), QSize(320, 200));
    s.setCalcSize(1);
    EXPECT_EQ(s.size(), QSize(480, 256));
    Screen map(nullptr, 960, 256);
    EXPECT_EQ(map.size(), QSize(960, 256));
}

// The toolbox's swatches show the greys the canvas paints: the light grey the user picks is the
// light grey that appears.
TEST(ScreenControl, CanvasGreysAreTheSwatchGreys) {
    const Screen s;
    for (int code : {int(ColorWhite), int(ColorLightGrey), int(ColorDarkGrey), int(ColorBlack)}) {
        SCOPED_TRACE(code);
        // The mask drops the alpha byte of the canvas colour, so only red, green and blue are
        // compared with the swatch.
        EXPECT_EQ(s.codeColor(code) & 0xFFFFFFu, graphics::Swatches[static_cast<size_t>(code)].rgb);
    }
}

TEST(ScreenControl, PencilStrokeRaisesOneChangeWithThePictureInTheScratch) {
    Screen s;
    s.setViewSize(1);
    s.setTool(graphics::ToolPencil);
    s.setColor(ColorDarkGrey);
    s.show();
    QSignalSpy changes(&s, &Screen::Change);
    Drag(s, At(s, 5, 5), At(s, 15, 5));
    EXPECT_EQ(changes.count(), 1);
    // The scratch bitmap is indexed from 0 while At counts from 1, so display pixel (x, 5) is
    // scratch (x - 1, 4).
    for (int x = 5; x <= 15; ++x) EXPECT_EQ(s.bitmapScratch().At(x - 1, 4), ColorDarkGrey) << x;
    // The grabbed widget shows dark grey as 0x808080, so what is painted agrees with the colour
    // code stored in the scratch.
    EXPECT_EQ(s.grab().toImage().pixel(At(s, 10, 5)), QColor(0x80, 0x80, 0x80).rgb());
}

TEST(ScreenControl, NoDrawingWhenUserDrawIsOff) {
    Screen s;
    s.setAllowUserDraw(false);
    s.setTool(graphics::ToolPencil);
    QSignalSpy changes(&s, &Screen::Change);
    QSignalSpy where(&s, &Screen::mouseAt);
    Drag(s, At(s, 5, 5), At(s, 15, 5));
    EXPECT_EQ(changes.count(), 0);
    // Mouse positions are still reported while drawing is off; only the picture and the Change
    // signal stay untouched.
    EXPECT_GT(where.count(), 0);
    EXPECT_EQ(s.picture().At(5, 5), 0);
    // Both numbers are padded to three characters and joined by a semicolon.
    EXPECT_EQ(Screen::coordinateText(12, 34), " 12; 34");
}

// An 8 by 8 black block is selected, copied, pasted and moved by (100, 50), then committed; black
// pixels total 64 + 64 = 128.
TEST(ScreenControl, SelectionDragCopyPasteAndTheAntsTimer) {
    Screen s;
    s.setViewSize(1);
    s.show();
    for (int x = 1; x <= 8; ++x)
        for (int y = 1; y <= 8; ++y) s.picture().Set(x, y, ColorBlack);
    s.ReDraw();
    QSignalSpy selection(&s, &Screen::selectionChanged);
    s.setTool(graphics::ToolSelect);
    Drag(s, At(s, 1, 1), At(s, 8, 8));
    ASSERT_TRUE(s.selectVar());
    EXPECT_TRUE(s.antsRunning());
    ASSERT_EQ(selection.count(), 1);
    EXPECT_TRUE(selection.at(0).at(0).toBool());
    s.Copy(false);
    EXPECT_EQ(Screen::selectionClipboard().width, 8);
    EXPECT_EQ(Screen::selectionClipboard().height, 8);

    QSignalSpy changes(&s, &Screen::Change);
    s.PastingYap();
    s.setTool(graphics::ToolMove);
    Drag(s, At(s, 4, 4), At(s, 104, 54));
    // The moved paste floats above the picture, so no Change is raised until SelecDurdur commits
    // it.
    EXPECT_EQ(changes.count(), 0);  // still floating
    s.SelecDurdur();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_FALSE(s.antsRunning());
    EXPECT_FALSE(selection.last().at(0).toBool());
    int black = 0;
    for (int16_t v : s.bitmapScratch().pixels) black += v == ColorBlack;
    EXPECT_EQ(black, 128);
    // Scratch (100, 50) is 0-based, so it is 1-based pixel (101, 51), the top-left of the block
    // moved from (1, 1) by (100, 50).
    EXPECT_EQ(s.bitmapScratch().At(100, 50), ColorBlack);
}

TEST(ScreenControl, AntsMarchWhileSelected) {
    Screen s;
    s.show();
    s.SelectAll();
    const int phase = s.picture().Phase();
    // The picture's phase must advance within a second while a selection exists, which shows the
    // ants timer is running.
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.picture().Phase() != phase; }, 1000));
    EXPECT_TRUE(s.antsRunning());
    s.setTool(graphics::ToolFill);  // any drawing tool ends the selection
    QTest::mouseClick(&s, Qt::LeftButton, {}, At(s, 3, 3));
    EXPECT_FALSE(s.antsRunning());
    EXPECT_FALSE(s.selectVar());
}

}  // namespace
}  // namespace qor::studio
