// The tile editor, the toolbox and the shade dialog driven with the mouse and keys.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "StudioFixture.h"
#include "studio/editors/ShadeDialog.h"
#include "studio/editors/TileControl.h"
#include "studio/editors/TileEditor.h"
#include "studio/editors/ToolBox.h"

namespace qor::studio::test {
namespace {

using graphics::TileTransform;
using graphics::Tool;

// Fixture that opens a new tile editor, sizes its frame so the grid is large, and fetches the
// shared toolbox, which must already exist once a tile editor is open.
class TileEditorTest : public StudioFixture {
protected:
    void SetUp() override {
        StudioFixture::SetUp();
        editor = NewTile(*main);
        ASSERT_NE(editor, nullptr);
        editor->frame()->resize(420, 480);
        QApplication::processEvents();
        box = ToolBox::existing(*main);
        ASSERT_NE(box, nullptr);
    }
    ProjectFile& entry() { return project().File(editor->fileNumber()); }
    // The centre of cell (x, y), 1-based, in the control's coordinates.
    QPoint cell(int x, int y) const {
        const double w = double(editor->control()->side()) / editor->control()->Size();
        return {int((x - 0.5) * w), int((y - 0.5) * w)};
    }
    void press(QPoint p, Qt::MouseButton b = Qt::LeftButton) {
        QTest::mousePress(editor->control(), b, {}, p);
    }
    void move(QPoint p) { QTest::mouseMove(editor->control(), p); }
    void release(QPoint p, Qt::MouseButton b = Qt::LeftButton) {
        QTest::mouseRelease(editor->control(), b, {}, p);
    }
    // Counts over all stored pixels, including those outside the size square, such as column 17
    // after the shift in the keys test.
    int count(int16_t code) const {
        int n = 0;
        for (int16_t p : editor->tile().pixels) n += p == code;
        return n;
    }
    // Runs fn on the next modal dialog that opens.
    void onDialog(std::function<void(ShadeDialog&)> fn) {
        // The zero-delay timer fires inside the dialog's own modal event loop, so by then the
        // dialog is the active modal widget; if no ShadeDialog is modal at that moment, fn does
        // not run.
        QTimer::singleShot(0, [fn] {
            if (auto* d = qobject_cast<ShadeDialog*>(QApplication::activeModalWidget())) fn(*d);
        });
    }

    TileEditor* editor = nullptr;
    ToolBox* box = nullptr;
};

TEST_F(TileEditorTest, NewTileOpensAnEntryWithTheToolboxOnABlackPencil) {
    EXPECT_EQ(entry().Name, "Tile1");
    EXPECT_EQ(entry().Kind, FileKind::Tile);
    EXPECT_TRUE(entry().IsOpen);
    EXPECT_EQ(editor->caption(), "Tile1");
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowTitle(), "For:Tile1");
    EXPECT_EQ(box->currentTool(), Tool::Pencil);
    EXPECT_EQ(box->colorName(), "Black");
    EXPECT_EQ(main->statusText(1), "Editing Tile1");
    EXPECT_EQ(editor->sizeButton(16)->toolTip(), "16x16 Tile");
    EXPECT_EQ(editor->clearImage()->toolTip(), "DoubleClick to clear tile");
}

// The history position starts at 1 and each recorded step adds one, as the counts across these
// tests show; 2 here means the whole drag is one step.
TEST_F(TileEditorTest, PencilDragPaintsTheCellsUnderItsPathAsOneUndoStep) {
    const int side = editor->control()->side();
    ASSERT_GE(side, 300) << "the control fills the window";
    press(cell(2, 2));
    move(cell(4, 2));
    // The jump from (4,2) to (7,5) paints the diagonal (5,3), (6,4), (7,5), which with the three
    // cells of the first move makes six.
    move(cell(7, 5));  // a fast move: the cells between are painted too
    release(cell(7, 5));
    EXPECT_EQ(count(ColorBlack), 6) << "(2,2) to (4,2) and the line on to (7,5)";
    for (auto [x, y] : {std::pair{2, 2}, {3, 2}, {4, 2}, {5, 3}, {6, 4}, {7, 5}})
        EXPECT_EQ(entry().Tile.At(x - 1, y - 1), ColorBlack) << x << "," << y;
    EXPECT_TRUE(entry().Modified);
    EXPECT_EQ(editor->model().HistoryPosition(), 2);
    EXPECT_TRUE(main->action("mnuEditUndo")->isEnabled());
    EXPECT_FALSE(main->action("mnuEditRedo")->isEnabled());

    // Right button: transparent. Then the Edit menu's Undo and Redo.
    press(cell(2, 2), Qt::RightButton);
    // The right-button click is a second step: the first Undo brings back the black at (2,2), the
    // second removes the drag, and Redo restores all six cells.
    release(cell(2, 2), Qt::RightButton);
    EXPECT_EQ(entry().Tile.At(1, 1), ColorEmpty);
    main->action("mnuEditUndo")->trigger();
    EXPECT_EQ(entry().Tile.At(1, 1), ColorBlack);
    EXPECT_TRUE(main->action("mnuEditRedo")->isEnabled());
    main->action("mnuEditUndo")->trigger();
    EXPECT_EQ(count(ColorBlack), 0);
    EXPECT_FALSE(main->action("mnuEditUndo")->isEnabled());
    main->action("mnuEditRedo")->trigger();
    EXPECT_EQ(count(ColorBlack), 6);
}

// The press at (2,3) and the move to (1,3) paint two cells; the moves past the left and top edges
// add nothing.
TEST_F(TileEditorTest, ADragLeavingTheControlPaintsNothingOutsideTheGrid) {
    press(cell(2, 3));
    move(cell(1, 3));
    move(QPoint(-40, cell(1, 3).y()));
    move(QPoint(-5, -60));
    release(QPoint(-5, -60));
    EXPECT_EQ(count(ColorBlack), 2);
    EXPECT_EQ(editor->control()->cellAt(QPointF(-40, 10)).x(), 0);
}

TEST_F(TileEditorTest, KeysChooseToolsAndColoursAndFillStaysInTheSizeSquare) {
    editor->control()->setFocus();
    // F picks the fill tool and 2 picks light grey; toolbox button 5 is the fill tool, and its
    // tooltip names its key.
    QTest::keyClick(editor->control(), Qt::Key_F);
    QTest::keyClick(editor->control(), Qt::Key_2);
    EXPECT_EQ(box->currentTool(), Tool::Fill);
    EXPECT_EQ(box->colorName(), "GrayLight");
    EXPECT_TRUE(box->toolButton(5)->isChecked());
    EXPECT_NE(box->toolButton(5)->toolTip().indexOf("(F)"), -1);
    // The 16 button resizes the control and stores 16 as the project's last tile size; the resize
    // is not a history step, so the fill and the shift bring the position to 3.
    editor->sizeButton(16)->click();
    EXPECT_EQ(editor->control()->Size(), 16);
    EXPECT_EQ(project().Settings.LastTileSize, 16);
    press(cell(3, 3));
    release(cell(3, 3));
    // Filling the empty 16 x 16 square paints 256 cells and none beyond it.
    EXPECT_EQ(count(ColorLightGrey), 256);
    // Shift+Right moves every pixel one column right: column 0 empties, and 0-based column 16,
    // outside the square, receives the last visible column.
    QTest::keyClick(editor->control(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(entry().Tile.At(16, 0), ColorLightGrey) << "shifted into the invisible column 17";
    EXPECT_EQ(entry().Tile.At(0, 0), ColorEmpty);
    EXPECT_EQ(editor->model().HistoryPosition(), 3);
}

TEST_F(TileEditorTest, TransformsNeedATileEditorTarget) {
    press(cell(1, 1));
    release(cell(1, 1));
    // Clockwise rotation of an 8 x 8 tile sends (x, y) to (7 - y, x), so the pixel at (0, 0) lands
    // at (7, 0).
    box->transformButton(TileTransform::Rotate)->click();
    EXPECT_EQ(entry().Tile.At(7, 0), ColorBlack) << "rotated clockwise";
    main->newModule();
    // With the toolbox aimed at a module window, a transform shows one message and leaves the tile
    // unchanged.
    box->setTarget(main->activeChild());  // a window that is not a tile editor, as a sprite editor
    const TileData before = entry().Tile;
    box->transformButton(TileTransform::MirrorVertical)->click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "These functions are only for the Tile Editor");
    EXPECT_EQ(entry().Tile, before);
}

TEST_F(TileEditorTest, ActivationSetsTheEditMenuAndDeactivationRestoresIt) {
    // While the tile editor is active, the Tile menu is enabled and Copy and Paste are renamed for
    // tiles; Paste stays off until something is copied.
    EXPECT_TRUE(main->findChild<QMenu*>("mnuTile")->menuAction()->isEnabled());
    EXPECT_EQ(main->action("mnuEditCopy")->text(), "Copy Tile");
    EXPECT_EQ(main->action("mnuEditPaste")->text(), "Paste Tile");
    EXPECT_FALSE(main->action("mnuEditPaste")->isEnabled()) << "nothing copied yet";
    EXPECT_FALSE(main->action("mnuEditCut")->isEnabled());
    main->action("mnuEditCopy")->trigger();
    EXPECT_TRUE(main->action("mnuEditPaste")->isEnabled());
    // Activating the explorer disables the Tile menu, gives Copy back its "&Copy" text and
    // disables Undo.
    main->activateChild(main->explorer());
    EXPECT_FALSE(main->findChild<QMenu*>("mnuTile")->menuAction()->isEnabled());
    EXPECT_EQ(main->action("mnuEditCopy")->text(), "&Copy");
    EXPECT_FALSE(main->action("mnuEditUndo")->isEnabled());
}

TEST_F(TileEditorTest, CopyPasteClearAndDuplicate) {
    press(cell(4, 4));
    release(cell(4, 4));
    main->action("mnuEditCopy")->trigger();
    // Double-clicking the clear image empties the tile as its own step; together with the stroke
    // and the paste, the position reaches 4.
    QTest::mouseDClick(editor->clearImage(), Qt::LeftButton);
    EXPECT_EQ(count(ColorBlack), 0);
    main->action("mnuEditPaste")->trigger();
    EXPECT_EQ(entry().Tile.At(3, 3), ColorBlack);
    EXPECT_EQ(editor->model().HistoryPosition(), 4);

    // Duplicate opens a new editor on a new entry named Tile2 that has the same pixels.
    main->action("mnuTileDuplicate")->trigger();
    auto* copy = qobject_cast<TileEditor*>(main->activeChild());
    ASSERT_NE(copy, editor);
    ASSERT_NE(copy, nullptr);
    const ProjectFile& dup = project().File(copy->fileNumber());
    EXPECT_EQ(dup.Name, "Tile2");
    EXPECT_EQ(dup.Tile.name, "Tile2");
    EXPECT_EQ(dup.Tile.At(3, 3), ColorBlack);
    EXPECT_EQ(dup.Kind, FileKind::Tile);
    EXPECT_EQ(copy->caption(), "Tile2");
}

TEST_F(TileEditorTest, ShadeCancelChangesNothingAndApplyIsOneStep) {
    press(cell(3, 3));
    release(cell(3, 3));
    const TileData before = entry().Tile;
    // Modified is cleared so that the Cancel check below can show that the dialog on its own does
    // not set it.
    entry().Modified = false;
    onDialog([](ShadeDialog& d) {
        // The dialog opens on Ombre, whose preview paints (3,3) dark grey next to the black pixel
        // at 0-based (2,2).
        EXPECT_EQ(d.presets()->currentText(), "Ombre");
        EXPECT_EQ(d.after()->tile().At(3, 3), ColorDarkGrey);
        d.findChild<QPushButton*>("Cancel")->click();
    });
    main->action("mnuTileShade")->trigger();
    EXPECT_EQ(entry().Tile, before);
    EXPECT_FALSE(entry().Modified);
    EXPECT_EQ(editor->model().HistoryPosition(), 2);

    onDialog([](ShadeDialog& d) {
        // Clicking neighbour 0 changes the rule by hand, so the preset combo switches to User.
        d.choosePreset("Contour");
        d.neighbour(0)->click();  // top-left off: a manual change
        EXPECT_EQ(d.presets()->currentText(), "User");
        QTest::mouseClick(d.colorBox(1), Qt::LeftButton);  // N: dark grey -> black
        d.findChild<QPushButton*>("Apply")->click();
    });
    main->action("mnuTileShade")->trigger();
    EXPECT_EQ(entry().Tile.At(1, 1), ColorEmpty);
    EXPECT_EQ(entry().Tile.At(3, 3), ColorBlack);
    // With the top-left neighbour off and N set to black, Contour blackens the other seven
    // neighbours of (2,2): 1 + 7 gives 8 black pixels, and (1,1) stays transparent.
    EXPECT_EQ(count(ColorBlack), 8);
    EXPECT_EQ(editor->model().HistoryPosition(), 3);
    // Apply is one step: a single Undo brings back the tile as it was before the dialog.
    main->action("mnuEditUndo")->trigger();
    EXPECT_EQ(entry().Tile, before);
}

TEST_F(TileEditorTest, OpeningATileEntryAndClosingTheLastEditorHidesTheToolbox) {
    const int n = addEntry("Brick", FileKind::Tile);
    project().File(n).Tile.size = 16;
    project().File(n).Tile.At(15, 15) = ColorDarkGrey;
    // Opening an existing entry loads its size and pixels into the control without marking it
    // Modified.
    main->openEditor(n);
    auto* brick = qobject_cast<TileEditor*>(main->activeChild());
    ASSERT_NE(brick, nullptr);
    EXPECT_EQ(brick->control()->Size(), 16);
    EXPECT_EQ(brick->control()->tile().At(15, 15), ColorDarkGrey);
    EXPECT_FALSE(project().File(n).Modified) << "opening is not a change";
    EXPECT_TRUE(project().File(n).IsOpen);

    // The toolbox stays while any tile editor is open; closing the last one hides it, clears its
    // target, resets its title and restores the Edit menu.
    editor->frame()->close();
    QApplication::processEvents();
    EXPECT_TRUE(box->isVisible()) << "Brick is still open";
    brick->frame()->close();
    QApplication::processEvents();
    EXPECT_FALSE(project().File(n).IsOpen);
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(box->target(), nullptr);
    EXPECT_EQ(box->windowTitle(), "Tools");
    EXPECT_EQ(main->action("mnuEditCopy")->text(), "&Copy");
}

TEST_F(TileEditorTest, ANewProjectClosesTheEditorWithoutRevivingItsEntry) {
    press(cell(1, 1));
    release(cell(1, 1));
    // Discard at the save prompt lets the new project replace the old one; the projects folder
    // points at the temporary folder, and the asker returns a fixed request instead of showing a
    // dialog.
    ui.answers = {Answer::No};  // "Save changes to ...?": Discard
    StudioOptions o = main->options();
    o.ProjectsFolder = dir.path().toStdString();  // never the user's own projects folder
    main->setOptions(o);
    main->setNewProjectAsker([] {
        return std::optional<NewProjectRequest>({"fresh", "new", true, true});
    });
    main->newProject();
    QApplication::processEvents();
    // Only the new project's Main module remains, so the closing editor did not write its tile
    // back as an entry.
    EXPECT_EQ(project().UsedCount(), 1);  // the new project's Main module only
    EXPECT_EQ(project().FindByName("Main"), 1);
    EXPECT_FALSE(box->isVisible());
}

TEST_F(TileEditorTest, PicturesExportAndImportAsPng) {
    // Key 3 picks dark grey; cell (2,1) becomes picture pixel (1,0) with grey 85, and untouched
    // cells export with alpha 0.
    QTest::keyClick(editor->control(), Qt::Key_3);
    press(cell(2, 1));
    release(cell(2, 1));
    const QString png = dir.filePath("t.png");
    ASSERT_TRUE(editor->exportPicture(png));
    QImage picture(png);
    ASSERT_EQ(picture.size(), QSize(8, 8));
    EXPECT_EQ(qGray(picture.pixel(1, 0)), 85);
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);

    picture = picture.convertToFormat(QImage::Format_ARGB32);
    // A near-white pixel of grey 250 imports as white, the nearest of the greys, and the whole
    // import is one undo step.
    picture.setPixel(7, 7, qRgb(250, 250, 250));
    ASSERT_TRUE(picture.save(png));
    ASSERT_TRUE(editor->importPicture(png));
    EXPECT_EQ(entry().Tile.At(7, 7), ColorWhite);
    EXPECT_EQ(entry().Tile.At(1, 0), ColorDarkGrey);
    main->action("mnuEditUndo")->trigger();
    EXPECT_EQ(entry().Tile.At(7, 7), ColorEmpty) << "the import is one undo step";

    // A 10 x 8 picture is not a tile square, so the import fails with exactly one message.
    ASSERT_TRUE(QImage(10, 8, QImage::Format_ARGB32).save(dir.filePath("wide.png")));
    EXPECT_FALSE(editor->importPicture(dir.filePath("wide.png")));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text,
              "The picture is 10 x 8 pixels; a tile must be a square of 8, 16 or 32 pixels");
}

}  // namespace
}  // namespace qor::studio::test
