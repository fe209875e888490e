// The map document: what it stores, when the map counts as modified, placements found by name
// when sprites are renamed or removed, its history, and Discard.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "SpriteFixture.h"
#include "core/graphics/EntryBaseline.h"
#include "core/graphics/MapPicture.h"
#include "core/project/ProjectEdits.h"
#include "core/project/ProjectIO.h"
#include "core/sprites/MapDocument.h"

namespace qor::testing {
namespace {

using sprites::MapDocument;

class MapDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        AddTile(p, "A");
        hero = AddSprite(p, "Hero", {"Walk", "Jump"}, {{1, "A"}, {2, "A"}});
        map = AddMap(p, "World", sprites::MapInfoText({}) + "Bitmaps\r\n");
    }
    ProjectFile& entry() { return p.File(map); }
    int Count(const std::string& text, const std::string& what) {
        int n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    Project p;
    int hero = 0, map = 0;
};

TEST_F(MapDocumentTest, OpeningAndStoringNothingNewLeavesTheMapUnmodified) {
    // An old map without a MapInfo block is shown with the opening values but not rewritten.
    entry().Text = "Bitmaps\r\n";
    {
        MapDocument doc(p, map);
        EXPECT_EQ(doc.Info().width, 4);
        doc.PictureChanged();    // a click that changed no pixel
        doc.ChangeSize(+1, +1);  // already 4 x 2
        EXPECT_FALSE(doc.CanUndo());
    }
    EXPECT_FALSE(entry().Modified);
    EXPECT_EQ(entry().Text, "Bitmaps\r\n");

    MapDocument doc(p, map);
    doc.Picture().Set(3, 4, ColorBlack);
    doc.PictureChanged();
    EXPECT_TRUE(entry().Modified);
    const graphics::MapPixelAddress a = graphics::MapAddress(3, 4);
    EXPECT_EQ(p.Bitmap(entry().Link + a.block - 1).pixels[static_cast<std::size_t>(a.element)],
              ColorBlack);
    EXPECT_EQ(entry().Text.substr(0, 7), "MapInfo");
}

TEST_F(MapDocumentTest, PlacementsAreNamedFromTheSpriteAndFollowItsRenameAndRemoval) {
    MapDocument doc(p, map);
    ASSERT_TRUE(doc.AddPlacement(hero, 2, 5, 6));
    EXPECT_NE(entry().Text.find("Sprite\r\nHero1               \r\nHero\r\n 5\r\n 6\r\nJump"),
              std::string::npos);

    RenameMember(p, "Hero", "Gold");
    EXPECT_TRUE(doc.ProjectChanged());
    ASSERT_TRUE(doc.AddPlacement(hero, 1, 7, 8));
    EXPECT_EQ(doc.Placements().At(2).name.Trimmed(), "Gold2");
    EXPECT_EQ(Count(entry().Text, "\r\nGold\r\n"), 2);

    // Removed: the placements keep their sprite and action lines; a new one is refused.
    RemoveMember(p, hero);
    EXPECT_TRUE(doc.ProjectChanged());
    EXPECT_EQ(doc.Placements().At(1).sprite, 0);
    const Status refused = doc.AddPlacement(hero, 1, 9, 9);
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.Message(), MapDocument::NotASprite);
    doc.SetCamera(20, 30);  // any later store
    EXPECT_EQ(Count(entry().Text, "\r\nGold\r\n"), 2);
    EXPECT_EQ(Count(entry().Text, "\r\n\r\n 9"), 0);

    // Another sprite in the freed entry is not the placements' sprite.
    const int other = AddSprite(p, "Other", {"Walk"}, {{1, "A"}});
    ASSERT_EQ(other, hero);
    doc.ProjectChanged();
    EXPECT_EQ(doc.Placements().At(1).sprite, 0);
    EXPECT_EQ(doc.Placements().At(2).sprite, 0);
}

TEST_F(MapDocumentTest, ARowIsAppliedByNamesAndUndoRedoRestoreTheMap) {
    MapDocument doc(p, map);
    ASSERT_TRUE(doc.AddPlacement(hero, 1, 5, 6));
    const std::string placed = entry().Text;
    doc.ApplyRow(1, {" Guard ", "Hero", 40, 50, "Jump", false});
    EXPECT_EQ(doc.Placements().At(1).name.Trimmed(), "Guard");
    EXPECT_EQ(doc.Placements().At(1).action, 2);
    EXPECT_FALSE(doc.Placements().At(1).visible);
    doc.ApplyRow(1, {"X", "Nobody", 1, 1, "Walk", true});  // no such sprite: nothing changes
    EXPECT_EQ(doc.Placements().At(1).name.Trimmed(), "Guard");

    const std::string applied = entry().Text;
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(entry().Text, placed);
    EXPECT_EQ(doc.Placements().At(1).x, 5);
    ASSERT_TRUE(doc.Redo());
    EXPECT_EQ(entry().Text, applied);
    doc.RemovePlacement(1);
    EXPECT_EQ(doc.Placements().Count(), 0);
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.Placements().Count(), 1);
}

TEST_F(MapDocumentTest, DiscardBringsBackTheOpeningStateOrTheFileOnDisk) {
    // Never saved: the entry as the document found it, modified flag included.
    {
        MapDocument doc(p, map);
        const std::string opened = entry().Text;
        doc.ChangeSize(-1, -1);
        doc.Picture().Set(1, 1, ColorBlack);
        doc.PictureChanged();
        ASSERT_TRUE(doc.Discard());
        EXPECT_EQ(entry().Text, opened);
        EXPECT_FALSE(entry().Modified);
        EXPECT_EQ(p.Bitmap(entry().Link).pixels[0], 0);
        EXPECT_EQ(doc.Picture().At(1, 1), 0);
        EXPECT_EQ(doc.Info().width, 4);
        EXPECT_FALSE(doc.CanUndo());
    }
    // Saved: the file on disk, and the map is no longer modified.
    const std::filesystem::path file =
        std::filesystem::path(::testing::TempDir()) / "map_document_discard.map";
    std::vector<TiBitmapData> blocks(MapBlocks, p.Bitmap(entry().Link));
    blocks[0].pixels[5] = ColorWhite;
    const std::string onDisk = sprites::MapInfoText({3, 1, 0, 0}) + "Bitmaps\r\n";
    std::ofstream(file, std::ios::binary) << WriteMap(onDisk, blocks.data());
    entry().FullPath = file.string();
    entry().Saved = true;
    MapDocument doc(p, map);
    doc.ChangeSize(-1, 0);
    ASSERT_TRUE(entry().Modified);
    ASSERT_TRUE(doc.Discard());
    EXPECT_EQ(entry().Text, onDisk);
    EXPECT_EQ(p.Bitmap(entry().Link).pixels[5], ColorWhite);
    EXPECT_EQ(doc.Info().width, 3);
    EXPECT_FALSE(entry().Modified);

    // A saved file gone from disk: the opening state comes back and the message says so.
    std::filesystem::remove(file);
    doc.ChangeSize(-1, 0);
    const Status gone = doc.Discard();
    EXPECT_FALSE(gone);
    EXPECT_NE(gone.Message().find(file.string()), std::string::npos);
    EXPECT_EQ(doc.Info().width, 4);  // what the entry held when this document opened
}

TEST(EntryBaselineTest, DiscardOfATileBringsBackTheFileAndClearsModified) {
    Project p;
    const int n = AddTile(p, "Grass", 8, ColorWhite);
    const std::filesystem::path file =
        std::filesystem::path(::testing::TempDir()) / "entry_baseline_grass.til";
    std::ofstream(file, std::ios::binary) << WriteTile(p.File(n).Tile);
    p.File(n).FullPath = file.string();
    p.File(n).Saved = true;
    const graphics::EntryBaseline baseline(p, n);
    p.File(n).Tile.pixels.fill(ColorBlack);
    p.File(n).Modified = true;
    ASSERT_TRUE(baseline.Restore(p));
    EXPECT_EQ(p.File(n).Tile.At(0, 0), ColorWhite);
    EXPECT_EQ(p.File(n).Tile.At(1, 0), 0);
    EXPECT_EQ(p.File(n).Tile.name, "Grass");
    EXPECT_FALSE(p.File(n).Modified);

    // The entry was removed meanwhile: nothing to restore, nothing written.
    RemoveMember(p, n);
    EXPECT_FALSE(baseline.Restore(p));
    EXPECT_TRUE(p.File(n).IsFree());
}

}  // namespace
}  // namespace qor::testing
