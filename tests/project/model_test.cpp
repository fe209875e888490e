// The project model: new names, free entries, pool allocation, reserved words, reset.
#include <gtest/gtest.h>

#include "core/project/Project.h"

namespace qor {
namespace {

// Names are numbered per kind and the first unused number is taken, so "Tile2" comes back between
// Tile1 and Tile3. After Tile2 is set by hand, the two calls give Tile4 and then Tile5 although no
// file got Tile4: a number already handed out is not offered again until Reset.
TEST(ProjectModel, NewNamesSkipUsedNamesAndNeverRestart) {
    Project p;
    p.File(1).Name = "Tile1";
    p.File(2).Name = "Tile3";
    EXPECT_EQ(p.NewName(NameKind::Tile), "Tile2");
    p.File(3).Name = "Tile2";
    EXPECT_EQ(p.NewName(NameKind::Tile), "Tile4");
    EXPECT_EQ(p.NewName(NameKind::Tile), "Tile5");
    // Reset starts the numbering at 1 again, and the Module counter shows each kind keeps its own
    // count.
    p.Reset();
    EXPECT_EQ(p.NewName(NameKind::Tile), "Tile1");
    EXPECT_EQ(p.NewName(NameKind::Module), "Module1");
}

// A nonzero width marks a pool slot as taken. With slots 1 to 492 filled, FreeMapRun gives 0 for
// none, while a single slot is still found at 493.
TEST(ProjectModel, MapRunNeverStartsAbove492) {
    Project p;
    for (int i = 1; i <= 492; ++i) p.Bitmap(i).width = 240;
    EXPECT_EQ(p.FreeMapRun(), 0);
    EXPECT_EQ(p.FreeBitmapSlot(), 493);
    // Freeing slot 100 leaves a one-slot gap, too short for a map's run, so the answer stays 0.
    p.Bitmap(100).width = 0;
    EXPECT_EQ(p.FreeMapRun(), 0);
    p.Reset();
    EXPECT_EQ(p.FreeMapRun(), 1);
}

// Matching ignores case but is for whole words only, so "Looper" is no match. The empty string
// never matches, although slot 89 of the table is empty. "Input" sits at both 57 and 64, so the
// table may hold a word twice.
TEST(ProjectModel, ReservedWordsIgnoreCaseAndEmptySlotNeverMatches) {
    Project p;
    EXPECT_TRUE(p.IsReservedWord("loop"));
    EXPECT_TRUE(p.IsReservedWord("LOOP"));
    EXPECT_TRUE(p.IsReservedWord("MapSprites"));
    EXPECT_FALSE(p.IsReservedWord(""));
    EXPECT_FALSE(p.IsReservedWord("Looper"));
    EXPECT_EQ(p.ReservedWords()[89], "");
    EXPECT_EQ(p.ReservedWords()[57], "Input");
    EXPECT_EQ(p.ReservedWords()[64], "Input");
}

// Reset brings the settings back to their defaults and frees every entry, but the two tile sizes
// survive it.
TEST(ProjectModel, ResetKeepsTileSizesOnly) {
    Project p;
    p.Settings.ProjectName = "Game";
    p.Settings.DefaultTileSize = 16;
    p.Settings.LastTileSize = 32;
    p.Settings.ProjectPath = "/x/y.qpr";
    p.File(5).Name = "A";
    p.Reset();
    EXPECT_EQ(p.Settings.ProjectName, "MyProject");
    EXPECT_EQ(p.Settings.ProjectPath, "");
    EXPECT_EQ(p.Settings.DefaultTileSize, 16);
    EXPECT_EQ(p.Settings.LastTileSize, 32);
    EXPECT_EQ(p.FreeEntry(), 1);
    EXPECT_EQ(p.UsedCount(), 0);
}

}  // namespace
}  // namespace qor
