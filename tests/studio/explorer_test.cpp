// The project explorer: tree, renaming carried into sprites and maps, removal.
#include <QLineEdit>
#include <QTreeWidget>

#include "StudioFixture.h"
#include "studio/workspace/ProjectPropertiesDialog.h"

namespace qor::studio::test {
namespace {

// Builds map text the way maps store it: a header, one Sprite block per name with placements
// Place1, Place2 and so on at 10, 20, then the Bitmaps marker. The tests compare whole texts, so a
// rename must change only the sprite names.
std::string MapWithPlacements(std::initializer_list<const char*> sprites) {
    std::string t =
        "MapInfo\r\nMapWidth\r\n 1\r\nMapHeight\r\n 1\r\nScrInitTop\r\n 0\r\nScrInitLeft\r\n "
        "0\r\n\r\n";
    int i = 0;
    for (const char* s : sprites) {
        t += "Sprite\r\n" + FixedText<20>("Place" + std::to_string(++i)).Str() + "\r\n" + s +
             "\r\n 10\r\n 20\r\n" + FixedText<20>("Action_1").Str() + "\r\nTrue\r\n\r\n";
    }
    return t + "Bitmaps\r\n";
}

// Fills frames from 0, each with action 1 and durations 1, 2, 3, so that after a frame is removed
// the durations show which frame moved where.
void SetFrames(SpriteData& s, std::initializer_list<const char*> tiles) {
    int k = 0;
    for (const char* t : tiles) {
        s.frames[k].action = 1;
        s.frames[k].tileName.Set(t);
        s.frames[k].duration = static_cast<int16_t>(k + 1);
        ++k;
    }
}

// Grass is used by both sprites, Hero is placed on both maps and Ghost only on Level1, so each
// rename or removal reaches more than one file.
class ExplorerTest : public StudioFixture {
protected:
    void SetUp() override {
        StudioFixture::SetUp();
        grass = addEntry("Grass", FileKind::Tile);
        hero = addEntry("Hero", FileKind::Sprite);
        SetFrames(project().File(hero).Sprite, {"Grass", "Rock", "Grass"});
        ghost = addEntry("Ghost", FileKind::Sprite);
        SetFrames(project().File(ghost).Sprite, {"Rock", "Grass"});
        map1 = addEntry("Level1", FileKind::Map);
        project().File(map1).Text = MapWithPlacements({"Hero", "Ghost"});
        map2 = addEntry("Level2", FileKind::Map);
        project().File(map2).Text = MapWithPlacements({"Hero"});
        // The entries were added behind the explorer's back, so the tree is rebuilt before any
        // node is looked up.
        main->explorer()->Update();
    }
    QTreeWidgetItem* node(const char* name) { return main->explorer()->findNode(name); }
    int grass = 0, hero = 0, ghost = 0, map1 = 0, map2 = 0;
};

TEST_F(ExplorerTest, EmptyProjectShowsTheProjectAndFiveGroups) {
    // Closing leaves the default empty project, named "MyProject", with its five empty groups.
    main->closeProject();
    QTreeWidget* tree = main->explorer()->tree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    EXPECT_EQ(root->text(0), "MyProject");
    ASSERT_EQ(root->childCount(), 5);
    const char* groups[] = {"Modules", "Tiles", "Sprites", "Maps", "TiBitmaps"};
    for (int g = 0; g < 5; ++g) {
        EXPECT_EQ(root->child(g)->text(0), groups[g]);
        EXPECT_EQ(root->child(g)->childCount(), 0);
    }
}

TEST_F(ExplorerTest, RenamingATileIsCarriedIntoEverySpriteFrame) {
    QTreeWidgetItem* item = node("Grass");
    ASSERT_NE(item, nullptr);
    // setText fires the tree's item-changed handling, which runs the rename exactly as a finished
    // label edit would.
    item->setText(0, "Lawn");  // what the label editor commits
    // FindByName gives 0 when no entry has the name.
    EXPECT_EQ(project().FindByName("Grass"), 0);
    EXPECT_EQ(project().FindByName("Lawn"), grass);
    EXPECT_EQ(project().File(grass).Tile.name, "Lawn");
    const auto& h = project().File(hero).Sprite.frames;
    EXPECT_EQ(h[0].tileName.Trimmed(), "Lawn");
    EXPECT_EQ(h[1].tileName.Trimmed(), "Rock");
    EXPECT_EQ(h[2].tileName.Trimmed(), "Lawn");
    // Ghost's frame 1 held Grass, and it changes in the same way.
    EXPECT_EQ(project().File(ghost).Sprite.frames[1].tileName.Trimmed(), "Lawn");
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ExplorerTest, RenamingASpriteIsCarriedIntoEveryMap) {
    node("Hero")->setText(0, "Knight");
    EXPECT_EQ(project().FindByName("Knight"), hero);
    // The whole text is compared, so Ghost and everything else in the map must stay as it was.
    EXPECT_EQ(project().File(map1).Text, MapWithPlacements({"Knight", "Ghost"}));
    EXPECT_EQ(project().File(map2).Text, MapWithPlacements({"Knight"}));
}

TEST_F(ExplorerTest, RenameRefusalsPutTheLabelBack) {
    struct Case {
        const char* newName;
        // An empty newName, the third case, is refused without any message.
        const char* message;  // empty: refused without a message
    } cases[] = {
        {"MyProject", "You can't assign the same name of the project"},
        {"Ghost", "There is another file named Ghost"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.newName);
        ui.messages.clear();
        QTreeWidgetItem* item = node("Hero");
        ASSERT_NE(item, nullptr);
        item->setText(0, c.newName);
        // Every refusal restores the old label, and the entry keeps its name.
        EXPECT_EQ(item->text(0), "Hero");
        EXPECT_EQ(project().FindByName("Hero"), hero);
        if (*c.message) {
            ASSERT_EQ(ui.messages.size(), 1u);
            EXPECT_EQ(ui.messages[0].text, c.message);
        } else {
            EXPECT_TRUE(ui.messages.empty());
        }
    }
}

// Tiles become labels of the program: a name the assembler would refuse is refused at once,
// as is a program name the calculator cannot take.
TEST_F(ExplorerTest, NamesThatCannotBeUsedInTheProgramAreRefusedWhereTheyAreGiven) {
    QTreeWidgetItem* item = node("Grass");
    ASSERT_NE(item, nullptr);
    item->setText(0, "My\tLawn");
    EXPECT_EQ(item->text(0), "Grass");
    EXPECT_EQ(project().FindByName("Grass"), grass);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find("\"My\tLawn\" can't be used for a tile: a TAB"),
              std::string::npos)
        << ui.messages[0].text;

    ui.messages.clear();
    // The dialog checks the new calculator name when ok is asked for; after the refusal OnCalcName
    // keeps its default "myprojct".
    ProjectPropertiesDialog dlg(project(), &ui, main.get());
    dlg.fn_text()->setText("my game");
    EXPECT_FALSE(dlg.ok());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find("\"my game\" can't be used for the program on the "
                                       "calculator: a blank"),
              std::string::npos)
        << ui.messages[0].text;
    EXPECT_EQ(project().Settings.OnCalcName, "myprojct");
}

TEST_F(ExplorerTest, RenamingAnOpenModuleRenamesItsWindow) {
    main->newModule();
    const int n = project().FindByName("Module1");
    node("Module1")->setText(0, "Engine");
    EXPECT_EQ(project().FindByName("Engine"), n);
    EXPECT_EQ(main->moduleEditorFor(n)->caption(), "Engine");
}

TEST_F(ExplorerTest, RemovingATileAsksOnceAndTakesItsFramesOutOfEverySprite) {
    main->explorer()->tree()->setCurrentItem(node("Grass"));
    // Both sprites use Grass, yet only one question is asked, and it names Hero.
    ui.answers = {Answer::Yes};
    main->action("mnuRemoveFile")->trigger();
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0], "The sprite Hero uses this tile. Are you sure to remove it?");
    EXPECT_EQ(project().FindByName("Grass"), 0);
    const auto& h = project().File(hero).Sprite.frames;
    EXPECT_EQ(h[0].tileName.Trimmed(), "Rock");
    // Hero was Grass(1), Rock(2), Grass(3); removing both Grass frames leaves Rock(2) at index 0,
    // and index 1 becomes unused with action 0.
    EXPECT_EQ(h[0].duration, 2) << "the frames after a removed one are kept";
    EXPECT_EQ(h[1].action, 0);
    EXPECT_EQ(project().File(ghost).Sprite.frames[0].tileName.Trimmed(), "Rock");
    EXPECT_EQ(project().File(ghost).Sprite.frames[1].action, 0);
    EXPECT_EQ(node("Grass"), nullptr);
}

TEST_F(ExplorerTest, RefusingTheSpriteQuestionKeepsEverything) {
    main->explorer()->tree()->setCurrentItem(node("Grass"));
    ui.answers = {Answer::No};
    // Answering No keeps the tile and every frame, including Hero's last Grass frame.
    main->explorer()->removeSelected();
    EXPECT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(project().FindByName("Grass"), grass);
    EXPECT_EQ(project().File(hero).Sprite.frames[2].tileName.Trimmed(), "Grass");
}

TEST_F(ExplorerTest, RemovingAModifiedFileAsksToSaveUnlessTheOptionIsOff) {
    main->newModule();
    const int n = project().FindByName("Module1");
    project().File(n).Modified = true;
    main->explorer()->tree()->setCurrentItem(node("Module1"));
    // Cancel to the save question stops the removal.
    ui.answers = {Answer::Cancel};
    main->explorer()->removeSelected();
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0], "Module1 has been modified. Do you want to save changes?");
    EXPECT_EQ(project().FindByName("Module1"), n) << "Cancel keeps the file";

    // The options are copied, changed and set back; with AskRemovingFiles off, the modified module
    // is removed with no new question.
    StudioOptions o = main->options();
    o.AskRemovingFiles = false;
    main->setOptions(o);
    main->explorer()->tree()->setCurrentItem(node("Module1"));
    main->explorer()->removeSelected();
    EXPECT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(project().FindByName("Module1"), 0);
    EXPECT_EQ(main->moduleEditorFor(n), nullptr) << "its window is closed";
}

TEST_F(ExplorerTest, RemovingAMapFreesItsEightPoolSlots) {
    // FreeMapRun gives the first slot where MapBlocks free bitmap slots follow one another. Giving
    // slots 1 to 8 a size marks them as used, so the next run starts at 9; removing the map linked
    // to slot 1 makes slot 1 free again.
    const int slot = project().FreeMapRun();
    ASSERT_EQ(slot, 1);
    for (int k = 0; k < MapBlocks; ++k) {
        project().Bitmap(slot + k).width = 240;
        project().Bitmap(slot + k).height = 128;
    }
    project().File(map1).Link = static_cast<int16_t>(slot);
    EXPECT_EQ(project().FreeMapRun(), 9);
    main->explorer()->tree()->setCurrentItem(node("Level1"));
    main->explorer()->removeSelected();
    EXPECT_EQ(project().FreeMapRun(), 1);
}

TEST_F(ExplorerTest, DoubleClickOnModulesGroupCreatesAFirstModuleOnlyWhenThereIsNone) {
    // Child 0 of the project root is the Modules group.
    QTreeWidgetItem* modules = main->explorer()->tree()->topLevelItem(0)->child(0);
    ASSERT_EQ(modules->text(0), "Modules");
    main->explorer()->openNode(modules);
    EXPECT_NE(project().FindByName("Module1"), 0);
    // The item is fetched again rather than reusing the earlier pointer, since opening the group
    // added a module. The second open creates nothing, because Module1 now exists.
    modules = main->explorer()->tree()->topLevelItem(0)->child(0);
    main->explorer()->openNode(modules);
    EXPECT_EQ(project().FindByName("Module2"), 0);
}

TEST_F(ExplorerTest, AutomationFilesAreNotShown) {
    // An automation entry linked to Level1 stays in the project but gets no node in the tree.
    const int aut = addEntry("Level1Init", FileKind::AutomationInit);
    project().File(aut).Link = static_cast<int16_t>(map1);
    main->explorer()->Update();
    EXPECT_EQ(node("Level1Init"), nullptr);
}

}  // namespace
}  // namespace qor::studio::test
