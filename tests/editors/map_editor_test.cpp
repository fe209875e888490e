// The map editor window driven as a user would: tile and sprite drops, the grid, size, reopening.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

#include "StudioFixture.h"
#include "core/graphics/MapPicture.h"
#include "core/project/ProjectIO.h"
#include "studio/editors/MapControl.h"
#include "studio/editors/MapEditor.h"
#include "studio/editors/ThumbnailSlot.h"
#include "studio/editors/ToolBox.h"

namespace qor::studio::test {
namespace {

// Each test starts with a 16 x 16 all-black tile named Block, a sprite Hero whose first frame
// draws Block, and a new map window.
class MapEditorTest : public StudioFixture {
protected:
    void SetUp() override {
        StudioFixture::SetUp();
        const int t = addEntry("Block", FileKind::Tile);
        TileData& tile = project().File(t).Tile;
        tile.size = 16;
        for (int x = 0; x < 16; ++x)
            for (int y = 0; y < 16; ++y) tile.At(x, y) = ColorBlack;
        hero = addEntry("Hero", FileKind::Sprite);
        project().File(hero).Sprite.frames[0].tileName.Set("Block");
        // NewMap opens an empty map editor; a null result stops the test inside SetUp.
        editor = NewMap(*main);
        ASSERT_NE(editor, nullptr);
    }
    // The project entry of the map being edited, found again on each call through the editor's
    // file number.
    ProjectFile& entry() { return project().File(editor->fileNumber()); }
    // Sends a drag of mime/name onto the map control at display point at.
    void dropOnMap(const char* mime, const QString& name, QPoint at) {
        // The drag carries the member's name as Latin-1 bytes under the given MIME type.
        QMimeData data;
        data.setData(QString::fromLatin1(mime), name.toLatin1());
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor->control(), &enter);
        // The control must accept the enter event. The drop below is sent whatever happens, so
        // this check is what shows the control took up the drag.
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor->control(), &drop);
    }
    // Reads one stored map pixel: MapAddress gives a block, counted from 1, and an element within
    // it; the block is added to the entry's Link to find its bitmap.
    int16_t stored(int x, int y) {
        const graphics::MapPixelAddress a = graphics::MapAddress(x, y);
        return project()
            .Bitmap(entry().Link + a.block - 1)
            .pixels[static_cast<std::size_t>(a.element)];
    }
    int hero = 0;
    MapEditor* editor = nullptr;
};

TEST_F(MapEditorTest, ADroppedTileFollowsTheMouseAndAClickPlacesIt) {
    EXPECT_EQ(editor->tileSlot(0)->name(), "Block");
    dropOnMap(TileMime, "Block", QPoint(99, 49));  // map pixel (100, 50) at 1x
    // A dropped tile is not stored yet: it becomes a paste that follows the mouse until a click
    // places it.
    ASSERT_TRUE(editor->control()->PastingTrue());
    EXPECT_EQ(stored(100, 50), 0);  // not placed yet
    QTest::mouseClick(editor->control(), Qt::LeftButton, {}, QPoint(99, 49));
    EXPECT_FALSE(editor->control()->PastingTrue());
    // The scan finds exactly 256 black pixels, one 16 x 16 tile, so the tile was placed once and
    // nowhere else.
    int inked = 0;
    for (int x = 1; x <= 960; ++x)
        for (int y = 1; y <= 256; ++y) inked += stored(x, y) == ColorBlack;
    EXPECT_EQ(inked, 256);
    // In stored()'s coordinates the tile spans x 100 to 115 and y 50 to 65, so 116 and 99 fall
    // just outside it.
    EXPECT_EQ(stored(100, 50), ColorBlack);
    EXPECT_EQ(stored(115, 65), ColorBlack);
    EXPECT_EQ(stored(116, 65), 0);
    EXPECT_EQ(stored(99, 50), 0);

    // Undo takes the placement back out of the stored bitmap.
    main->action("mnuEditUndo")->trigger();
    EXPECT_EQ(stored(100, 50), 0);
}

// Coordinates shows the map's own pixel under the mouse, counted from 0 as the placements (and
// the program's cam.x and sprite x) count: the top-left pixel is 0, 0 and a sprite dropped where
// it reads 8, 8 is placed at 8, 8.
TEST_F(MapEditorTest, CoordinatesShowThePixelTheMapStores) {
    // The label is found by its object name, the same way as the buttons.
    auto* label = editor->findChild<QLabel*>(QStringLiteral("lblCoordinates"));
    ASSERT_NE(label, nullptr);
    struct Case {
        QPoint display;  // at 1x
        const char* shown;
    };
    // At 1x each display pixel is one map pixel, so the bottom-right case reads 959, 255.
    for (const Case& c :
         {Case{{0, 0}, "0 , 0"}, Case{{8, 8}, "8 , 8"}, Case{{959, 255}, "959 , 255"}}) {
        QTest::mouseMove(editor->control(), c.display);
        EXPECT_EQ(label->text().simplified(), QString::fromLatin1(c.shown));
    }
    // Grid columns 2 and 3 hold the placement's x and y.
    dropOnMap(SpriteMime, "Hero", QPoint(8, 8));
    ASSERT_EQ(editor->grid()->item(0, 2)->text(), "8");
    EXPECT_EQ(editor->grid()->item(0, 3)->text(), "8");
}

// A dropped tile's transparent pixels leave the map as it was: a ring dropped on a black block
// keeps the block's black in its middle.
TEST_F(MapEditorTest, ADroppedTilesTransparentPixelsKeepTheMap) {
    dropOnMap(TileMime, "Block", QPoint(99, 49));
    QTest::mouseClick(editor->control(), Qt::LeftButton, {}, QPoint(99, 49));
    // 108, 58 is in the middle of the block just placed at 100, 50.
    ASSERT_EQ(stored(108, 58), ColorBlack);
    const int ring = addEntry("Ring", FileKind::Tile);
    TileData& tile = project().File(ring).Tile;
    tile.size = 16;
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 16; ++y)
            tile.At(x, y) = x == 0 || y == 0 || x == 15 || y == 15 ? ColorWhite : ColorEmpty;
    dropOnMap(TileMime, "Ring", QPoint(99, 49));
    QTest::mouseClick(editor->control(), Qt::LeftButton, {}, QPoint(99, 49));
    EXPECT_EQ(stored(100, 50), ColorWhite) << "the ring's own pixels are placed";
    EXPECT_EQ(stored(108, 58), ColorBlack) << "its transparent middle keeps the block";
}

TEST_F(MapEditorTest, ASpriteDroppedThirdIsNamedAfterItAndRenamedInTheGrid) {
    EXPECT_EQ(editor->spriteSlot(0)->name(), "Hero");
    // The three drops go to x 10, 30 and 50 at y 30; the third is named after the sprite with its
    // number, Hero3.
    for (int i = 0; i < 3; ++i) dropOnMap(SpriteMime, "Hero", QPoint(10 + 20 * i, 30));
    QTableWidget* grid = editor->grid();
    EXPECT_EQ(grid->item(2, 0)->text(), "Hero3");
    EXPECT_EQ(grid->item(2, 2)->text(), "50");
    // A placement line holds "Sprite", the placement's name padded to 20 characters, the sprite
    // member's name, x and y each with a leading space, then the action.
    EXPECT_NE(entry().Text.find("Sprite\r\nHero3               \r\nHero\r\n 50\r\n 30\r\nAction_1"),
              std::string::npos);

    // Enter in the name editor rewrites the placement's line.
    grid->setCurrentCell(1, 0);
    // editItem opens a QLineEdit in the grid's viewport, which the test then types into.
    grid->editItem(grid->item(1, 0));
    auto* line = grid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    line->selectAll();
    QTest::keyClicks(line, "Guard");
    QTest::keyClick(line, Qt::Key_Return);
    QApplication::processEvents();  // the view commits on Enter through a queued call
    EXPECT_EQ(grid->item(1, 0)->text(), "Guard");
    // The renamed row is the second placement, the one at x 30.
    EXPECT_NE(entry().Text.find("Sprite\r\nGuard               \r\nHero\r\n 30"),
              std::string::npos);

    // Removing row 0, Hero1, leaves two placements, and Guard moves up to row 0.
    grid->setCurrentCell(0, 0);
    QTest::mouseClick(editor->button("cmdRemoveSprite"), Qt::LeftButton);
    EXPECT_EQ(editor->control()->placements().Count(), 2);
    EXPECT_EQ(grid->item(0, 0)->text(), "Guard");
}

TEST_F(MapEditorTest, SizeLimitsCameraAndReopening) {
    // A new map is 4 blocks wide, and the plus click leaves it at 4. Two minus clicks bring the
    // height to 1, and one more takes the width to 3.
    EXPECT_EQ(editor->widthLabel()->text(), "4");
    QTest::mouseClick(editor->button("cmdWidthPlus"), Qt::LeftButton);
    EXPECT_EQ(editor->widthLabel()->text(), "4");
    QTest::mouseClick(editor->button("cmdHeightMinus"), Qt::LeftButton);
    QTest::mouseClick(editor->button("cmdHeightMinus"), Qt::LeftButton);
    EXPECT_EQ(editor->heightLabel()->text(), "1");
    QTest::mouseClick(editor->button("cmdWidthMinus"), Qt::LeftButton);
    editor->leftBox()->clear();
    // The left box takes typed text; the drop after it changes the map, and the text checked below
    // already holds 48 as ScrInitLeft.
    QTest::keyClicks(editor->leftBox(), "48");
    dropOnMap(SpriteMime, "Hero", QPoint(5, 6));
    const std::string text = entry().Text;
    // Only the map-info part before the first Sprite line is compared; the test never set
    // ScrInitTop, so 10 is the value it already had.
    EXPECT_EQ(text.substr(0, text.find("Sprite")),
              "MapInfo\r\nMapWidth\r\n 3\r\nMapHeight\r\n 1\r\nScrInitTop\r\n "
              "10\r\nScrInitLeft\r\n 48\r\n\r\n");

    const int n = editor->fileNumber();
    // Yes saves, and savePaths supplies the file name the save dialog returns, inside the
    // fixture's directory.
    ui.answers = {Answer::Yes};  // "Save changes to ...?": Save
    ui.savePaths = {dir.filePath("World.map").toStdString()};
    editor->frame()->close();
    QApplication::processEvents();
    // The member is no longer open, so openEditor below builds a new window from the saved member.
    EXPECT_FALSE(project().File(n).IsOpen);
    main->openEditor(n);
    auto* again = qobject_cast<MapEditor*>(main->activeChild());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->widthLabel()->text(), "3");
    EXPECT_EQ(again->heightLabel()->text(), "1");
    EXPECT_EQ(again->leftBox()->text(), "48");
    EXPECT_EQ(again->grid()->item(0, 0)->text(), "Hero1");
    // Reopening does not change the member's text.
    EXPECT_EQ(project().File(n).Text, text);
}

TEST_F(MapEditorTest, SelectAllCopiesOneScreenAndPasteFollowsTheClipboard) {
    ToolBox::of(*main)->ToolSelect(graphics::ToolSelect);
    main->action("mnuEditSelectAll")->trigger();
    EXPECT_TRUE(editor->control()->selectVar());
    // Select All selects one screen, whose far corner is 160, 100, and Copy puts a 160-wide
    // picture on the clipboard.
    EXPECT_EQ(editor->control()->picture().Corner2(), (graphics::PixelPoint{160, 100}));
    main->action("mnuEditCopy")->trigger();
    EXPECT_EQ(Screen::selectionClipboard().width, 160);
    EXPECT_TRUE(main->action("mnuEditPaste")->isEnabled());

    // A selection larger than the clipboard keeps its top-left screen and says so.
    QTest::mousePress(editor->control(), Qt::LeftButton, {},
                      QPoint(1, 1));  // (0, 0) means the centre
    // A move carrying the held left button, sent straight to the control, drags the selection's
    // corner to 400, 200.
    QMouseEvent drag(QEvent::MouseMove, QPointF(400, 200),
                     editor->control()->mapToGlobal(QPointF(400, 200)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor->control(), &drag);
    QTest::mouseRelease(editor->control(), Qt::LeftButton, {}, QPoint(400, 200));
    main->action("mnuEditCopy")->trigger();
    // The copy is cut to 240 x 128, and the status bar says the clipboard holds at most that much.
    EXPECT_EQ(Screen::selectionClipboard().width, 240);
    EXPECT_EQ(Screen::selectionClipboard().height, 128);
    EXPECT_TRUE(main->statusText(2).startsWith("The clipboard holds at most 240 x 128 pixels"));
}

TEST_F(MapEditorTest, OpeningAndClosingAMapLeavesItUnmodified) {
    const int n = editor->fileNumber();
    // Sets the text to a map info built from an empty argument plus an empty Bitmaps section, and
    // marks it unmodified.
    project().File(n).Text = sprites::MapInfoText({}) + "Bitmaps\r\n";
    project().File(n).Modified = false;
    editor->frame()->close();
    QApplication::processEvents();
    ASSERT_FALSE(project().File(n).IsOpen);
    main->openEditor(n);
    auto* again = qobject_cast<MapEditor*>(main->activeChild());
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->isModified());
    again->frame()->close();
    QApplication::processEvents();
    EXPECT_FALSE(project().File(n).Modified);
    EXPECT_FALSE(main->projectModified());
    // No "Save changes" question was asked at any close.
    EXPECT_TRUE(ui.questions.empty());
}

TEST_F(MapEditorTest, ARemovedSpriteLeavesTheStripAndItsPlacementsKeepTheirLines) {
    // One placement of Hero exists before the sprite member is removed from the project.
    dropOnMap(SpriteMime, "Hero", QPoint(10, 30));
    ASSERT_EQ(editor->control()->placements().Count(), 1);
    main->explorer()->Update();
    main->explorer()->tree()->setCurrentItem(main->explorer()->findNode("Hero"));
    // Removing through the explorer frees Hero's entry and clears the strip slot that showed it.
    main->explorer()->removeSelected();
    ASSERT_TRUE(project().File(hero).IsFree());
    EXPECT_EQ(editor->spriteSlot(0)->name(), "");

    // What the strip showed cannot be dropped any more.
    dropOnMap(SpriteMime, "Hero", QPoint(50, 30));
    // The drop of "Hero" after removal adds no placement.
    EXPECT_EQ(editor->control()->placements().Count(), 1);
    // Any change that makes the editor write its text would do; shrinking the width is one.
    editor->changeSize(-1, 0);  // any later store
    const std::string text = entry().Text;
    // The earlier placement keeps its line, still naming Hero as its sprite, and no Hero2 was
    // written.
    EXPECT_NE(text.find("Sprite\r\nHero1               \r\nHero\r\n 10\r\n 30\r\nAction_1"),
              std::string::npos);
    EXPECT_EQ(text.find("Hero2"), std::string::npos);
}

TEST_F(MapEditorTest, ASpriteInAFreedEntryIsShownAndPlacedUnderItsOwnName) {
    main->explorer()->Update();
    main->explorer()->tree()->setCurrentItem(main->explorer()->findNode("Hero"));
    // Hero is removed first so that Gold, opened next, takes the freed entry.
    main->explorer()->removeSelected();
    SpriteData gold = SpriteData::New("Gold");
    gold.frames[0].tileName.Set("Block");
    main->openPath(QString::fromStdString(writeFile("Gold.spr", WriteSprite(gold))));
    // The same entry number now belongs to Gold, which is the situation the drops below test.
    ASSERT_EQ(project().FindByName("Gold"), hero);  // the freed entry

    // A drag of what a stale strip would still show places nothing named after it.
    dropOnMap(SpriteMime, "Hero", QPoint(10, 30));
    // The map text gains no line naming Hero, and the strip slot already shows Gold.
    EXPECT_EQ(entry().Text.find("Hero"), std::string::npos);
    EXPECT_EQ(editor->spriteSlot(0)->name(), "Gold");
    dropOnMap(SpriteMime, "Gold", QPoint(10, 30));
    ASSERT_EQ(editor->control()->placements().Count(), 1);
    // The placement is named after the sprite that now holds the entry: Gold1.
    EXPECT_NE(entry().Text.find("Sprite\r\nGold1               \r\nGold\r\n"), std::string::npos);
}

}  // namespace
}  // namespace qor::studio::test
