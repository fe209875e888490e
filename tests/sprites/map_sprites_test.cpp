// Placements on a map: the editor's animation tick, edits, and the description round trip.
#include <gtest/gtest.h>

#include "SpriteFixture.h"
#include "core/sprites/MapSprites.h"

namespace qor::testing {
namespace {

using sprites::MapSprites;

// Both frames share one duration, so each case shows how long a frame is held after the other is
// left: for 3 the next frame is held 3 - 1 = 2 ticks, for 2 and for 1 it is held one tick.
TEST(MapSprites, TickLeavingAFrameOfDurationDHoldsTheNextForMaxOneDMinusOne) {
    struct Case {
        int duration;
        const char* shown;  // frame positions after each tick
    } cases[] = {
        {1, "2121"},
        {2, "2121"},
        {3, "2211"},  // leaving frame 1 (duration 3) keeps frame 2 for two ticks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration);
        Project p;
        AddTile(p, "T");
        const int s = AddSprite(p, "S", {"Go"}, {{1, "T", c.duration}, {1, "T", c.duration}});
        MapSprites m;
        ASSERT_TRUE(m.AddSprite("S1", s, 1, 1, 1, 0, 0, true));
        std::string shown;
        for (int i = 0; i < 4; ++i) {
            m.Tick(p);
            shown += std::to_string(m.At(1).currentFrame);
        }
        EXPECT_EQ(shown, c.shown);
    }
}

TEST(MapSprites, AddModifyRemove) {
    Project p;
    AddTile(p, "T");
    const int s = AddSprite(p, "Hero", {"Walk", "Empty", "Jump"}, {{1, "T"}, {1, "T"}, {3, "T"}});
    MapSprites m;
    ASSERT_TRUE(m.AddSprite("Hero1", s, 1, 1, 1, 10, 20, true));
    // One tick moves placement 1 from frame 1 to frame 2, so the next check can show that adding a
    // placement resets it.
    m.Tick(p);
    ASSERT_EQ(m.At(1).currentFrame, 2);
    ASSERT_TRUE(m.AddSprite("Hero2", s, 3, 3, 3, 30, 40, false));
    EXPECT_EQ(m.At(1).currentFrame, 1);  // every animation restarts
    EXPECT_EQ(m.Count(), 2);

    // An action without frames changes name, sprite and action but keeps the position.
    m.ModifiySprite(p, 1, "Renamed", s, 2, 99, 99, false);
    EXPECT_EQ(m.At(1).name.Trimmed(), "Renamed");
    EXPECT_EQ(m.At(1).action, 2);
    EXPECT_EQ(m.At(1).x, 10);
    EXPECT_TRUE(m.At(1).visible);
    // Action 3 has frames, so the position, the visibility and its first frame, 3, are taken.
    m.ModifiySprite(p, 1, "Renamed", s, 3, 5, 6, false);
    EXPECT_EQ(m.At(1).x, 5);
    EXPECT_EQ(m.At(1).firstFrame, 3);
    EXPECT_FALSE(m.At(1).visible);

    // Removing shifts the later placements down by one and clears the freed slot, whose sprite
    // then reads 0.
    m.removeSprite(1);
    EXPECT_EQ(m.Count(), 1);
    EXPECT_EQ(m.At(1).name.Trimmed(), "Hero2");
    EXPECT_EQ(m.At(2).sprite, 0);
    m.removeSprite(1);
    m.removeSprite(1);  // nothing left: nothing happens
    EXPECT_EQ(m.Count(), 0);

    // Filling all MaxMapPlacements slots makes the next add fail without changing the count.
    for (int i = 0; i < sprites::MaxMapPlacements; ++i)
        ASSERT_TRUE(m.AddSprite("X", s, 1, 1, 1, 0, 0, true));
    EXPECT_FALSE(m.AddSprite("X", s, 1, 1, 1, 0, 0, true));
    EXPECT_EQ(m.Count(), sprites::MaxMapPlacements);
}

// Each placement is written as Sprite, the name padded to 20, the sprite name, x and y with a
// leading space unless negative, the action name padded to 20, and True or False, then a blank
// line; the MapInfo fields come as width, height, top, left.
TEST(MapSprites, DescriptionIsWrittenReadAndWrittenAgainByteForByte) {
    Project p;
    AddTile(p, "T");
    const int s = AddSprite(p, "Hero", {"Walk", "Jump"}, {{1, "T"}, {2, "T"}});
    MapSprites m;
    m.AddSprite("Hero1", s, 2, 2, 2, 100, -3, true);
    m.AddSprite("Hero2", s, 1, 1, 1, 0, 255, false);
    const sprites::MapInfo info{2, 1, 0, 240};
    const std::string text = sprites::MapDescriptionText(p, info, m);
    EXPECT_EQ(text,
              "MapInfo\r\nMapWidth\r\n 2\r\nMapHeight\r\n 1\r\nScrInitTop\r\n 0\r\nScrInitLeft\r\n "
              "240\r\n\r\n"
              "Sprite\r\nHero1               \r\nHero\r\n 100\r\n-3\r\nJump                "
              "\r\nTrue\r\n\r\n"
              "Sprite\r\nHero2               \r\nHero\r\n 0\r\n 255\r\nWalk                "
              "\r\nFalse\r\n\r\n"
              "Bitmaps\r\n");

    MapSprites back;
    back.Read(p, text);
    const sprites::MapInfo infoBack = sprites::ReadMapInfo(text);
    EXPECT_EQ(sprites::MapDescriptionText(p, infoBack, back), text);
    // On reading, the action name Jump is turned back into its first frame, 2.
    EXPECT_EQ(back.At(1).firstFrame, 2);

    // A placement whose sprite or action is not in the project is kept as it was written.
    const std::string foreign = sprites::MapInfoText({}) +
                                "Sprite\r\nGhost1              \r\nGhost\r\n 7\r\n 8\r\nBoo        "
                                "         \r\nTrue\r\n\r\n"
                                "Sprite\r\nHero3               \r\nHero\r\n 1\r\n 2\r\nSwim        "
                                "        \r\nFalse\r\n\r\nBitmaps\r\n";
    // Ghost is no sprite of the project and Swim no action of Hero, yet both placements are
    // counted and written back byte for byte.
    back.Read(p, foreign);
    EXPECT_EQ(back.Count(), 2);
    EXPECT_EQ(sprites::MapDescriptionText(p, sprites::ReadMapInfo(foreign), back), foreign);
}

// Without a MapInfo block the values are 4, 2, 10 and 10; a width of 9 reads as 4 and a height of
// 0 as 1, while top and left are kept as written.
TEST(MapSprites, MapInfoDefaultsAndLimits) {
    const sprites::MapInfo none = sprites::ReadMapInfo("Bitmaps\r\n");
    EXPECT_EQ(none.width, 4);
    EXPECT_EQ(none.height, 2);
    EXPECT_EQ(none.top, 10);
    EXPECT_EQ(none.left, 10);
    const sprites::MapInfo wide = sprites::ReadMapInfo(sprites::MapInfoText({9, 0, 5, 6}));
    EXPECT_EQ(wide.width, 4);
    EXPECT_EQ(wide.height, 1);
    EXPECT_EQ(wide.top, 5);
    EXPECT_EQ(wide.left, 6);
}

}  // namespace
}  // namespace qor::testing
