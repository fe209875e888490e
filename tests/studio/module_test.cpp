// The module editor: the tip line, the caret operations and the keyword colouring.
#include <Qsci/qscicommandset.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>

#include <QLineEdit>

#include "StudioFixture.h"
#include "studio/workspace/FindReplaceDialog.h"
#include "studio/workspace/QorLexer.h"

namespace qor::studio::test {
namespace {

// Each test starts with Module1 open, emptied and active, so typed keys reach its editor.
class ModuleTest : public StudioFixture {
protected:
    void SetUp() override {
        StudioFixture::SetUp();
        main->newModule();
        editor = main->moduleEditorFor(project().FindByName("Module1"));
        ASSERT_NE(editor, nullptr);
        editor->Yukle("");
        main->activateChild(editor);
    }
    // Sends real key events to rtb, so the tip, undo and the project entry react as they do to
    // typing.
    void type(const char* text) { QTest::keyClicks(editor->rtb(), text); }
    // A hidden AideText counts as no tip, whatever text it still holds.
    QString tip() const {
        return editor->AideText()->isVisible() ? editor->AideText()->text() : QString();
    }
    ModuleEditor* editor = nullptr;
};

// The tip for Locate appears once the blank after the name is typed, and it stays while the
// arguments are typed.
TEST_F(ModuleTest, TipForABuiltInStatementAfterItsBlank) {
    type("Locate ");
    EXPECT_EQ(tip(), "Locate (x as Integer,y as Integer,str as String,att as Integer)");
    type("1, 2");
    EXPECT_EQ(tip(), "Locate (x as Integer,y as Integer,str as String,att as Integer)");
}

TEST_F(ModuleTest, TipForAFunctionAfterItsOpeningParenthesis) {
    type("a = Left(");
    EXPECT_EQ(tip(), "Left (str as String,length as Integer) as String");
    // No tip shows inside the string; once the closing quote is typed, Left's tip comes back, even
    // after the nested Len(b) has opened and closed its own parentheses.
    type("\"x(");
    EXPECT_EQ(tip(), "") << "no tip inside a string literal";
    type("\", Len(b)");
    EXPECT_EQ(tip(), "Left (str as String,length as Integer) as String");
}

// A procedure declared by typing in Module2 is offered in Module1, shown as it was declared,
// without the blank before the parenthesis that built-in tips have.
TEST_F(ModuleTest, TipForAProcedureDeclaredInAnotherModule) {
    main->newModule();
    ModuleEditor* other = main->moduleEditorFor(project().FindByName("Module2"));
    QTest::keyClicks(other->rtb(), "Procedure Fire(n as Integer)");
    QTest::keyClick(other->rtb(), Qt::Key_Return);
    main->activateChild(editor);
    type("Fire ");
    EXPECT_EQ(tip(), "Fire(n as Integer)");
}

TEST_F(ModuleTest, SelectingTextAndHeaderLinesHideTheTip) {
    type("Locate ");
    ASSERT_FALSE(tip().isEmpty());
    editor->rtb()->setSelection(0, 0, 0, 3);
    EXPECT_EQ(tip(), "");
    editor->Yukle("");
    // On a line that declares a procedure, the name after Procedure is not a call, so no tip
    // shows, even for Locate.
    type("Procedure Locate ");
    EXPECT_EQ(tip(), "");
}

TEST_F(ModuleTest, EditingKeepsTheEntryCurrentAndEnablesUndo) {
    const int n = editor->fileNumber();
    // Modified is cleared first, so the later check proves that typing set it.
    project().File(n).Modified = false;
    EXPECT_FALSE(main->action("mnuEditUndo")->isEnabled());
    type("Clear");
    // Each key writes the text through to the project entry at once.
    EXPECT_EQ(project().File(n).Text, "Clear");
    EXPECT_TRUE(project().File(n).Modified);
    EXPECT_TRUE(main->action("mnuEditUndo")->isEnabled());
    EXPECT_TRUE(main->action("mnuEditCut")->isEnabled());
    main->action("mnuEditUndo")->trigger();
    // Undo restores the project entry as well, not only the editor.
    EXPECT_EQ(project().File(n).Text, "");
    EXPECT_TRUE(main->action("mnuEditRedo")->isEnabled());
}

// CaretRestore must put back the caret saved by CaretKaydet, even after the cursor has moved and
// Dogrula has run; Dogrula must leave the text unchanged.
TEST_F(ModuleTest, CaretOperationsSurviveDogrula) {
    editor->Yukle("a\r\nbb\r\nccc\r\n");
    editor->rtb()->setCursorPosition(2, 1);
    editor->CaretKaydet();
    editor->rtb()->setCursorPosition(0, 0);
    editor->Dogrula();
    editor->CaretRestore();
    EXPECT_EQ(editor->caretLine(), 2);
    EXPECT_EQ(editor->caretColumn(), 1);
    EXPECT_EQ(project().File(editor->fileNumber()).Text, "a\r\nbb\r\nccc\r\n");
    EXPECT_TRUE(editor->goToLine(3));
    EXPECT_EQ(editor->caretLine(), 2);
    EXPECT_FALSE(editor->goToLine(40));
}

// Closing a window stores its frame size; closing a much smaller one must not overwrite it, and it
// marks the file as not open.
TEST_F(ModuleTest, ClosingATinyWindowKeepsTheStoredSize) {
    editor->frame()->resize(700, 500);
    editor->frame()->close();
    const QSize stored = main->moduleWindowSize();
    EXPECT_EQ(stored, QSize(700, 500));
    main->newModule();
    ModuleEditor* small = main->moduleEditorFor(project().FindByName("Module2"));
    // The minimum size is lifted so the resize to 20 by 20 pixels takes effect.
    small->frame()->setMinimumSize(0, 0);
    small->frame()->resize(20, 20);  // 300 x 300 twips
    small->frame()->close();
    EXPECT_EQ(main->moduleWindowSize(), stored);
    EXPECT_FALSE(project().File(project().FindByName("Module2")).IsOpen);
}

TEST_F(ModuleTest, FindAndReplaceWorkOnTheEditorAndUndoAsOneStep) {
    editor->Yukle("Locate 1,1,\"a\",1\r\nlocate 2,2,\"b\",1\r\nRelocate\r\n");
    main->action("mnuEditReplace")->trigger();
    // The dialog is a child of the editor and is found once the Replace command has opened it.
    auto* dlg = editor->findChild<FindReplaceDialog*>();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->isVisible());
    dlg->findText()->setText("Locate");
    dlg->replaceText()->setText("DrawText");
    EXPECT_TRUE(dlg->findNext());
    EXPECT_EQ(editor->rtb()->selectedText(), "Locate");
    // There are three matches: Locate, locate, and the locate inside Relocate, since whole words
    // are not required.
    EXPECT_EQ(dlg->replaceAll(), 3) << "case is ignored unless asked";
    EXPECT_EQ(editor->text(), "DrawText 1,1,\"a\",1\r\nDrawText 2,2,\"b\",1\r\nReDrawText\r\n");
    // A single Undo reverts all three replacements.
    editor->Undo();
    EXPECT_EQ(editor->text(), "Locate 1,1,\"a\",1\r\nlocate 2,2,\"b\",1\r\nRelocate\r\n");
}

// A key the menus show runs the menu's command, never one of the editor component's own.
TEST_F(ModuleTest, NoMenuShortcutIsAlsoAnEditorKey) {
    // Every shortcut of every action in the main window is compared with the editor component's
    // key bindings.
    int checked = 0;
    for (const QAction* a : main->findChildren<QAction*>())
        for (const QKeySequence& keys : a->shortcuts()) {
            SCOPED_TRACE(a->objectName().toStdString() + " " + keys.toString().toStdString());
            // keys[0] is the first chord of the sequence; boundTo returns the editor command bound
            // to that key, or null when there is none.
            EXPECT_EQ(editor->rtb()->standardCommands()->boundTo(keys[0].toCombined()), nullptr);
            ++checked;
        }
    // More than 20 sequences must have been seen, so an empty action list cannot pass.
    EXPECT_GT(checked, 20) << "the menus' shortcuts were not found";
}

TEST_F(ModuleTest, NewTileAndNewSpriteKeysLeaveTheTextAlone) {
    struct Case {
        Qt::Key key;
        FileKind made;
    };
    for (const Case& c : {Case{Qt::Key_T, FileKind::Tile}, Case{Qt::Key_L, FileKind::Sprite}}) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        // Each case activates the editor and reloads the text again, because the previous case
        // left the new window active.
        main->activateChild(editor);
        editor->Yukle("first\r\nsecond\r\nthird\r\n");
        editor->rtb()->setCursorPosition(1, 2);
        editor->rtb()->setFocus();
        QTest::keyClick(editor->rtb(), c.key, Qt::ControlModifier);
        EXPECT_EQ(editor->text(), "first\r\nsecond\r\nthird\r\n");
        ChildWindow* active = main->activeChild();
        ASSERT_NE(active, nullptr);
        EXPECT_EQ(project().File(active->fileNumber()).Kind, c.made);
    }
}

// Keywords and built-in names match in any case: endif, locate and KEY89_ENTER each find their
// group, while Score is in none.
TEST(QorLexer, KeywordGroupsIgnoreCase) {
    QorLexer lexer;
    EXPECT_EQ(lexer.wordStyle("Procedure"), QorLexer::Keyword);
    EXPECT_EQ(lexer.wordStyle("endif"), QorLexer::Keyword);
    EXPECT_EQ(lexer.wordStyle("KEY89_ENTER"), QorLexer::BuiltIn);
    EXPECT_EQ(lexer.wordStyle("locate"), QorLexer::BuiltIn);
    EXPECT_EQ(lexer.wordStyle("Score"), QorLexer::Default);
}

}  // namespace
}  // namespace qor::studio::test
