// Tile pixels, transforms, fill, undo history and the editor model kept in step with its entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/graphics/TileEditModel.h"
#include "core/graphics/TilePixels.h"
#include "core/graphics/UndoHistory.h"

namespace qor::graphics {
namespace {

// A tile from rows of characters: '.' 0, 'w' 1, 'l' 2, 'd' 3, '#' 4 (1-based from the top-left).
TileData Drawn(int16_t size, const std::vector<std::string>& rows) {
    TileData t;
    t.size = size;
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            t.At(int(x), int(y)) = int16_t(std::string(".wld#").find(rows[y][x]));
    return t;
}

int Count(const TileData& t, int16_t code) {
    int n = 0;
    for (int16_t p : t.pixels) n += p == code;
    return n;
}

// A tile whose every pixel differs from its neighbours, so any misplaced pixel shows.
TileData Numbered(int16_t size) {
    TileData t;
    t.size = size;
    for (int y = 0; y < TileGrid; ++y)
        for (int x = 0; x < TileGrid; ++x) t.At(x, y) = int16_t((x * 7 + y * 3) % 5);
    return t;
}

TEST(TileTransforms, ShiftsKeepPixelsPushedPastTheSizeSquare) {
    TileData t = Drawn(8, {"#......#", "l.......", ".......d"});
    const TileData right = Transformed(t, TileTransform::ShiftRight);
    EXPECT_EQ(right.At(8, 0), ColorBlack) << "column 8 moved into the invisible column 9";
    EXPECT_EQ(right.At(0, 0), ColorEmpty) << "column 1 is cleared";
    EXPECT_EQ(Transformed(right, TileTransform::ShiftLeft), t);
    EXPECT_EQ(Transformed(Transformed(t, TileTransform::ShiftDown), TileTransform::ShiftUp), t);

    // Shifting the other way first loses the edge column: that is what column 32 := 0 means.
    TileData edge = Numbered(32);
    const TileData left = Transformed(edge, TileTransform::ShiftLeft);
    for (int y = 0; y < TileGrid; ++y) {
        EXPECT_EQ(left.At(31, y), 0);
        EXPECT_EQ(left.At(0, y), edge.At(1, y));
    }
    const TileData up = Transformed(edge, TileTransform::ShiftUp);
    for (int x = 0; x < TileGrid; ++x) EXPECT_EQ(up.At(x, 31), 0);
}

TEST(TileTransforms, MirrorsAndRotationWorkInsideTheSizeSquare) {
    const TileData t = Drawn(8, {"#d......", "l.......", "........", "........", "........",
                                 "........", "........", "w......."});
    const TileData r = Transformed(t, TileTransform::Rotate);
    // Clockwise: the top-left corner goes to the top-right, the bottom-left to the top-left.
    EXPECT_EQ(r.At(7, 0), ColorBlack);
    EXPECT_EQ(r.At(7, 1), ColorDarkGrey);
    EXPECT_EQ(r.At(6, 0), ColorLightGrey);
    EXPECT_EQ(r.At(0, 0), ColorWhite);
    EXPECT_EQ(Transformed(t, TileTransform::MirrorHorizontal).At(7, 0), ColorBlack);
    EXPECT_EQ(Transformed(t, TileTransform::MirrorVertical).At(0, 7), ColorBlack);

    for (int16_t size : {8, 16, 32}) {
        SCOPED_TRACE(size);
        const TileData n = Numbered(size);
        TileData turned = n;
        for (int i = 0; i < 4; ++i) turned = Transformed(turned, TileTransform::Rotate);
        EXPECT_EQ(turned, n) << "four quarter turns";
        EXPECT_NE(Transformed(n, TileTransform::Rotate), n);
        EXPECT_EQ(Transformed(Transformed(n, TileTransform::MirrorHorizontal),
                              TileTransform::MirrorHorizontal),
                  n);
        EXPECT_EQ(Transformed(Transformed(n, TileTransform::MirrorVertical),
                              TileTransform::MirrorVertical),
                  n);
        // Pixels outside the size square never move.
        const TileData m = Transformed(n, TileTransform::Rotate);
        for (int y = 0; y < TileGrid; ++y)
            for (int x = size; x < TileGrid; ++x) EXPECT_EQ(m.At(x, y), n.At(x, y));
    }
    for (const TransformInfo& info : Transforms)
        EXPECT_EQ(TransformByKey(info.key), info.transform);
    EXPECT_FALSE(TransformByKey("spin"));
}

TEST(TileFill, StopsAtTheSizeSquareAndAtOtherColours) {
    TileData t = Drawn(8, {"...#....", "...#....", "####...."});
    t.At(8, 0) = 0;  // the invisible column 9 is transparent too
    TileData filled = t;
    EXPECT_TRUE(FillTile(filled, 1, 1, ColorLightGrey));
    EXPECT_EQ(Count(filled, ColorLightGrey), 6) << "the walled corner only";
    EXPECT_TRUE(FillTile(filled, 6, 1, ColorLightGrey));
    EXPECT_EQ(Count(filled, ColorLightGrey), 64 - 6) << "all but the black wall";
    EXPECT_EQ(filled.At(8, 0), 0) << "outside the size square";

    TileData same = t;
    EXPECT_FALSE(FillTile(same, 4, 1, ColorBlack)) << "the clicked pixel already has the colour";
    EXPECT_EQ(same, t);
    EXPECT_FALSE(FillTile(same, 9, 1, ColorBlack)) << "a click outside the size square";
    EXPECT_EQ(same, t);

    TileData big;
    big.size = 32;
    EXPECT_TRUE(FillTile(big, 32, 32, ColorBlack));
    EXPECT_EQ(Count(big, ColorBlack), 1024);
}

TEST(TileUndoHistory, KeepsTheLastTwentyStates) {
    UndoHistory<int, 20> h;
    h.Keep(0);
    for (int step = 1; step <= 25; ++step) h.Record(step);
    EXPECT_EQ(h.Position(), 20);
    EXPECT_FALSE(h.CanRedo());
    std::vector<int> seen;
    while (const int* s = h.Undo()) seen.push_back(*s);
    EXPECT_EQ(seen.size(), 19u);
    EXPECT_EQ(seen.back(), 6) << "states 6 to 25 are reachable, the first five slid out";
    EXPECT_EQ(h.Position(), 1);
    EXPECT_FALSE(h.CanUndo());
    EXPECT_EQ(*h.Redo(), 7);
    h.Record(100);
    EXPECT_FALSE(h.CanRedo()) << "a new step forgets the redo states";
    EXPECT_EQ(*h.Undo(), 7);
    EXPECT_EQ(*h.Redo(), 100);
}

class TileEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        n = project.FreeEntry();
        ProjectFile& f = project.File(n);
        f.Name = "Hero";
        f.Kind = FileKind::Tile;
        f.Tile = Drawn(8, {"#"});
        f.Tile.name = "Hero";
        model.SetFileNumber(n);
        model.Load(f.Tile);
        tools.Open();
    }
    ProjectFile& entry() { return project.File(n); }
    void Drag(std::vector<std::pair<int, int>> path, MouseButton b = MouseButton::Left) {
        model.MouseDown(path[0].first, path[0].second, b, tools);
        for (size_t i = 1; i < path.size(); ++i)
            model.MouseMove(path[i].first, path[i].second, b, tools);
        model.MouseUp();
    }
    Project project;
    int n = 0;
    TileEditModel model{project};
    ToolState tools;
};

TEST_F(TileEditTest, PencilDragPaintsItsPathIntoTheEntryAsOneStep) {
    EXPECT_FALSE(entry().Modified) << "opening is not a change";
    tools.CurrentColor = ColorDarkGrey;
    Drag({{2, 2}, {6, 2}, {6, 3}});
    for (int x = 2; x <= 6; ++x) EXPECT_EQ(entry().Tile.At(x - 1, 1), ColorDarkGrey) << x;
    EXPECT_EQ(entry().Tile.At(5, 2), ColorDarkGrey);
    EXPECT_EQ(entry().Tile.name, "Hero");
    EXPECT_TRUE(entry().Modified);
    EXPECT_EQ(model.HistoryPosition(), 2);
    ASSERT_TRUE(model.Undo());
    EXPECT_EQ(entry().Tile, project.File(n).Tile);
    EXPECT_EQ(Count(entry().Tile, ColorDarkGrey), 0) << "the opened tile is back";
    EXPECT_EQ(entry().Tile.At(0, 0), ColorBlack);
    EXPECT_FALSE(model.CanUndo());
    EXPECT_TRUE(model.CanRedo());

    Drag({{1, 1}, {1, 2}}, MouseButton::Right);
    EXPECT_EQ(entry().Tile.At(0, 0), ColorEmpty) << "the right button paints transparent";
    EXPECT_FALSE(model.CanRedo());

    tools.CurrentColor = ColorWhite;
    Drag({{3, 3}, {4, 3}});
    tools.CurrentTool = Tool::Eraser;
    Drag({{4, 3}});
    EXPECT_EQ(entry().Tile.At(2, 2), ColorWhite);
    EXPECT_EQ(entry().Tile.At(3, 2), ColorEmpty) << "the eraser paints transparent";
}

TEST_F(TileEditTest, DragsLeavingTheGridAndEmptyGesturesChangeNothing) {
    const TileData before = entry().Tile;
    Drag({{1, 5}, {0, 5}, {-3, 5}, {-3, 40}});
    EXPECT_EQ(Count(entry().Tile, ColorBlack), 2) << "only the pixel pressed on";
    EXPECT_EQ(model.HistoryPosition(), 2);

    tools.CurrentTool = Tool::Selection;
    Drag({{3, 3}, {4, 4}});
    tools.CurrentTool = Tool::Pencil;
    Drag({{1, 5}});  // already black
    EXPECT_EQ(model.HistoryPosition(), 2) << "gestures that change nothing record no step";
    model.Undo();
    EXPECT_EQ(entry().Tile, before);
}

TEST_F(TileEditTest, SizeChangeIsNotAStepAndUndoRestoresTheStepsSize) {
    Drag({{3, 3}});
    model.SetSize(16);
    EXPECT_EQ(entry().Tile.size, 16);
    EXPECT_EQ(project.Settings.LastTileSize, 16);
    EXPECT_EQ(model.HistoryPosition(), 2);
    model.Undo();
    EXPECT_EQ(model.Tile().size, 8);
    model.Redo();
    EXPECT_EQ(model.Tile().size, 8) << "the recorded step had size 8";
    EXPECT_EQ(model.Tile().At(2, 2), ColorBlack);
}

TEST_F(TileEditTest, ClearPasteAndTransformsAreSteps) {
    TileData clip = Drawn(16, {"ww"});
    clip.name = "Other";
    model.Paste(clip);
    EXPECT_EQ(entry().Tile.size, 16);
    EXPECT_EQ(entry().Tile.name, "Hero") << "the entry keeps its own name";
    model.Apply(TileTransform::ShiftRight);
    EXPECT_EQ(entry().Tile.At(2, 0), ColorWhite);
    model.Clear();
    EXPECT_EQ(Count(entry().Tile, 0), 1024);
    EXPECT_EQ(model.HistoryPosition(), 4);
    model.Undo();
    model.Undo();
    EXPECT_EQ(entry().Tile.At(0, 0), ColorWhite);
    model.Undo();
    EXPECT_EQ(entry().Tile.size, 8);
    EXPECT_EQ(entry().Tile.At(0, 0), ColorBlack);
    model.Paste(ToolState::EmptyTile());
    EXPECT_TRUE(model.CanRedo()) << "an empty clipboard pastes nothing";
}

TEST(TileEditNew, StartsWithTheDefaultOrLastSize) {
    Project project;
    project.Settings.LastTileSize = 32;
    EXPECT_EQ(TileEditModel::StartSize(project.Settings), 32);
    project.Settings.DefaultTileSize = 16;
    EXPECT_EQ(TileEditModel::StartSize(project.Settings), 16);
    TileEditModel model(project, 0);  // no entry: edits stay in the model
    model.StartNew();
    ToolState tools;
    tools.Open();
    EXPECT_TRUE(model.MouseDown(16, 16, MouseButton::Left, tools));
    model.MouseUp();
    EXPECT_EQ(model.Tile().size, 16);
    EXPECT_TRUE(model.Undo());
    EXPECT_EQ(Count(model.Tile(), 0), 1024);
}

}  // namespace
}  // namespace qor::graphics
