// Debugging in the studio: a breakpoint set with the mouse in the editor's margin, Debug > Start,
// the stop at that line, the Variables and Call Stack panes, a step, and the run to its end.
#include <Qsci/qsciscintilla.h>

#include <QTreeWidget>

#include <cstdlib>

#include "StudioFixture.h"
#include "studio/workspace/DebugController.h"
#include "studio/workspace/SimulatorWindow.h"

namespace qor::studio::test {
namespace {

// The value column of the item named name under the group at index group, or "" when none.
QString ValueIn(QTreeWidget* tree, int group, const QString& name) {
    QTreeWidgetItem* g = tree->topLevelItem(group);
    if (!g) return {};
    for (int i = 0; i < g->childCount(); ++i)
        if (g->child(i)->text(0) == name) return g->child(i)->text(2);
    return {};
}

SimulatorWindow* Simulator(MainWindow& main) {
    for (ChildWindow* c : main.childWindows())
        if (auto* s = qobject_cast<SimulatorWindow*>(c)) return s;
    return nullptr;
}

TEST_F(StudioFixture, DebuggingRunStopsStepsAndShowsValues) {
    project().Settings.ProjectPath = dir.filePath("dbg.qpr").toStdString();
    project().Settings.OnCalcName = "dbg";
    project().Settings.CompFor89 = 1;
    project().Settings.CompFor92 = 0;
    const int n = addEntry("Main", FileKind::Module);
    project().File(n).Text =
        "Public total as Integer\r\nProcedure MAIN:\r\nLocal i as Integer\r\ni = 41\r\n"
        "total = i + 1\r\ni = 0\r\nReturn\r\n";
    main->openEditor(n);
    ModuleEditor* editor = main->moduleEditorFor(n);
    ASSERT_NE(editor, nullptr);
    // A click in the symbol margin beside line 5 sets its breakpoint.
    QsciScintilla* text = editor->rtb();
    const int y = static_cast<int>(text->SendScintilla(
                      QsciScintilla::SCI_POINTYFROMPOSITION, 0UL,
                      text->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, 4UL))) +
                  text->textHeight(4) / 2;
    QTest::mouseClick(text->viewport(), Qt::LeftButton, {},
                      QPoint(text->marginWidth(0) + text->marginWidth(1) / 2, y));
    ASSERT_EQ(editor->breakpointLines(), std::vector<int>{5});
    DebugController* debug = main->debugController();
    ASSERT_EQ(debug->breakpoints().size(), 1u);

    main->action("mnuDebugStart")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return debug->stopped(); }, 20000))
        << main->debugWindow()->lines().join('\n').toStdString();
    EXPECT_EQ(editor->caretLine(), 4);
    QTreeWidget* variables = debug->variablesTree();
    EXPECT_EQ(ValueIn(variables, 0, "i"), "41");
    EXPECT_EQ(ValueIn(variables, 1, "total"), "0");
    QTreeWidget* stack = debug->callStackTree();
    ASSERT_EQ(stack->topLevelItemCount(), 1);
    EXPECT_EQ(stack->topLevelItem(0)->text(0), "MAIN");
    EXPECT_EQ(stack->topLevelItem(0)->text(2), "5");
    // The picture of the documentation, when asked for.
    if (const char* pictures = std::getenv("QOR_DEBUG_PICTURES")) {
        main->resize(1100, 700);
        QTest::qWait(200);
        main->grab().save(QString::fromLocal8Bit(pictures) + "/debugging-stopped.png");
    }
    // Keys wait while the program is stopped.
    SimulatorWindow* sim = Simulator(*main);
    ASSERT_NE(sim, nullptr);
    EXPECT_TRUE(sim->stoppedInDebugger());

    main->action("mnuDebugStepOver")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return debug->stopped(); }, 10000));
    EXPECT_EQ(editor->caretLine(), 5);
    EXPECT_EQ(stack->topLevelItem(0)->text(2), "6");
    EXPECT_EQ(ValueIn(variables, 1, "total"), "42");
    // The value that changed since the last stop stands out; the one that did not, not.
    const QColor changed(0xC0, 0x00, 0x00);
    EXPECT_EQ(variables->topLevelItem(1)->child(0)->foreground(2).color(), changed);
    EXPECT_NE(variables->topLevelItem(0)->child(0)->foreground(2).color(), changed);

    main->action("mnuDebugContinue")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sim->isRunningProgram(); }, 10000));
    EXPECT_EQ(sim->stateText(), "The program has ended.");
    EXPECT_FALSE(debug->stopped());
}

}  // namespace
}  // namespace qor::studio::test
