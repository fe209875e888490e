// Frame-list rules of the sprite editor, as tables over small frame lists.
#include <gtest/gtest.h>

#include "SpriteFixture.h"
#include "core/sprites/SpriteFrames.h"

namespace qor::testing {
namespace {

using sprites::FrameAt;

// Builds a sprite from "action:tile" words.
SpriteData Frames(const std::string& words) {
    SpriteData s = SpriteData::New("S");
    s.frames[0] = SpriteFrame{};
    s.actionCount = 0;
    std::size_t i = 0, pos = 0;
    while (pos < words.size()) {
        std::size_t end = words.find(' ', pos);
        if (end == std::string::npos) end = words.size();
        const std::string w = words.substr(pos, end - pos);
        const int action = std::stoi(w.substr(0, w.find(':')));
        s.frames[i].action = static_cast<int16_t>(action);
        s.frames[i].tileName.Set(w.substr(w.find(':') + 1));
        s.frames[i].duration = 1;
        ++i;
        if (action > s.actionCount) s.actionCount = static_cast<int16_t>(action);
        pos = end + 1;
    }
    return s;
}

TEST(SpriteFrames, DropTile) {
    struct Case {
        const char* frames;
        int action, n;
        bool ok;
        const char* expected;
    } cases[] = {
        {"1:A 1:B 2:C", 1, 2, true, "1:A 1:X 2:C"},      // inside: the frame takes the tile
        {"1:A 1:B 2:C", 1, 3, true, "1:A 1:B 1:X 2:C"},  // right after: one frame added
        {"1:A 1:B 2:C", 1, 4, true,
         "1:A 1:B 1:??? 1:X 2:C"},                     // two after: a placeholder and the tile
        {"1:A 2:C", 2, 4, true, "1:A 2:C 2:??? 2:X"},  // the last action grows at the end
        {"1:A 2:C", 2, 1, false, "1:A 2:C"},           // before the action's first frame
        // An action whose frames were all removed gets frames again where they belong.
        {"1:A 3:C", 2, 2, true, "1:A 2:X 3:C"},
        {"1:A 3:C", 2, 3, true, "1:A 2:??? 2:X 3:C"},
        {"1:A 3:C", 2, 1, false, "1:A 3:C"},  // before where its frames start
        {"2:B", 1, 1, true, "1:X 2:B"},       // action 1 without frames starts the list
        {"1:A", 2, 2, true, "1:A 2:X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.frames) + " drop at " + std::to_string(c.n));
        SpriteData s = Frames(c.frames);
        EXPECT_EQ(sprites::DropTile(s, c.action, c.n, "X"), c.ok);
        EXPECT_EQ(FrameList(s), c.expected);
    }
}

TEST(SpriteFrames, DropOrInsertThatNeedsMoreThan600FramesIsRefused) {
    // 599 frames of action 1 and the one frame of action 2: the list is full.
    SpriteData s = Frames("1:A");
    for (int p = 2; p <= 599; ++p) FrameAt(s, p) = FrameAt(s, 1);
    FrameAt(s, 600).action = 2;
    FrameAt(s, 600).tileName.Set("Z");
    s.actionCount = 2;
    const SpriteData full = s;
    EXPECT_EQ(sprites::FramesAddedByDrop(s, 1, 600), 1);
    EXPECT_FALSE(sprites::DropTile(s, 1, 600, "X"));  // it would push action 2's frame out
    EXPECT_EQ(sprites::InsertFrame(s, 1, 5), 0);
    EXPECT_EQ(sprites::InsertFrame(s, 2, 600), 0);
    EXPECT_TRUE(s == full);
    // A drop on a frame of the action replaces it: nothing moves, so it is allowed.
    EXPECT_TRUE(sprites::DropTile(s, 1, 599, "X"));
    EXPECT_EQ(FrameAt(s, 600).tileName.Trimmed(), "Z");
    // With one frame free the last action still grows at the end.
    SpriteData t = full;
    sprites::RemoveFrame(t, 1, 1);
    EXPECT_TRUE(sprites::DropTile(t, 2, 600, "Y"));
    EXPECT_EQ(FrameAt(t, 599).tileName.Trimmed(), "Z");
    EXPECT_EQ(FrameAt(t, 600).tileName.Trimmed(), "Y");
}

TEST(SpriteFrames, DropPlaceholdersLastOneTick) {
    // Placeholders made by a drop are shown for one tick, not for the moved frame's duration.
    SpriteData t = Frames("1:A 2:B");
    FrameAt(t, 2).duration = 7;
    ASSERT_TRUE(sprites::DropTile(t, 1, 3, "X"));
    EXPECT_EQ(FrameList(t), "1:A 1:??? 1:X 2:B");
    EXPECT_EQ(FrameAt(t, 2).duration, 1);
    EXPECT_EQ(FrameAt(t, 4).duration, 7);
}

TEST(SpriteFrames, InsertAndRemove) {
    struct Case {
        const char* frames;
        bool insert;
        int action, current;
        const char* expected;
        int shownAfter;
    } cases[] = {
        {"1:A 1:B 2:C", true, 1, 2, "1:A 1:??? 1:B 2:C", 2},
        {"1:A 2:B", false, 1, 1, "1:??? 2:B", 1},    // one frame: it becomes a placeholder
        {"1:A 1:B 2:C", false, 1, 2, "1:A 2:C", 1},  // the last frame: the one before is shown
        {"1:A 1:B 2:C", false, 1, 1, "1:B 2:C", 1},
        {"1:A 2:B 2:C", false, 2, 3, "1:A 2:B", 2},  // the last frame of the list
        // Insert on an action without frames: its first placeholder where its frames belong.
        {"1:A 3:C", true, 2, 1, "1:A 2:??? 3:C", 2},
        {"1:A 3:C", true, 3, 1, "1:A 3:C", 0},  // current is no frame of action 3: refused
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.frames) + (c.insert ? " insert at " : " remove ") +
                     std::to_string(c.current));
        SpriteData s = Frames(c.frames);
        int shown = c.current;
        if (c.insert)
            shown = sprites::InsertFrame(s, c.action, c.current);
        else
            shown = sprites::RemoveFrame(s, c.action, c.current);
        EXPECT_EQ(FrameList(s), c.expected);
        EXPECT_EQ(shown, c.shownAfter);
    }
}

TEST(SpriteFrames, DeleteAndAddActions) {
    SpriteData s = Frames("1:A 1:B 2:C 3:D");
    s.actionNames[0].Set("Walk");
    s.actionNames[1].Set("Jump");
    s.actionNames[2].Set("Fall");
    sprites::DeleteAction(s, 2);
    EXPECT_EQ(FrameList(s), "1:A 1:B 2:D");
    EXPECT_EQ(s.actionCount, 2);
    EXPECT_EQ(s.actionNames[1].Trimmed(), "Fall");

    // Deleting the last action leaves no frame of it; a new action starts with one placeholder.
    sprites::DeleteAction(s, 2);
    EXPECT_EQ(FrameList(s), "1:A 1:B");
    ASSERT_TRUE(sprites::AddAction(s, "Run"));
    EXPECT_EQ(FrameList(s), "1:A 1:B 2:???");
    EXPECT_EQ(FrameAt(s, 3).duration, 1);
    EXPECT_EQ(s.actionNames[1].Trimmed(), "Run");

    SpriteData full = Frames("1:A");
    full.actionCount = MaxSpriteActions;
    EXPECT_FALSE(sprites::AddAction(full, "More"));
}

TEST(SpriteFrames, TileResolution) {
    Project p;
    const int grass = AddTile(p, "Grass");
    AddSprite(p, "Lonely", {"A"}, {});  // a sprite with the tile's padded name must not match
    const int longName = AddTile(p, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");

    SpriteFrame f;
    f.action = 1;
    f.tileName.Set("Grass");
    EXPECT_EQ(sprites::ResolveFrameTile(p, f), grass);

    // A renamed tile is followed through its number, and the frame takes the new name.
    p.File(grass).Name = "Lawn";
    EXPECT_EQ(sprites::ResolveFrameTile(p, f), grass);
    EXPECT_EQ(f.tileName.Trimmed(), "Lawn");

    // A removed tile leaves the frame without a tile.
    p.File(grass).Name.clear();
    EXPECT_EQ(sprites::ResolveFrameTile(p, f), 0);
    EXPECT_EQ(sprites::FrameTile(p, f), nullptr);

    // Names are compared on their first 20 characters.
    f.tileName.Set("ABCDEFGHIJKLMNOPQRSTxyz");
    EXPECT_EQ(sprites::ResolveFrameTile(p, f), longName);

    // Only tiles count: a module of that name is not a frame's tile.
    const int module = p.FreeEntry();
    p.File(module).Name = "Code";
    p.File(module).Kind = FileKind::Module;
    f.tileName.Set("Code");
    f.tileNumber = 0;
    EXPECT_EQ(sprites::ResolveFrameTile(p, f), 0);
}

}  // namespace
}  // namespace qor::testing
