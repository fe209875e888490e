// The screen design window: F3 in a module editor lists the display statements of the routine
// around the caret, shows their arguments and draws them on the preview screen.
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "StudioFixture.h"
#include "core/build/BuildProject.h"
#include "core/graphics/TileImage.h"
#include "sim/Calculator.h"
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

// Each test starts with a fresh module, Module1, that holds kModule and is the active child
// window, so F3 acts on it.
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
    // Counts every child window that is a ScreenDesignWindow with a visible frame and returns the
    // last one found, or nullptr when there is none. The count lets a test check that a second F3
    // reuses the window instead of opening another.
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
    // Counts the cells in the inclusive rectangle that have a preview value. The rectangle 10,20
    // to 40,28 covers 31 × 9 = 279 cells, so a count above 10 means that some text was drawn
    // there.
    int previewInk(ScreenDesignWindow* d, int x0, int y0, int x1, int y1) {
        int n = 0;
        const auto& picture = d->preview()->screen()->picture();
        for (int x = x0; x <= x1; ++x)
            for (int y = y0; y <= y1; ++y)
                n += picture.PreviewAt(x, y) != graphics::ScreenPicture::kNoPreview;
        return n;
    }
    // The editor is activated first because F3 works on the active module editor. The action must
    // be enabled and bound to F3 before it is triggered.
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

// The comment is stripped from the listed Locate, but the space before it stays.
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

    // Setting the row alone does not run the click handler, so the signal is emitted by hand. The
    // statement has four arguments, so name label 3 is shown and label 4 is hidden. The variable x
    // cannot be evaluated, so its value is marked red. In "A" & name, the known part is shown and
    // the unknown part becomes a square.
    d->list()->setCurrentRow(1);
    emit d->list()->itemClicked(d->list()->item(1));
    EXPECT_EQ(d->itemLabel()->text(), "Locate x, 5, \"A\" & name, 4 ");
    EXPECT_EQ(d->nameLabel(0)->text(), "X:");
    EXPECT_EQ(d->valueLabel(0)->text(), " Unable to find constant in expression");
    EXPECT_TRUE(d->valueLabel(0)->styleSheet().contains("red"));
    EXPECT_EQ(d->valueLabel(1)->text(), "5");
    EXPECT_FALSE(d->valueLabel(1)->styleSheet().contains("red"));
    EXPECT_EQ(d->valueLabel(2)->text(), QStringLiteral("A\u25A0"));
    EXPECT_TRUE(d->nameLabel(3)->isVisibleTo(d));
    EXPECT_FALSE(d->nameLabel(4)->isVisibleTo(d));

    // cmdOnly clears the screen and draws only the selected PutTile. Rock is not an entry of the
    // project, so the tile draws nothing and the whole 240 × 128 screen stays without ink.
    d->list()->setCurrentRow(2);
    d->findChild<QPushButton*>(QStringLiteral("cmdOnly"))->click();
    EXPECT_EQ(d->valueLabel(2)->text(), "Unable to find tile:Rock");
    EXPECT_TRUE(d->valueLabel(2)->styleSheet().contains("red"));
    EXPECT_EQ(previewInk(d, 1, 1, 240, 128), 0)
        << "Only cleared the screen; the missing tile draws nothing";

    // cmdDrawAll draws the whole list again, so Hello comes back.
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

    // processEvents lets the close reach the design window before the child windows are scanned
    // again.
    d->preview()->frame()->close();
    QApplication::processEvents();
    EXPECT_EQ(designWindow(), nullptr) << "closing the preview closes the design window";
}

// The preview is a TI-bitmap window without a bitmap: choosing the TI-92 Plus redraws the list,
// and Message moves to that screen's last text row.
TEST_F(ScreenDesignTest, ChangingTheModelRedrawsTheStatements) {
    // On the TI-89 screen the status line lies near rows 95 to 100. On the TI-92 Plus it moves
    // down to rows 124 to 128, so the ink moves with it.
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

// The preview shows what the calculator shows: the same program is built and run in the
// simulator, and the two screens are compared pixel by pixel, edges, fonts and attributes included.
TEST_F(ScreenDesignTest, ThePreviewMatchesTheSimulatorPixelForPixel) {
    // An 8 × 8 tile: a black border, white where (x + y) % 3 == 0, and empty elsewhere. The empty
    // pixels must let the line underneath show through.
    const int box = addEntry("Box", FileKind::Tile);
    TileData& tile = project().File(box).Tile;
    tile.size = 8;
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
            tile.At(x, y) = x == 0 || y == 0 || x == 7 || y == 7 ? ColorBlack
                            : (x + y) % 3 == 0                   ? ColorWhite
                                                                 : ColorEmpty;
    struct Case {
        const char* what;
        const char* body;
    };
    const Case cases[] = {
        {"row and column 0, the last row and column",
         "\tLocate 0, 0, \"Top\", 1\r\n\tLine 0, 99, 159, 99, 1\r\n\tLine 159, 0, 159, 99, 1\r\n"},
        {"a slope, a thick line and an XOR line over it",
         "\tLine 3, 90, 150, 20, 1\r\n\tLine 10, 10, 60, 30, 7\r\n"
         "\tLine 0, 50, 159, 60, 2\r\n"},
        {"fonts, reverse and replace text",
         "\tFont 2\r\n\tLocate 20, 30, \"Big\", 1\r\n\tFont 0\r\n"
         "\tLocate 100, 10, \"small\", 0\r\n\tFont 1\r\n\tLocate 130, 80, \"cut here\", 4\r\n"},
        {"a tile over a line keeps the line under its transparent pixels",
         "\tLine 0, 64, 159, 64, 1\r\n\tPutTile 60, 60, Box\r\n\tPutTile 0, 0, Box\r\n"},
        {"the status line", "\tLocate 2, 90, \"under\", 1\r\n\tMessage \"Status\"\r\n"},
    };
    // Only the TI-89 program is built, and it is the one the simulator loads.
    project().Settings.CompFor92 = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clear starts each case on a blank screen. WaitKey stops the simulator with the drawing
        // complete, which is why Run must end in WaitingForKey.
        const std::string text =
            std::string("Procedure MAIN:\r\n\tClear\r\n") + c.body + "\tWaitKey\r\n";
        // The same text goes into the editor, for F3, and into the project file renamed Main, for
        // the build.
        editor->Yukle(text);
        project().File(module).Text = text;
        project().File(module).Name = "Main";
        RecordingOutput out;
        const BuildArtefacts built = BuildProject(project(), out);
        ASSERT_TRUE(built.Ok()) << out.All();
        const OutputFile* program = built.ProgramFile(CalcModel::Ti89);
        ASSERT_NE(program, nullptr);
        sim::Calculator calc(sim::Model::Ti89);
        ASSERT_TRUE(calc.LoadProgram({program->bytes.begin(), program->bytes.end()}).Ok());
        ASSERT_EQ(calc.Run(5000), sim::RunState::WaitingForKey);
        calc.Settle();
        const std::vector<uint8_t> seen = calc.Picture();

        pressF3AtLine(2);
        ScreenDesignWindow* d = designWindow();
        ASSERT_NE(d, nullptr);
        const graphics::ScreenPicture& picture = d->preview()->screen()->picture();
        int wrong = 0;
        // The calculator picture is 160 × 100 and indexed y * 160 + x. The preview is shifted by
        // one on both axes, so calculator pixel 0,0 is compared with preview cell 1,1. A preview
        // value wins over the picture, and an empty cell counts as white. Only the first five
        // mismatches are reported.
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 160; ++x) {
                int16_t code = picture.PreviewAt(x + 1, y + 1);
                if (code == graphics::ScreenPicture::kNoPreview) code = picture.At(x + 1, y + 1);
                const int shown =
                    graphics::ScreenGrey(code == ColorEmpty ? int16_t{ColorWhite} : code);
                const int calculator = seen[static_cast<size_t>(y * 160 + x)];
                if (shown != calculator && ++wrong <= 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": preview " << shown
                                  << ", calculator " << calculator;
            }
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
}  // namespace qor::studio::test
