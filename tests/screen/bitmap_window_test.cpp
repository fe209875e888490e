// The TI-bitmap window and the import window, driven through the main window's commands.
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSlider>
#include <QTreeWidget>

#include "StudioFixture.h"
#include "studio/editors/BitmapImportDialog.h"
#include "studio/editors/ToolBox.h"
#include "studio/preview/Screen.h"
#include "studio/preview/TiBitmapEditor.h"
#include "studio/workspace/ProjectExplorer.h"

namespace qor::studio::test {
namespace {

// Maps 1-based picture coordinates to the widget point at the centre of that cell; with scale 2,
// (3, 4) becomes (5, 7).
QPoint At(const Screen& s, int x, int y) {
    return {(x - 1) * s.scale() + s.scale() / 2, (y - 1) * s.scale() + s.scale() / 2};
}

// The midpoint move gives the screen a move event between press and release, as a real drag would.
void Drag(Screen& s, int x1, int y1, int x2, int y2) {
    QTest::mousePress(&s, Qt::LeftButton, {}, At(s, x1, y1));
    QTest::mouseMove(&s, At(s, (x1 + x2) / 2, (y1 + y2) / 2));
    QTest::mouseMove(&s, At(s, x2, y2));
    QTest::mouseRelease(&s, Qt::LeftButton, {}, At(s, x2, y2));
}

class BitmapWindowTest : public StudioFixture {
protected:
    // A TiBitmap entry of the given size with one black pixel at (3, 4), opened and loaded.
    TiBitmapEditor* open(const std::string& name, int width, int height) {
        // The entry is linked to a free bitmap slot through Link; slotOf follows the same Link
        // later to read the stored data.
        const int n = addEntry(name, FileKind::TiBitmap);
        const int slot = project().FreeBitmapSlot();
        project().File(n).Link = static_cast<int16_t>(slot);
        TiBitmapData& b = project().Bitmap(slot);
        b.width = static_cast<int16_t>(width);
        b.height = static_cast<int16_t>(height);
        // The slot is indexed from 0 while the screen's picture is indexed from 1, so this pixel
        // shows at (3, 4) on screen.
        b.At(2, 3) = ColorBlack;
        main->openEditor(n);
        auto* w = qobject_cast<TiBitmapEditor*>(main->activeChild());
        if (w) {
            // Loading finishes through the event loop, so qWaitFor polls loaded() for up to two
            // seconds before the editor is returned.
            EXPECT_TRUE(QTest::qWaitFor([w] { return w->loaded(); }, 2000));
        }
        return w;
    }
    TiBitmapData& slotOf(const TiBitmapEditor* w) {
        return project().Bitmap(project().File(w->fileNumber()).Link);
    }
    void trigger(const char* action) {
        QAction* a = main->action(QString::fromLatin1(action));
        ASSERT_NE(a, nullptr) << action;
        ASSERT_TRUE(a->isEnabled()) << action;
        a->trigger();
    }
    bool enabled(const char* action) {
        return main->action(QString::fromLatin1(action))->isEnabled();
    }
    ToolBox& toolbox() { return *ToolBox::of(*main); }
};

// A 160 x 100 bitmap selects the TI-89 option and a 240 x 128 one the TI-92 Plus; Large View
// doubles each side, and unchecking it shows the bitmap at its own size.
TEST_F(BitmapWindowTest, OpeningChoosesTheModelFromTheBitmapSize) {
    TiBitmapEditor* small = open("Small", 160, 100);
    ASSERT_NE(small, nullptr);
    EXPECT_TRUE(small->option89()->isChecked());
    EXPECT_EQ(small->caption(), "Small");
    EXPECT_EQ(small->screen()->size(), QSize(320, 200));  // Large View
    EXPECT_EQ(small->screen()->picture().At(3, 4), ColorBlack);
    EXPECT_TRUE(toolbox().isVisible());
    EXPECT_EQ(main->statusText(1), "Editing Small");
    TiBitmapEditor* big = open("Big", 240, 128);
    ASSERT_NE(big, nullptr);
    EXPECT_TRUE(big->option92()->isChecked());
    big->largeView()->setChecked(false);
    EXPECT_EQ(big->screen()->size(), QSize(240, 128));
}

// Copy stays disabled until a drag with the select tool makes a selection.
TEST_F(BitmapWindowTest, SelectionDragThenCopyAndPasteThroughTheEditMenu) {
    TiBitmapEditor* w = open("Pic", 160, 100);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(enabled("mnuEditCopy"));
    toolbox().ToolSelect(graphics::ToolSelect);
    Drag(*w->screen(), 1, 1, 8, 8);
    ASSERT_TRUE(enabled("mnuEditCopy"));
    EXPECT_TRUE(main->findChild<QMenu*>(QStringLiteral("mnuGetTile"))->isEnabled());
    trigger("mnuEditCopy");
    ASSERT_TRUE(enabled("mnuEditPaste"));
    trigger("mnuEditPaste");
    // Pasting switches to the move tool; the drag from (3, 3) to (53, 33) shifts the paste by 50
    // and 30, so the black pixel at picture (3, 4) lands at (53, 34), slot (52, 33), while the
    // original stays.
    EXPECT_EQ(toolbox().currentTool(), graphics::Tool::Move);
    EXPECT_TRUE(w->screen()->picture().Pasting());
    Drag(*w->screen(), 3, 3, 53, 33);  // the pasted area now starts at (51, 31)
    trigger("mnuEditSelectAll");       // places the paste
    EXPECT_EQ(slotOf(w).At(52, 33), ColorBlack);
    EXPECT_EQ(slotOf(w).At(2, 3), ColorBlack);
    EXPECT_TRUE(project().File(w->fileNumber()).Modified);
    EXPECT_TRUE(enabled("mnuEditUndo"));
    trigger("mnuEditUndo");
    EXPECT_EQ(slotOf(w).At(52, 33), 0);
    EXPECT_EQ(w->screen()->picture().At(53, 34), 0);
    EXPECT_TRUE(enabled("mnuEditRedo"));
}

// Eleven pencil clicks along picture row 10, x from 10 to 20, land in slot row 9 at x 9 to 19;
// only nine undos are offered, so undoing strokes 11 down to 3 leaves the first two, slot x 10
// keeping dark grey and x 11 cleared.
TEST_F(BitmapWindowTest, ElevenStrokesLeaveNineUndosAndTheSizeStays) {
    TiBitmapEditor* w = open("Pic", 160, 100);
    ASSERT_NE(w, nullptr);
    toolbox().ToolSelect(graphics::ToolPencil);
    toolbox().selectColor(ColorDarkGrey);
    for (int i = 0; i < 11; ++i)
        QTest::mouseClick(w->screen(), Qt::LeftButton, {}, At(*w->screen(), 10 + i, 10));
    EXPECT_EQ(slotOf(w).At(19, 9), ColorDarkGrey);
    int undos = 0;
    while (enabled("mnuEditUndo") && undos < 20) {
        trigger("mnuEditUndo");
        ++undos;
    }
    EXPECT_EQ(undos, 9);
    EXPECT_EQ(slotOf(w).At(10, 9), ColorDarkGrey);  // the first stroke's picture was dropped
    EXPECT_EQ(slotOf(w).At(11, 9), 0);
    EXPECT_EQ(slotOf(w).width, 160);
    EXPECT_EQ(slotOf(w).height, 100);
}

// The selection from (3, 4) to (5, 6) starts on the black pixel, so the 8-pixel tile cut from it
// has black at its own (0, 0).
TEST_F(BitmapWindowTest, GetTileOpensATileEditorWithTheCutOutTile) {
    TiBitmapEditor* w = open("Pic", 160, 100);
    ASSERT_NE(w, nullptr);
    toolbox().ToolSelect(graphics::ToolSelect);
    Drag(*w->screen(), 3, 4, 5, 6);
    trigger("mnuGetTile8");
    int tile = 0;
    // The new tile is found by scanning every entry for the tile kind; the last match wins.
    for (int n = 1; n <= MaxFiles; ++n)
        if (project().File(n).Kind == FileKind::Tile) tile = n;
    ASSERT_NE(tile, 0);
    const ProjectFile& f = project().File(tile);
    EXPECT_EQ(f.Tile.size, 8);
    EXPECT_EQ(f.Tile.At(0, 0), ColorBlack);
    EXPECT_TRUE(f.IsOpen);
    EXPECT_EQ(main->activeChild()->caption().toStdString(), f.Name);
    EXPECT_NE(main->explorer()->findNode(QString::fromStdString(f.Name)), nullptr);
}

TEST_F(BitmapWindowTest, NewTiBitmapAndClosingTheLastPictureWindowHidesTheToolbox) {
    trigger("mnuNewTiBitmap");
    auto* w = qobject_cast<TiBitmapEditor*>(main->activeChild());
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([w] { return w->loaded(); }, 2000));
    // f is a reference, so the checks after each step read the entry's current state.
    const ProjectFile& f = project().File(w->fileNumber());
    EXPECT_EQ(f.Kind, FileKind::TiBitmap);
    EXPECT_EQ(project().Bitmap(f.Link).width, 160);
    EXPECT_EQ(project().Bitmap(f.Link).height, 100);
    EXPECT_TRUE(f.IsOpen);
    EXPECT_TRUE(toolbox().isVisible());
    // Choosing the TI-92 Plus makes the bitmap that size.
    w->option92()->setChecked(true);
    // Switching the model resizes the stored bitmap at once and marks the entry modified.
    EXPECT_EQ(project().Bitmap(f.Link).width, 240);
    EXPECT_TRUE(f.Modified);
    ui.answers = {Answer::No};  // "Save changes to ...?": Discard
    w->frame()->close();
    QApplication::processEvents();
    // Closing the only picture window closes the entry and hides the toolbox.
    EXPECT_FALSE(f.IsOpen);
    EXPECT_FALSE(toolbox().isVisible());
}

TEST_F(BitmapWindowTest, AnOpenedTbpFileShowsInItsWindow) {
    // A 4-byte header holds width at byte 0 and height at byte 2, then two bytes per pixel in
    // column order: pixel (x, y) from 0 has its colour at 4 + 2 * (x * ScreenHeight + y), so x 10
    // and y 20 show as picture (11, 21).
    std::string bytes(4 + 2 * ScreenWidth * ScreenHeight, '\0');
    bytes[0] = char(240), bytes[2] = char(128);                  // 240 x 128
    bytes[4 + 2 * (10 * ScreenHeight + 20)] = char(ColorBlack);  // pixel (11, 21)
    main->openPath(QString::fromStdString(writeFile(QStringLiteral("Back.tbp"), bytes)));
    auto* w = qobject_cast<TiBitmapEditor*>(main->activeChild());
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([w] { return w->loaded(); }, 2000));
    // The caption is the file name without extension, the model follows the 240 width, and opening
    // leaves the entry unmodified.
    EXPECT_EQ(w->caption(), "Back");
    EXPECT_TRUE(w->option92()->isChecked());
    EXPECT_EQ(w->screen()->picture().At(11, 21), ColorBlack);
    EXPECT_TRUE(project().File(w->fileNumber()).IsOpen);
    EXPECT_FALSE(project().File(w->fileNumber()).Modified);
}

class ImportTest : public StudioFixture {
protected:
    // Left half black, right half mid grey (dark grey at the opening values).
    QString fixture() {
        // A 240 x 128 picture, the TI-92 Plus screen size, filled grey 128 with its left 120
        // columns black.
        QImage image(240, 128, QImage::Format_RGB32);
        image.fill(QColor(128, 128, 128));
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 120; ++x) image.setPixel(x, y, qRgb(0, 0, 0));
        const QString path = dir.filePath(QStringLiteral("Title.png"));
        EXPECT_TRUE(image.save(path));
        return path;
    }
};

// Saving returns the new entry number, or 0 when the name is taken; the second save fails on the
// duplicate name and reports it once.
TEST_F(ImportTest, AnImportedPictureIsSavedOnceAndShownInTheExplorer) {
    BitmapImportDialog dialog(*main);
    EXPECT_EQ(main->statusText(1), "Bitmap Import");
    ASSERT_TRUE(dialog.loadPicture(fixture()));
    EXPECT_EQ(dialog.nameEdit()->text(), "Title");
    // TI-89, the 240 x 128 picture stretched over the screen: column 80 reads source column 118
    // (black), column 81 reads 120 (grey).
    EXPECT_EQ(dialog.screen()->picture().At(80, 50), ColorBlack);
    EXPECT_EQ(dialog.screen()->picture().At(81, 50), ColorDarkGrey);
    dialog.darkness()->setValue(0);  // the preview follows the slider
    // At darkness 0 even the black half converts to white; 128 restores the values checked above.
    EXPECT_EQ(dialog.screen()->picture().At(80, 50), ColorWhite);
    dialog.darkness()->setValue(128);
    const int n = dialog.saveTiBitmap();
    ASSERT_NE(n, 0);
    EXPECT_EQ(project().File(n).Name, "Title");
    // Slot (79, 49) is picture (80, 50), the last black column of the stretched picture.
    EXPECT_EQ(project().Bitmap(project().File(n).Link).At(79, 49), ColorBlack);
    EXPECT_NE(main->explorer()->findNode(QStringLiteral("Title")), nullptr);
    EXPECT_EQ(dialog.saveTiBitmap(), 0);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text,
              "There is another file named Title in the current project. Please change its name to "
              "add it in "
              "the project.");
}

// On the TI-92 Plus the picture matches the screen one to one, so picture column 120 is source
// column 119, the last black one, and 121 the first grey; the preview doubles to 480 x 256.
TEST_F(ImportTest, TheTi92ModelConvertsTheWholeScreen) {
    BitmapImportDialog dialog(*main);
    ASSERT_TRUE(dialog.loadPicture(fixture()));
    dialog.option92()->setChecked(true);
    EXPECT_EQ(dialog.screen()->size(), QSize(480, 256));
    EXPECT_EQ(dialog.screen()->picture().At(120, 128), ColorBlack);
    EXPECT_EQ(dialog.screen()->picture().At(121, 128), ColorDarkGrey);
    const int n = dialog.saveTiBitmap();
    ASSERT_NE(n, 0);
    EXPECT_EQ(project().Bitmap(project().File(n).Link).width, 240);
}

TEST_F(ImportTest, APictureThatCannotBeReadChangesNothing) {
    BitmapImportDialog dialog(*main);
    ASSERT_TRUE(dialog.loadPicture(fixture()));
    const std::string broken = writeFile(QStringLiteral("broken.png"), "not a picture");
    // A failed load returns false and keeps the name and preview of the picture loaded before,
    // naming the file in the second status field.
    EXPECT_FALSE(dialog.loadPicture(QString::fromStdString(broken)));
    EXPECT_EQ(dialog.nameEdit()->text(), "Title");
    EXPECT_EQ(dialog.screen()->picture().At(80, 50), ColorBlack);
    EXPECT_TRUE(main->statusText(2).contains(QStringLiteral("broken.png")));
}

}  // namespace
}  // namespace qor::studio::test
