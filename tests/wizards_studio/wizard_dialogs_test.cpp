// The wizard windows: start values, the buttons, the checks and what Generate / Create!! open.
#include <Qsci/qsciscintilla.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "StudioFixture.h"
#include "studio/wizards/HiScoreWizardDialog.h"
#include "studio/wizards/LoopWizardDialog.h"

namespace qor::studio::test {
namespace {

// Helpers for building a project with a map and for finding the dialogs' widgets by their object
// names.
class WizardDialogs : public StudioFixture {
protected:
    // Adds a sprite entry Hero and a map Level whose text places two sprites, Player1 and Coin,
    // both drawn with Hero. The dialog's combos are filled from these entries, and the project
    // then holds 2 entries.
    void addMap() {
        addEntry("Hero", FileKind::Sprite);
        const int map = addEntry("Level", FileKind::Map);
        project().File(map).Text =
            "MapInfo\r\nMapWidth\r\n 1\r\nMapHeight\r\n 1\r\nScrInitTop\r\n 0\r\nScrInitLeft\r\n "
            "0\r\n\r\n"
            "Sprite\r\nPlayer1             \r\nHero\r\n 10\r\n 20\r\nWalk                "
            "\r\nTrue\r\n\r\n"
            "Sprite\r\nCoin                \r\nHero\r\n 30\r\n 20\r\nWalk                "
            "\r\nTrue\r\n\r\nBitmaps\r\n";
    }
    // A missing widget is recorded as a failure with its name, but null is still returned, so the
    // caller's next use of it also fails.
    template <typename T>
    T* child(QWidget& w, const char* name) {
        T* c = w.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    QStringList items(QComboBox* c) {
        QStringList l;
        for (int i = 0; i < c->count(); ++i) l << c->itemText(i);
        return l;
    }
};

// With no map in the project, the loop wizard asks whether to add one. Answering No leaves the
// project empty.
TEST_F(WizardDialogs, LoopWizardWithoutAMapAsksToAddOne) {
    QAction* loop = main->action(QStringLiteral("mnuToolsLoopWizard"));
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->text(), "Loop Wizard");
    EXPECT_EQ(main->action(QStringLiteral("mnuToolsHIScoresWizard"))->text(), "HI-Scores Wizard");
    ui.answers = {Answer::No};
    loop->trigger();
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0], "There is not any map in your project. Do you want to add now?");
    EXPECT_EQ(project().UsedCount(), 0);
}

TEST_F(WizardDialogs, LoopWizardStartValuesAndKeyButtons) {
    addMap();
    LoopWizardDialog dialog(*main);
    EXPECT_EQ(dialog.windowTitle(), "Loop Wizard");
    EXPECT_EQ(items(child<QComboBox>(dialog, "mapCombo")), QStringList{"Level"});
    EXPECT_EQ(items(child<QComboBox>(dialog, "SpriteCombo")), (QStringList{"Player1", "Coin"}));
    EXPECT_EQ(items(child<QComboBox>(dialog, "cmbConcerned")),
              (QStringList{"No One", "Player1", "Coin"}));
    EXPECT_EQ(child<QComboBox>(dialog, "loopuntil")->currentText(),
              "Until user press ESC key (89)");
    EXPECT_EQ(child<QComboBox>(dialog, "CameraCombo")->currentText(), "Static");
    EXPECT_EQ(child<QLineEdit>(dialog, "newModText")->text(), "MapDisplay");

    // Returns one character per key check box, keyCheck0 to keyCheck13, with '1' for ticked, so a
    // single string compare checks all 14 boxes.
    const auto ticked = [&] {
        QString s;
        for (int k = 0; k < 14; ++k)
            s += dialog.findChild<QCheckBox*>(QStringLiteral("keyCheck%1").arg(k))->isChecked()
                     ? '1'
                     : '0';
        return s;
    };
    EXPECT_EQ(ticked(), "00000000000000");
    // The 89 arrows tick boxes 0 to 3, the 92 arrows add boxes 7 to 10 and keep the earlier ones,
    // and cmdRemove clears all 14.
    child<QPushButton>(dialog, "cmdSelArrow89")->click();
    EXPECT_EQ(ticked(), "11110000000000");
    child<QPushButton>(dialog, "cmdSelarrows92")->click();
    EXPECT_EQ(ticked(), "11110001111000");
    EXPECT_EQ(child<QPushButton>(dialog, "cmdSelArrow89")->text(), "Select arrows");
    child<QPushButton>(dialog, "cmdRemove")->click();
    EXPECT_EQ(ticked(), "00000000000000");

    QComboBox* until = child<QComboBox>(dialog, "loopuntil");
    // setCurrentIndex does not emit activated, so the signal is emitted by hand. Choice 2 raises
    // the AlwaysWarning message.
    until->setCurrentIndex(2);
    emit until->activated(2);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Warning!");
    EXPECT_EQ(ui.messages[0].text, wizards::AlwaysWarning);
}

// Hero is already the sprite's name, so Generate shows a message, keeps the dialog open and adds
// nothing to the two entries.
TEST_F(WizardDialogs, LoopWizardRefusesATakenNameThenOpensTheModuleAtTheGameplayLine) {
    addMap();
    LoopWizardDialog dialog(*main);
    dialog.show();
    child<QLineEdit>(dialog, "newModText")->setText("Hero");
    child<QPushButton>(dialog, "cmdGenerate")->click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "There is already a file named Hero in your project");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(project().UsedCount(), 2);

    child<QLineEdit>(dialog, "newModText")->setText("Game");
    child<QPushButton>(dialog, "cmdSelArrow89")->click();
    child<QPushButton>(dialog, "cmdGenerate")->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const int module = project().FindByName("Game");
    ASSERT_NE(module, 0);
    ModuleEditor* editor = main->moduleEditorFor(module);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->caption(), "Game");
    EXPECT_EQ(main->activeChild(), editor);
    EXPECT_EQ(main->statusText(1), "Editing Game") << "the status bar follows the new name";
    EXPECT_EQ(editor->text(), project().File(module).Text);
    EXPECT_EQ(editor->caretLine(), 24) << "row 25, the gameplay comment";
    EXPECT_EQ(project().File(project().FindByName("ScreenInit")).Kind, FileKind::AutomationInit);
    EXPECT_EQ(project().File(project().FindByName("ScreenRender")).Link,
              project().FindByName("Level"));
}

// The checks run on the start values: 5 items, Check1 ticked, Long type, and Create as the default
// button.
TEST_F(WizardDialogs, HiScoreWizardChecksNamesAndCreatesOneModule) {
    HiScoreWizardDialog dialog(*main);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "High-Score Wizard");
    EXPECT_EQ(child<QLineEdit>(dialog, "ItemNum")->text(), "5");
    EXPECT_TRUE(child<QCheckBox>(dialog, "Check1")->isChecked());
    EXPECT_EQ(child<QComboBox>(dialog, "Combo1")->currentText(), "Long");
    EXPECT_TRUE(child<QPushButton>(dialog, "cmdCreate")->isDefault());

    // The two names differ only in case and are still refused as the same.
    child<QLineEdit>(dialog, "Text4")->setText("Scores");
    child<QLineEdit>(dialog, "Text5")->setText("scores");
    child<QPushButton>(dialog, "cmdCreate")->click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Variable names are the same!!");
    EXPECT_TRUE(dialog.isVisible());

    // With Combo1 at index 0, the array is declared as Integer. With Check1 unticked, no DarkPlane
    // appears, and the size 5 comes from ItemNum.
    child<QLineEdit>(dialog, "Text5")->setText("Points");
    child<QComboBox>(dialog, "Combo1")->setCurrentIndex(0);
    child<QCheckBox>(dialog, "Check1")->setChecked(false);
    child<QPushButton>(dialog, "cmdCreate")->click();
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[1].text, wizards::HiScoreCreatedMessage);
    const int module = project().FindByName("HIScore");
    ASSERT_NE(module, 0);
    const std::string& text = project().File(module).Text;
    EXPECT_NE(text.find("Public Points[5] as Integer\r\n"), std::string::npos);
    EXPECT_EQ(text.find("DarkPlane"), std::string::npos);
    ASSERT_NE(main->moduleEditorFor(module), nullptr);
    EXPECT_EQ(main->moduleEditorFor(module)->caption(), "HIScore");

    // A second HIScore is refused only after the window has closed, so the refusal is the last
    // message.
    HiScoreWizardDialog second(*main);
    second.show();
    child<QPushButton>(second, "cmdCreate")->click();
    EXPECT_FALSE(second.isVisible()) << "the window closes before the module test";
    EXPECT_EQ(ui.messages.back().text, "There is already a module named HIScore");
}

}  // namespace
}  // namespace qor::studio::test
