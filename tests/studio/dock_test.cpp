// The project explorer and the build output as dock panes beside the MDI area of the editors:
// where they start, the output coming forward after a failed build, commands following the focus,
// and the placement kept in the settings store.
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QDockWidget>
#include <QMdiSubWindow>
#include <QTreeWidget>

#include "StudioFixture.h"
#include "studio/workspace/BuildOutputPane.h"

namespace qor::studio::test {
namespace {

BuildFunction FailingBuild() {
    return [](const Project&, const std::string&, BuildOutput& out) {
        out.Ekle("Syntax Error: Lcate", KindError);
        return BuildResult{};
    };
}

TEST_F(StudioFixture, ExplorerAndOutputAreDockPanesBesideTheEditors) {
    QDockWidget* explorer = main->explorerDock();
    QDockWidget* output = main->outputDock();
    ASSERT_NE(explorer, nullptr);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(explorer->widget(), main->explorer());
    EXPECT_EQ(output->widget(), main->existingDebugWindow());
    EXPECT_EQ(main->dockWidgetArea(explorer), Qt::LeftDockWidgetArea);
    EXPECT_EQ(main->dockWidgetArea(output), Qt::BottomDockWidgetArea);
    EXPECT_TRUE(explorer->isVisible());
    EXPECT_FALSE(output->isVisible()) << "the output shows with the first build";
    EXPECT_TRUE(explorer->features().testFlag(QDockWidget::DockWidgetMovable));
    EXPECT_EQ(main->explorer()->frame(), nullptr) << "not an MDI child";
    // Wide enough for its title, even squeezed by a stored layout or a small window.
    main->resizeDocks({explorer}, {20}, Qt::Horizontal);
    QApplication::processEvents();
    EXPECT_GE(main->explorer()->width(),
              main->explorer()->fontMetrics().horizontalAdvance("Project Explorer"));

    main->newModule();
    const QList<ChildWindow*> children = main->childWindows();
    ASSERT_EQ(children.size(), 1);
    EXPECT_EQ(children[0]->caption(), "Module1");
    EXPECT_TRUE(main->mdiArea()->viewport()->rect().contains(children[0]->frame()->geometry()));
    // The panes sit beside the area, never over it.
    const QRect area(main->mdiArea()->mapTo(main.get(), QPoint(0, 0)), main->mdiArea()->size());
    EXPECT_FALSE(area.intersects(explorer->geometry()));
}

TEST_F(StudioFixture, AFailedBuildRaisesTheOutputPaneEvenAfterItWasClosed) {
    project().Settings.ProjectPath = dir.filePath("p.qpr").toStdString();
    main->newModule();
    ModuleEditor* editor = main->moduleEditorFor(project().FindByName("Module1"));
    main->buildRunner().setBuildFunction(FailingBuild());
    QSignalSpy done(main.get(), &MainWindow::buildFinished);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        main->outputDock()->close();  // the user closed it; a failure brings it back
        main->activateChild(editor);
        ASSERT_EQ(main->activeChild(), editor);
        main->compile();
        ASSERT_TRUE(done.wait(5000));
        EXPECT_TRUE(main->outputDock()->isVisible());
        EXPECT_EQ(main->activeChild(), main->existingDebugWindow());
        EXPECT_EQ(main->existingDebugWindow()->lines(), QStringList{"Syntax Error: Lcate"});
        EXPECT_FALSE(main->action("mnuEditUndo")->isEnabled());
    }
    // Output and explorer come back from the View menu too.
    main->explorerDock()->close();
    main->action("mnuViewExplorer")->trigger();
    EXPECT_TRUE(main->explorerDock()->isVisible());
    EXPECT_EQ(main->activeChild(), main->explorer());
}

TEST_F(StudioFixture, CommandsFollowTheFocusBetweenPanesAndEditors) {
    main->newModule();
    ModuleEditor* editor = main->moduleEditorFor(project().FindByName("Module1"));
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    main->activateChild(editor);
    editor->rtb()->append("x");
    ASSERT_TRUE(main->action("mnuEditUndo")->isEnabled());

    QTreeWidget* tree = main->explorer()->tree();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      tree->visualItemRect(tree->topLevelItem(0)).center());
    EXPECT_EQ(main->activeChild(), main->explorer());
    EXPECT_FALSE(main->action("mnuEditUndo")->isEnabled());
    EXPECT_FALSE(main->action("mnuEditFind")->isEnabled());
    EXPECT_EQ(main->statusText(1), "Project Explorer");

    // Back into the editor by a click: its commands return.
    QTest::mouseClick(editor->rtb()->viewport(), Qt::LeftButton);
    EXPECT_EQ(main->activeChild(), editor);
    EXPECT_TRUE(main->action("mnuEditFind")->isEnabled());
    EXPECT_EQ(main->statusText(1), "Editing Module1");
}

TEST(StudioPanes, PlacementIsStoredOnExitAndRestoredAtStart) {
    MemorySettingsStore store;
    {
        MainWindow first(&store);
        first.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
        first.addDockWidget(Qt::RightDockWidgetArea, first.explorerDock());
        first.debugWindow();  // the output pane shown
        first.outputDock()->setFloating(true);
        first.close();
    }
    ASSERT_TRUE(store.Get("Settings", "PaneLayout").has_value());
    MainWindow second(&store);
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    EXPECT_EQ(second.dockWidgetArea(second.explorerDock()), Qt::RightDockWidgetArea);
    EXPECT_TRUE(second.outputDock()->isVisible());
    EXPECT_TRUE(second.outputDock()->isFloating());

    // A damaged stored layout leaves the default placement.
    store.Set("Settings", "PaneLayout", "not a layout");
    MainWindow third(&store);
    EXPECT_EQ(third.dockWidgetArea(third.explorerDock()), Qt::LeftDockWidgetArea);
    EXPECT_EQ(third.dockWidgetArea(third.outputDock()), Qt::BottomDockWidgetArea);
}

// A window of fixed size (the sprite editor) opened over a maximised editor shows whole, as a
// normal window inside the area, instead of in the maximised frame's corner.
TEST_F(StudioFixture, AFixedSizeEditorOverAMaximisedOneShowsNormally) {
    main->newModule();
    QMdiSubWindow* module = main->childWindows().front()->frame();
    module->showMaximized();
    ASSERT_TRUE(module->isMaximized());
    main->action("mnuNewSprite")->trigger();
    ChildWindow* sprite = main->activeChild();
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(sprite->frame(), module);
    EXPECT_FALSE(sprite->frame()->isMaximized());
    EXPECT_FALSE(module->isMaximized());
    EXPECT_TRUE(main->mdiArea()->viewport()->rect().contains(sprite->frame()->geometry()));
    // Resizable windows still open maximised over a maximised one, as Qt does.
    module->showMaximized();
    main->newModule();
    EXPECT_TRUE(main->activeChild()->frame()->isMaximized());
}

}  // namespace
}  // namespace qor::studio::test
