// The sprite editor window driven as a user would: drops, the play button, undo from the menu.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

#include "StudioFixture.h"
#include "core/sprites/SpriteFrames.h"
#include "studio/editors/SpriteEditor.h"
#include "studio/editors/ThumbnailSlot.h"

namespace qor::studio::test {
namespace {

// Fixture that, before each test, adds two tile entries Walk1 and Walk2 and a sprite entry Hero
// whose first frame shows Walk1, then opens Hero in a sprite editor held in editor.
class SpriteEditorTest : public StudioFixture {
protected:
    void SetUp() override {
        StudioFixture::SetUp();
        for (const char* name : {"Walk1", "Walk2"}) {
            const int n = addEntry(name, FileKind::Tile);
            // Each tile gets a black pixel at (0,0), so neither starts fully transparent.
            project().File(n).Tile.At(0, 0) = ColorBlack;
        }
        hero = addEntry("Hero", FileKind::Sprite);
        SpriteFrame& f = project().File(hero).Sprite.frames[0];
        f.tileName.Set("Walk1");
        main->openEditor(hero);
        // The opened window must be the active child; a null cast here fails SetUp, and GoogleTest
        // then skips the test body.
        editor = qobject_cast<SpriteEditor*>(main->activeChild());
        ASSERT_NE(editor, nullptr);
    }
    // A drop of a project tile as the strip receives it from a drag.
    void drop(int slot, const QString& tile) {
        // The tile name travels as Latin-1 bytes under TileMime; the enter event goes first and
        // must be accepted, because Qt only delivers a drop after an accepted drag enter.
        QMimeData mime;
        mime.setData(QString::fromLatin1(TileMime), tile.toLatin1());
        ThumbnailSlot* target = editor->actionSlot(slot);
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent dropEvent(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropEvent);
    }
    std::string frames() {
        std::string out;
        for (const auto& f : project().File(hero).Sprite.frames) {
            if (f.action == 0) break;
            out += (out.empty() ? "" : " ") + f.tileName.Trimmed();
        }
        return out;
    }
    int hero = 0;
    SpriteEditor* editor = nullptr;
};

// A name too long for the label under a thumbnail is cut there; the thumbnail's tooltip shows it
// whole.
TEST_F(SpriteEditorTest, ThumbnailsShowTheWholeNameAsATooltip) {
    const int n = addEntry("AVeryLongTileName_12", FileKind::Tile);
    project().File(n).Tile.At(0, 0) = ColorBlack;
    main->refreshTileLists();
    // Walk1 and Walk2 fill project slots 0 and 1, so the new tile lands in the third slot;
    // refreshTileLists brings this entry, added after the editor opened, into the strip.
    ThumbnailSlot* slot = editor->projectSlot(2);
    ASSERT_EQ(slot->name(), "AVeryLongTileName_12");
    EXPECT_EQ(slot->toolTip(), "AVeryLongTileName_12");
    EXPECT_EQ(slot->label()->toolTip(), "AVeryLongTileName_12");
}

TEST_F(SpriteEditorTest, ProjectTilesShowAndADropAddsFramesThatUndoTakesBack) {
    EXPECT_EQ(editor->projectSlot(0)->name(), "Walk1");
    EXPECT_EQ(editor->projectSlot(1)->name(), "Walk2");
    EXPECT_EQ(editor->actionSlot(0)->name(), "Walk1");
    EXPECT_FALSE(main->action("mnuEditUndo")->isEnabled());

    drop(2, "Walk2");  // two slots after the only frame
    EXPECT_EQ(frames(), "Walk1 ??? Walk2");
    EXPECT_EQ(editor->actionSlot(2)->name(), "Walk2");
    EXPECT_EQ(editor->actionSlot(1)->label()->styleSheet(), "color: red");
    EXPECT_TRUE(editor->actionSlot(2)->marked());
    EXPECT_EQ(editor->frameLabel()->text(), " 3");
    ASSERT_TRUE(main->action("mnuEditUndo")->isEnabled());

    // One Undo removes both the dropped frame and the gap frame, so the drop was a single step and
    // nothing is left to undo.
    main->action("mnuEditUndo")->trigger();
    EXPECT_EQ(frames(), "Walk1");
    EXPECT_TRUE(editor->actionSlot(1)->name().isEmpty());
    EXPECT_FALSE(main->action("mnuEditUndo")->isEnabled());
    EXPECT_TRUE(main->action("mnuEditRedo")->isEnabled());
}

TEST_F(SpriteEditorTest, PlayAdvancesOnTheTimerAndLocksTheFrameCommands) {
    drop(1, "Walk2");
    editor->findChild<QSlider*>("Slider1")->setValue(10);
    QTest::mouseClick(editor->playButton(), Qt::LeftButton);
    // While playing, the insert, remove and edit-tile buttons are disabled, and none of the first
    // eight action slots is marked.
    EXPECT_TRUE(editor->timer().isActive());
    for (const char* name : {"cmdInsertFrame", "cmdRemoveFrame", "cmdEditTile"})
        EXPECT_FALSE(editor->button(name)->isEnabled()) << name;
    for (int k = 0; k < 8; ++k) EXPECT_FALSE(editor->actionSlot(k)->marked());
    // The label text before the first tick; qWaitFor keeps processing events for up to 2000 ms, so
    // the timer can fire and change it.
    const QString first = editor->frameLabel()->text();
    // QTRY_VERIFY returns silently inside a GoogleTest body; wait and assert instead.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->frameLabel()->text() != first; }, 2000));

    // A second click on the same button stops the timer and re-enables the frame commands.
    QTest::mouseClick(editor->playButton(), Qt::LeftButton);
    EXPECT_FALSE(editor->timer().isActive());
    EXPECT_TRUE(editor->button("cmdRemoveFrame")->isEnabled());
}

TEST_F(SpriteEditorTest, ActionsFromTheButtonsAndTheDurationSlider) {
    // Queues "Jump" as the text that the add-action prompt will receive.
    ui.inputs = {std::string("Jump")};
    QTest::mouseClick(editor->button("cmdAddAction"), Qt::LeftButton);
    // The new action joins the combo as its second entry and becomes current; its first slot shows
    // the padded placeholder name.
    EXPECT_EQ(editor->actionCombo()->count(), 2);
    EXPECT_EQ(editor->actionCombo()->currentText(), "Jump");
    EXPECT_EQ(editor->actionSlot(0)->name(), "??? ???                 ");

    editor->actionCombo()->setCurrentIndex(0);
    EXPECT_EQ(editor->actionSlot(0)->name(), "Walk1");
    // The duration slider writes straight to frame 0 of the current action, updates that slot's
    // detail text and marks the file Modified.
    editor->durationSlider()->setValue(3);
    EXPECT_EQ(project().File(hero).Sprite.frames[0].duration, 3);
    EXPECT_EQ(editor->actionSlot(0)->detail()->text(), "3 ticks");
    EXPECT_TRUE(project().File(hero).Modified);

    // Closing with Save keeps the sprite and clears IsOpen.
    ui.answers = {Answer::Yes};  // "Save changes to ...?": Save
    ui.savePaths = {dir.filePath("Hero.spr").toStdString()};
    // Closing asks whether to save, answered Save with the queued path; processEvents lets the
    // close finish before IsOpen is read, and the added action is still counted, giving 2.
    editor->frame()->close();
    QApplication::processEvents();
    EXPECT_FALSE(project().File(hero).IsOpen);
    EXPECT_EQ(project().File(hero).Sprite.actionCount, 2);
}

TEST_F(SpriteEditorTest, NewSpriteFromTheFileMenu) {
    // The menu's new sprite opens as the active child with one default action named Action_1;
    // status field 1 reads "Editing " followed by the caption.
    main->findChild<QAction*>("mnuNewSprite")->trigger();
    auto* w = qobject_cast<SpriteEditor*>(main->activeChild());
    ASSERT_NE(w, nullptr);
    const ProjectFile& f = project().File(w->fileNumber());
    EXPECT_EQ(f.Kind, FileKind::Sprite);
    EXPECT_EQ(f.Sprite.actionNames[0].Trimmed(), "Action_1");
    EXPECT_EQ(w->caption(), QString::fromStdString(f.Name));
    EXPECT_EQ(main->statusText(1), "Editing " + w->caption());
}

}  // namespace
}  // namespace qor::studio::test
