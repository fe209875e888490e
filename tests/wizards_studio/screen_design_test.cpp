// The screen design window: F3 in a module editor lists the display statements of the routine
// around the caret, shows their arguments and draws them on the preview screen.
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "StudioFixture.h"
#include "studio/preview/Screen.h"
#include "studio/preview/ScreenDesignWindow.h"
#include "studio/preview/TiBitmapEditor.h"

namespace qor::studio::test {
namespace {

const char* kModule =
    "Procedure MAIN:\r\n"
    "\tLocate 1, 1, \"First\", 4\r\n"
    "\tReturn\r\n"
    "Procedure Scene\r\n"
    "\tLocate 10, 20, \"Hello\", 1\r\n"
    "\tLocate x, 5, \"A\" & name, 4 ' the name\r\n"
    "\tPutTile 16, 8, Rock\r\n"
    "\tLine 0, 60, 100, 60, 1\r\n"
    "\tReturn\r\n";

class ScreenDesignTest : public StudioFixture {
protected:
    void SetUp() override {
        StudioFixture::SetUp();
        main->newModule();
        module = project().FindByName("Module1");
        editor = main->moduleEditorFor(module);
        ASSERT_NE(editor, nullptr);
        editor->Yukle(kModule);
        main->activateChild(editor);
    }
    ScreenDesignWindow* designWindow(int* count = nullptr) {
        ScreenDesignWindow* found = nullptr;
        int n = 0;
        for (ChildWindow* w : main->childWindows())
            if (auto* d = qobject_cast<ScreenDesignWindow*>(w);
                d && d->frame() && d->frame()->isVisible())
                found = d, ++n;
        if (count) *count = n;
        return found;
    }
    QStringList listed(ScreenDesignWindow* d) {
        QStringList l;
        for (int i = 0; i < d->list()->count(); ++i) l << d->list()->item(i)->text();
        return l;
    }
    int previewInk(ScreenDesignWindow* d, int x0, int y0, int x1, int y1) {
        int n = 0;
        const auto& picture = d->preview()->screen()->picture();
        for (int x = x0; x <= x1; ++x)
            for (int y = y0; y <= y1; ++y)
                n += picture.PreviewAt(x, y) != graphics::ScreenPicture::kNoPreview;
        return n;
    }
    void pressF3AtLine(int line) {
        main->activateChild(editor);
        editor->rtb()->setCursorPosition(line, 0);
        QAction* f3 = main->action(QStringLiteral("mnuToolsScreenPreview"));
        ASSERT_NE(f3, nullptr);
        ASSERT_TRUE(f3->isEnabled());
        EXPECT_EQ(f3->shortcut(), QKeySequence(Qt::Key_F3));
        f3->trigger();
    }
    int module = 0;
    ModuleEditor* editor = nullptr;
};

TEST_F(ScreenDesignTest, F3ListsTheRoutineAroundTheCaretAndDrawsIt) {
    pressF3AtLine(5);
    ScreenDesignWindow* d = designWindow();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->caption(), "Screen Design Editor");
    EXPECT_EQ(d->preview()->caption(), "Screen Design");
    EXPECT_EQ(listed(d),
              (QStringList{"Locate 10, 20, \"Hello\", 1", "Locate x, 5, \"A\" & name, 4 ",
                           "PutTile 16, 8, Rock", "Line 0, 60, 100, 60, 1"}));
    EXPECT_GT(previewInk(d, 10, 20, 40, 28), 10) << "Hello at column 10, row 20";
    EXPECT_GT(previewInk(d, 1, 60, 100, 61), 90) << "the line";

    d->list()->setCurrentRow(1);
    emit d->list()->itemClicked(d->list()->item(1));
    EXPECT_EQ(d->itemLabel()->text(), "Locate x, 5, \"A\" & name, 4 ");
    EXPECT_EQ(d->nameLabel(0)->text(), "X:");
    EXPECT_EQ(d->valueLabel(0)->text(), " Unable to find constant in expression");
    EXPECT_TRUE(d->valueLabel(0)->styleSheet().contains("red"));
    EXPECT_EQ(d->valueLabel(1)->text(), "5");
    EXPECT_FALSE(d->valueLabel(1)->styleSheet().contains("red"));
    EXPECT_EQ(d->valueLabel(2)->text(), QString::fromLatin1("A\xA0"));
    EXPECT_TRUE(d->nameLabel(3)->isVisibleTo(d));
    EXPECT_FALSE(d->nameLabel(4)->isVisibleTo(d));

    d->list()->setCurrentRow(2);
    d->findChild<QPushButton*>(QStringLiteral("cmdOnly"))->click();
    EXPECT_EQ(d->valueLabel(2)->text(), "Unable to find tile:Rock");
    EXPECT_TRUE(d->valueLabel(2)->styleSheet().contains("red"));
    EXPECT_EQ(previewInk(d, 1, 1, 240, 128), 0)
        << "Only cleared the screen; the missing tile draws nothing";

    d->findChild<QPushButton*>(QStringLiteral("cmdDrawAll"))->click();
    EXPECT_GT(previewInk(d, 10, 20, 40, 28), 10);
}

TEST_F(ScreenDesignTest, F3AgainRefreshesTheSameWindowAndTheWindowsCloseTogether) {
    pressF3AtLine(5);
    pressF3AtLine(1);
    int count = 0;
    ScreenDesignWindow* d = designWindow(&count);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(listed(d), QStringList{"Locate 1, 1, \"First\", 4"});

    d->preview()->frame()->close();
    QApplication::processEvents();
    EXPECT_EQ(designWindow(), nullptr) << "closing the preview closes the design window";
}

// The preview is a TI-bitmap window without a bitmap: choosing the TI-92 Plus redraws the list,
// and Message moves to that screen's last text row.
TEST_F(ScreenDesignTest, ChangingTheModelRedrawsTheStatements) {
    editor->Yukle("Procedure MAIN:\r\n\tMessage \"Hi\"\r\n");
    pressF3AtLine(1);
    ScreenDesignWindow* d = designWindow();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->preview()->fileNumber(), 0);
    EXPECT_FALSE(d->preview()->screen()->allowUserDraw());
    EXPECT_GT(previewInk(d, 1, 95, 20, 100), 0);
    d->preview()->option92()->click();
    EXPECT_EQ(previewInk(d, 1, 95, 20, 100), 0);
    EXPECT_GT(previewInk(d, 1, 124, 20, 128), 0);
}

}  // namespace
}  // namespace qor::studio::test
