// Closing an editor with "Discard": the member comes back as it is on disk (or as it was when the
// window opened, for one never saved), no longer modified, and reopening shows that.
#include <QAction>
#include <QPushButton>
#include <QRadioButton>

#include "StudioFixture.h"
#include "core/project/ProjectIO.h"
#include "studio/editors/MapEditor.h"
#include "studio/editors/SpriteEditor.h"
#include "studio/editors/TileControl.h"
#include "studio/editors/TileEditor.h"
#include "studio/editors/ToolBox.h"
#include "studio/preview/Screen.h"
#include "studio/preview/TiBitmapEditor.h"

namespace qor::studio::test {
namespace {

// Adds helpers that drive the main window the way a user would, and reopen members to check what
// the editors then show.
class DiscardTest : public StudioFixture {
protected:
    // Adds a member file through File > Open, as a user would.
    int addFile(const QString& name, const std::string& bytes) {
        // Writes the file, opens it through the main window, then finds the member by the name
        // before the first dot ("Grass.til" gives "Grass"). Callers treat 0 as not found.
        main->openPath(QString::fromStdString(writeFile(name, bytes)));
        return project().FindByName(FromQ(name.section('.', 0, 0)));
    }
    // Closes the active editor answering "Discard" to "Save changes to ...?".
    void closeDiscarding(ChildWindow* w) {
        // In the scripted interface, No is the answer that stands for Discard.
        ui.answers = {Answer::No};
        w->frame()->close();
        // Lets the close and its queued work finish before the test reads the project.
        QApplication::processEvents();
    }
    template <typename Editor>
    Editor* reopen(int n) {
        // Gives nullptr when the active child is not an editor of the requested type, which the
        // callers assert against.
        main->openEditor(n);
        return qobject_cast<Editor*>(main->activeChild());
    }
};

TEST_F(DiscardTest, ATileFilledBlackComesBackFromDisk) {
    TileData grass;
    grass.size = 8;
    grass.At(0, 0) = ColorWhite;
    const int n = addFile(QStringLiteral("Grass.til"), WriteTile(grass));
    ASSERT_NE(n, 0);
    auto* editor = reopen<TileEditor>(n);
    ASSERT_NE(editor, nullptr);
    // A known window size gives the tile control a fixed side, from which the cell width below is
    // computed.
    editor->frame()->resize(420, 480);
    QApplication::processEvents();
    ToolBox::of(*main)->ToolSelect(static_cast<int>(graphics::Tool::Fill));
    // w is the number of display pixels per tile pixel: the control's side divided by the tile's
    // size.
    const double w = double(editor->control()->side()) / editor->control()->Size();
    // The click lands in the middle of a transparent cell, away from the single white pixel at 0,
    // 0, so the fill spreads over the whole transparent area.
    const QPoint cell(int(1.5 * w), int(0.5 * w));  // pixel (2, 1), transparent
    QTest::mousePress(editor->control(), Qt::LeftButton, {}, cell);
    QTest::mouseRelease(editor->control(), Qt::LeftButton, {}, cell);
    // Pixel 5, 5 was never clicked; black there proves the fill spread through the transparent
    // area.
    ASSERT_EQ(project().File(n).Tile.At(5, 5), ColorBlack);
    ASSERT_TRUE(project().File(n).Modified);

    closeDiscarding(editor);
    EXPECT_EQ(ui.questions.back(), "Save changes to Grass?");
    // After Discard the member is read back from disk: 5, 5 is empty again and the white pixel
    // written to the file is still at 0, 0.
    EXPECT_EQ(project().File(n).Tile.At(5, 5), 0);
    EXPECT_EQ(project().File(n).Tile.At(0, 0), ColorWhite);
    EXPECT_FALSE(project().File(n).Modified);
    // Reopening shows the disk version, not a copy left in the closed editor, and starts
    // unmodified.
    auto* again = reopen<TileEditor>(n);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->tile().At(5, 5), 0);
    EXPECT_FALSE(again->isModified());
}

TEST_F(DiscardTest, ANewSpriteComesBackAsItWasOpened) {
    SpriteEditor* editor = NewSprite(*main);
    ASSERT_NE(editor, nullptr);
    const int n = editor->fileNumber();
    // A new sprite has no file on disk, so its state right after creation is kept to compare
    // against after Discard.
    const SpriteData opened = project().File(n).Sprite;
    // The scripted input answers the Add Action prompt; the count becomes 2, so the new sprite
    // starts with one action.
    ui.inputs = {std::string("Run")};
    editor->button(QStringLiteral("cmdAddAction"))->click();
    ASSERT_EQ(project().File(n).Sprite.actionCount, 2);
    ASSERT_TRUE(editor->isModified());

    closeDiscarding(editor);
    EXPECT_TRUE(project().File(n).Sprite == opened);
    EXPECT_FALSE(project().File(n).Modified);
}

TEST_F(DiscardTest, AMapAndATiBitmapComeBackFromDisk) {
    // Every block of the map is given screen size, and the map text declares a map 2 blocks wide
    // and 1 high.
    std::vector<TiBitmapData> blocks(MapBlocks);
    for (TiBitmapData& b : blocks) b.width = ScreenWidth, b.height = ScreenHeight;
    const std::string text =
        "MapInfo\r\nMapWidth\r\n 2\r\nMapHeight\r\n 1\r\nScrInitTop\r\n 0\r\n"
        "ScrInitLeft\r\n 0\r\n\r\nBitmaps\r\n";
    const int map = addFile(QStringLiteral("World.map"), WriteMap(text, blocks.data()));
    ASSERT_NE(map, 0);
    auto* editor = reopen<MapEditor>(map);
    ASSERT_NE(editor, nullptr);
    // Growing the map by one block in each direction marks the member modified.
    editor->changeSize(+1, +1);
    ASSERT_TRUE(project().File(map).Modified);
    closeDiscarding(editor);
    // Discard restores the text exactly as it was written to disk, so the width reads 2 again on
    // reopening.
    EXPECT_EQ(project().File(map).Text, text);
    EXPECT_FALSE(project().File(map).Modified);
    auto* again = reopen<MapEditor>(map);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->info().width, 2);
    // This close asks no question, since the reopened map is unmodified.
    again->frame()->close();
    QApplication::processEvents();

    TiBitmapData back;
    back.width = 160;
    back.height = 100;
    const int bitmap = addFile(QStringLiteral("Back.tbp"), WriteTiBitmap(back));
    // Opening a .tbp file makes its editor the active child; it loads in the background, so the
    // test waits up to 2000 ms for it.
    auto* w = qobject_cast<TiBitmapEditor*>(main->activeChild());
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([w] { return w->loaded(); }, 2000));
    // Switching the 92 option resizes the bitmap slot to screen width, as the assertion shows,
    // without any save.
    w->option92()->setChecked(true);
    // A reference into the project's bitmap table, so it shows the slot as restored by Discard
    // without another lookup.
    const TiBitmapData& slot = project().Bitmap(project().File(bitmap).Link);
    ASSERT_EQ(slot.width, ScreenWidth);
    closeDiscarding(w);
    EXPECT_EQ(slot.width, 160);
    EXPECT_FALSE(project().File(bitmap).Modified);
}

}  // namespace
}  // namespace qor::studio::test
