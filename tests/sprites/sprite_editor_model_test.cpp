// The sprite editor's model: strip, labels, actions with their maps, animation and history.
#include <gtest/gtest.h>

#include <algorithm>

#include "SpriteFixture.h"
#include "core/project/ScriptedUserInterface.h"
#include "core/sprites/MapSprites.h"
#include "core/sprites/SpriteEditing.h"

namespace qor::testing {
namespace {

using sprites::SpriteEditorModel;

// Hero has Walk with frames 1 (tile A) and 2 (tile B, duration 3) and Jump with frame 3 (tile C);
// every test opens a model on it.
class SpriteModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        a = AddTile(p, "A");
        b = AddTile(p, "B");
        c = AddTile(p, "C");
        hero = AddSprite(p, "Hero", {"Walk", "Jump"}, {{1, "A"}, {1, "B", 3}, {2, "C"}});
    }
    // A placement block for Hero at 5,6, visible; the action line is written as passed, so callers
    // choose whether it is padded.
    std::string PlacementText(const std::string& action) {
        return "Sprite\r\nHero1               \r\nHero\r\n 5\r\n 6\r\n" + action +
               "\r\nTrue\r\n\r\n";
    }
    Project p;
    ScriptedUserInterface ui;
    int a = 0, b = 0, c = 0, hero = 0;
};

TEST_F(SpriteModelTest, StripShowsTilesAndRedLabels) {
    p.File(hero).Sprite.frames[1].tileName.Set("Gone");
    p.File(hero).Sprite.frames[1].tileNumber = 0;
    SpriteEditorModel m(p, hero);
    m.Open();
    EXPECT_EQ(m.FirstFrame(), 1);
    EXPECT_EQ(m.CurrentFrame(), 1);
    EXPECT_EQ(m.Strip()[0].label, "A");
    EXPECT_EQ(m.Strip()[0].tileNumber, a);
    EXPECT_EQ(m.Strip()[1].label, "??? Gone                ");
    EXPECT_EQ(m.Strip()[1].tileNumber, 0);
    EXPECT_EQ(m.Strip()[2].frame, 0);
    EXPECT_EQ(m.MarkerSlot(), 0);

    // Selecting Jump moves to its first frame, 3, which is frame 1 within that action.
    m.SelectAction(2);
    EXPECT_EQ(m.FirstFrame(), 3);
    EXPECT_EQ(m.FrameLabel(), 1);
    EXPECT_EQ(m.CurrentTile(), &p.File(c));
}

TEST_F(SpriteModelTest, DropUndoRedoKeepTheEntryCurrent) {
    SpriteEditorModel m(p, hero);
    m.Open();
    EXPECT_FALSE(m.CanUndo());
    // Slots are zero-based, so slot 3 is Walk's fourth frame position; as Walk ends at frame 2,
    // frame 3 is filled with a placeholder and C lands at frame 4.
    ASSERT_TRUE(m.DropTile(3, "C", ui));  // two slots after the last frame of Walk
    EXPECT_EQ(FrameList(p.File(hero).Sprite), "1:A 1:B 1:??? 1:C 2:C");
    EXPECT_EQ(m.CurrentFrame(), 4);
    EXPECT_TRUE(p.File(hero).Modified);
    EXPECT_TRUE(m.CanUndo());
    EXPECT_FALSE(m.CanRedo());

    // One undo takes back the whole drop, placeholder included, and leaves no earlier step.
    ASSERT_TRUE(m.Undo());
    EXPECT_EQ(FrameList(p.File(hero).Sprite), "1:A 1:B 2:C");
    EXPECT_FALSE(m.CanUndo());
    EXPECT_TRUE(m.CanRedo());
    ASSERT_TRUE(m.Redo());
    EXPECT_EQ(FrameList(p.File(hero).Sprite), "1:A 1:B 1:??? 1:C 2:C");
    EXPECT_EQ(m.CurrentFrame(), 4);
}

TEST_F(SpriteModelTest, HistoryKeepsEightStepsAndDropsRedoOnChange) {
    SpriteEditorModel m(p, hero);
    m.Open();
    // Frame 1 starts at duration 1 and the values alternate between 2 and 3, so each of the 25
    // calls is a change that adds a history step.
    for (int i = 0; i < 25; ++i) m.SetDuration(i % 2 == 0 ? 2 : 3);
    int undos = 0;
    while (m.Undo()) ++undos;
    EXPECT_EQ(undos, 8);  // ten slots: the one before opening and the opening state stay
    m.Redo();
    m.Redo();
    m.Undo();
    EXPECT_TRUE(m.CanRedo());
    // The new duration always differs from the current one, so the change counts and clears the
    // redo steps.
    m.SetDuration(m.CurrentDuration() == 10 ? 9 : 10);
    EXPECT_FALSE(m.CanRedo());
}

// Jump has only frame 3, so removing it keeps frame 3 as a placeholder and stays on it.
TEST_F(SpriteModelTest, RemoveInAOneFrameActionLeavesAPlaceholder) {
    SpriteEditorModel m(p, hero);
    m.Open();
    m.SelectAction(2);
    m.RemoveFrame();
    EXPECT_EQ(FrameList(p.File(hero).Sprite), "1:A 1:B 2:???");
    EXPECT_EQ(m.Strip()[0].label, "??? ???                 ");
    EXPECT_EQ(m.CurrentFrame(), 3);
}

TEST_F(SpriteModelTest, DurationThreeIsShownForThreeTicks) {
    SpriteEditorModel m(p, hero);
    m.Open();
    m.SetPlaying(true);
    EXPECT_EQ(m.MarkerSlot(), -1);
    std::string shown;
    // From frame 1 the first tick moves to frame 2, which stays three ticks; then frame 1 shows
    // for one tick and play returns to frame 2 within Walk.
    for (int i = 0; i < 7; ++i) {
        m.Tick();
        shown += std::to_string(m.CurrentFrame());
    }
    EXPECT_EQ(shown, "2221222");  // frame 2 lasts 3 ticks, frame 1 one; action 2 is never shown
}

// World places Hero with Walk and Other places it with Jump; deleting Walk must rewrite only
// World.
TEST_F(SpriteModelTest, DeleteActionOnePlacedOnAMapSwitchesToActionTwo) {
    const int map =
        AddMap(p, "World", sprites::MapInfoText({}) + PlacementText("Walk") + "Bitmaps\r\n");
    const int other =
        AddMap(p, "Other", sprites::MapInfoText({}) + PlacementText("Jump") + "Bitmaps\r\n");
    SpriteEditorModel m(p, hero);
    m.Open();
    ui.answers = {Answer::Cancel};
    EXPECT_FALSE(m.DeleteAction(ui));
    EXPECT_EQ(FrameList(p.File(hero).Sprite), "1:A 1:B 2:C");

    ui.answers = {Answer::Yes};
    ASSERT_TRUE(m.DeleteAction(ui));
    EXPECT_EQ(ui.questions.back(),
              "This action is used in a map file. Are you sure to delete this action?");
    // The placement's action becomes Jump padded to 20, while Other keeps its unpadded Jump line;
    // after the deletion Jump is action 1 and owns the frame that was 3.
    EXPECT_EQ(p.File(map).Text,
              sprites::MapInfoText({}) + PlacementText("Jump                ") + "Bitmaps\r\n");
    EXPECT_EQ(m.ChangedMaps(), std::vector<int>{map});
    EXPECT_EQ(p.File(other).Text, sprites::MapInfoText({}) + PlacementText("Jump") + "Bitmaps\r\n");
    EXPECT_EQ(FrameList(p.File(hero).Sprite), "1:C");
    EXPECT_EQ(m.ActionNames(), std::vector<std::string>{"Jump"});
    EXPECT_EQ(m.CurrentAction(), 1);

    // The last action cannot go.
    EXPECT_FALSE(m.DeleteAction(ui));
    EXPECT_EQ(ui.messages.back().text, "A sprite must have at least one action");
}

// Jump is on no map, so the plainer question is asked; deleting the current last action falls back
// to action 1.
TEST_F(SpriteModelTest, DeleteUnplacedLastActionThenAdd) {
    SpriteEditorModel m(p, hero);
    m.Open();
    m.SelectAction(2);
    ui.answers = {Answer::Yes};
    ASSERT_TRUE(m.DeleteAction(ui));
    EXPECT_EQ(ui.questions.back(), "Are you sure to delete this action?");
    EXPECT_EQ(m.CurrentAction(), 1);
    // The first input is only spaces and is refused; the second is trimmed to Run, which gets one
    // placeholder frame and becomes current.
    ui.inputs = {std::string("   "), std::string("Run  ")};
    EXPECT_FALSE(m.AddAction(ui));
    ASSERT_TRUE(m.AddAction(ui));
    EXPECT_EQ(FrameList(p.File(hero).Sprite), "1:A 1:B 2:???");
    EXPECT_EQ(m.ActionNames(), (std::vector<std::string>{"Walk", "Run"}));
    EXPECT_EQ(m.CurrentAction(), 2);
    ASSERT_TRUE(m.Undo());
    EXPECT_EQ(m.ActionNames(), (std::vector<std::string>{"Walk"}));
}

// The box starts with the trimmed name; Hero's placement, though padded, is rewritten to the
// unpadded Stroll, sprite Other's Walk placement stays, and the sprite stores Stroll padded to 20.
TEST_F(SpriteModelTest, RenameActionRewritesPlacementsOfThisSpriteOnly) {
    const std::string other =
        "Sprite\r\nX1                  \r\nOther\r\n 1\r\n 1\r\nWalk\r\nTrue\r\n\r\n";
    const int map =
        AddMap(p, "World", PlacementText("Walk                ") + other + "Bitmaps\r\n");
    SpriteEditorModel m(p, hero);
    m.Open();
    ui.inputs = {std::string("Stroll ")};
    ASSERT_TRUE(m.RenameAction(ui));
    EXPECT_EQ(ui.inputStarts, std::vector<std::string>{"Walk"}) << "the box shows the name";
    EXPECT_EQ(p.File(map).Text, PlacementText("Stroll") + other + "Bitmaps\r\n");
    EXPECT_EQ(p.File(hero).Sprite.actionNames[0].Str(), "Stroll              ");
}

TEST_F(SpriteModelTest, StripScrollsAndKeepsTheFrameVisible) {
    SpriteEditorModel m(p, hero);
    m.Open();
    for (int k = 2; k < 8; ++k) ASSERT_TRUE(m.DropTile(k, "A", ui));  // Walk has 8 frames now
    m.ScrollStrip(1);
    ASSERT_TRUE(m.DropTile(7, "B", ui));  // slot 7 with offset 1 is frame 9
    // Frame 9 comes right after Walk's eighth frame, so Walk grows to nine frames and slot 7 shows
    // B.
    EXPECT_EQ(sprites::LastFrameOf(p.File(hero).Sprite, 1), 9);
    EXPECT_EQ(m.Strip()[7].label, "B");
    m.Rewind();
    EXPECT_EQ(m.StripOffset(), 0);
    EXPECT_EQ(m.MarkerSlot(), 0);
    // Stepping eight times from frame 1 reaches frame 9, and the strip scrolls by one so that
    // frame stays visible in slot 7.
    for (int i = 0; i < 8; ++i) m.NextFrame();
    EXPECT_EQ(m.CurrentFrame(), 9);
    EXPECT_EQ(m.MarkerSlot(), 7);
    EXPECT_EQ(m.StripOffset(), 1);
}

// Ghost's Jump has no frames: Walk owns frame 1 and Fall frame 2.
TEST_F(SpriteModelTest, AnActionWithoutFramesTakesDropsAndInsertsAgain) {
    const int ghost = AddSprite(p, "Ghost", {"Walk", "Jump", "Fall"}, {{1, "A"}, {3, "C"}});
    SpriteEditorModel m(p, ghost);
    m.Open();
    m.SelectAction(2);
    EXPECT_EQ(m.CurrentTile(), nullptr);  // nothing of Fall shows for Jump
    EXPECT_EQ(m.Strip()[0].frame, 0);
    // Slot 1 is one past where Jump's frames would start, so a placeholder goes first and B
    // follows, both before Fall.
    ASSERT_TRUE(m.DropTile(1, "B", ui));
    EXPECT_EQ(FrameList(p.File(ghost).Sprite), "1:A 2:??? 2:B 3:C");
    EXPECT_EQ(m.CurrentTile(), &p.File(b));

    // Insert Frame on an action left empty again.
    m.SelectAction(1);
    m.RemoveFrame();  // the one frame of Walk becomes a placeholder
    SpriteData& s = p.File(ghost).Sprite;
    s.frames[0].action = 0;  // as a file whose Walk lost its frames would read
    // Rotating left by one moves that unused frame to the end of the list, leaving Walk with no
    // frame at all before a new model opens the sprite.
    std::rotate(s.frames.begin(), s.frames.begin() + 1, s.frames.end());
    SpriteEditorModel again(p, ghost);
    again.Open();
    // Inserting on the frameless Walk puts its first placeholder at frame 1 without any message.
    ASSERT_TRUE(again.InsertFrame(ui));
    EXPECT_EQ(FrameList(p.File(ghost).Sprite), "1:??? 2:??? 2:B 3:C");
    EXPECT_EQ(again.CurrentFrame(), 1);
    EXPECT_TRUE(ui.messages.empty());
}

// Walk gets frames 1 and 2 and Jump every frame from 3 to MaxSpriteFrames, so the list is full.
TEST_F(SpriteModelTest, With600FramesDropAndInsertAreRefusedWithAMessage) {
    SpriteData& s = p.File(hero).Sprite;
    for (int i = 2; i < MaxSpriteFrames; ++i) s.frames[static_cast<std::size_t>(i)] = s.frames[2];
    for (int i = 0; i < 2; ++i) s.frames[static_cast<std::size_t>(i)].action = 1;
    for (int i = 2; i < MaxSpriteFrames; ++i) s.frames[static_cast<std::size_t>(i)].action = 2;
    const SpriteData full = s;
    SpriteEditorModel m(p, hero);
    m.Open();
    EXPECT_FALSE(m.DropTile(2, "C", ui));  // after Walk's last frame: Jump would lose one
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages.back().text, sprites::SpriteFullMessage);
    EXPECT_FALSE(m.InsertFrame(ui));
    EXPECT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(sprites::UsedFrames(p.File(hero).Sprite), MaxSpriteFrames);
    EXPECT_EQ(sprites::LastFrameOf(p.File(hero).Sprite, 2), MaxSpriteFrames);
    // The refused edits leave every frame as it was and add no history step.
    EXPECT_TRUE(p.File(hero).Sprite.frames == full.frames);
    EXPECT_FALSE(m.CanUndo());
    EXPECT_TRUE(m.DropTile(1, "C", ui));  // on a frame of Walk: nothing moves
}

// Undo and redo of a rename also rewrite the map text, and the map is reported as changed.
TEST_F(SpriteModelTest, UndoAndRedoOfARenameOrDeleteKeepTheMapsInStep) {
    const std::string walk = sprites::MapInfoText({}) + PlacementText("Walk") + "Bitmaps\r\n";
    const int map = AddMap(p, "World", walk);
    SpriteEditorModel m(p, hero);
    m.Open();
    ui.inputs = {std::string("Stroll")};
    ASSERT_TRUE(m.RenameAction(ui));
    const std::string stroll = sprites::MapInfoText({}) + PlacementText("Stroll") + "Bitmaps\r\n";
    EXPECT_EQ(p.File(map).Text, stroll);
    ASSERT_TRUE(m.Undo());
    EXPECT_EQ(p.File(map).Text, walk);
    EXPECT_EQ(m.ChangedMaps(), std::vector<int>{map});
    ASSERT_TRUE(m.Redo());
    EXPECT_EQ(p.File(map).Text, stroll);
    ASSERT_TRUE(m.Undo());

    // Delete: the placement shows Jump; undone, it shows Walk again.
    ui.answers = {Answer::Yes};
    ASSERT_TRUE(m.DeleteAction(ui));
    EXPECT_NE(p.File(map).Text.find("\r\nJump                \r\n"), std::string::npos);
    ASSERT_TRUE(m.Undo());
    EXPECT_EQ(p.File(map).Text, walk);
    EXPECT_EQ(m.ActionNames(), (std::vector<std::string>{"Walk", "Jump"}));

    // A placement changed since (the user chose another action on the map) is left alone.
    ASSERT_TRUE(m.Redo());
    const std::string run = sprites::MapInfoText({}) + PlacementText("Run") + "Bitmaps\r\n";
    p.File(map).Text = run;
    // The placement now shows Run, not the Jump the delete wrote, and the undo leaves the map text
    // as it is.
    ASSERT_TRUE(m.Undo());
    EXPECT_EQ(p.File(map).Text, run);
}

}  // namespace
}  // namespace qor::testing
