// What a newcomer meets in the first hour: window placement, the output coming forward, command
// states and status texts, keys, completion, the New project dialog and the options that work.
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenuBar>
#include <QRadioButton>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include "StudioFixture.h"
#include "studio/workspace/BuildOutputPane.h"
#include "studio/workspace/NewProjectDialog.h"
#include "studio/workspace/OptionsDialog.h"

namespace qor::studio::test {
namespace {

// Six new modules, made after the output pane is shown, must each fit inside the MDI viewport;
// after Window > Cascade each frame must stay inside it and keep at least 200 pixels of height, or
// the whole viewport height when that is smaller.
TEST_F(StudioFixture, NewWindowsOpenInsideTheVisibleAreaAndCascadeKeepsThemUsable) {
    main->resize(900, 650);
    main->debugWindow();  // the output pane takes its room first
    // The pause lets queued events be processed before the modules are placed, so their placement
    // sees the room the pane has already taken.
    QTest::qWait(50);
    for (int i = 0; i < 6; ++i) main->newModule();
    // The rectangle is read once, after the pane and the modules exist, and both loops below
    // compare each frame's geometry against it.
    const QRect area = main->mdiArea()->viewport()->rect();
    for (ChildWindow* w : main->childWindows()) {
        // Names the window being checked in any failure message from the expectations that follow.
        SCOPED_TRACE(w->caption().toStdString());
        EXPECT_TRUE(area.contains(w->frame()->geometry())) << "frame outside the area";
    }
    main->action("mnuWindowCascade")->trigger();
    for (ChildWindow* w : main->childWindows()) {
        SCOPED_TRACE(w->caption().toStdString());
        // For example, a viewport 180 pixels high requires frames of at least 180 pixels, and one
        // 400 pixels high requires at least 200.
        EXPECT_GE(w->frame()->height(), std::min(200, area.height()));
        EXPECT_TRUE(area.contains(w->frame()->geometry()));
    }
}

// The first compile ends with the error written by the replaced build function; then the module
// editor is brought forward, and the second compile must put the output window back in front of
// it.
TEST_F(StudioFixture, AFailedBuildBringsItsOutputForward) {
    project().Settings.ProjectPath = dir.filePath("p.qpr").toStdString();
    main->newModule();
    // The real build is replaced by one that writes a single error line and returns a
    // value-initialized BuildResult, so the outcome is fixed and no compiler runs.
    main->buildRunner().setBuildFunction([](const Project&, const std::string&, BuildOutput& out) {
        out.Ekle("Syntax Error: Lcate", KindError);
        return BuildResult{};
    });
    // The spy is made before the first compile; each wait() returns true only when a new
    // buildFinished arrives, so each ASSERT waits for its own build.
    QSignalSpy done(main.get(), &MainWindow::buildFinished);
    main->compile();
    ASSERT_TRUE(done.wait(5000));
    // With the editor active before the second build, the last expectation can only hold if that
    // build, not the first, raised the output window.
    main->activateChild(main->moduleEditorFor(project().FindByName("Module1")));
    main->compile();
    ASSERT_TRUE(done.wait(5000));
    EXPECT_EQ(main->activeChild(), main->existingDebugWindow());
}

TEST_F(StudioFixture, CommandStatesAndStatusTextsFollowTheActiveWindow) {
    main->newModule();
    ModuleEditor* editor = main->moduleEditorFor(project().FindByName("Module1"));
    main->activateChild(editor);
    // The text is added through the editor component itself, so its undo history gets an entry and
    // Undo turns on while the editor is the active window.
    editor->rtb()->append("x");
    EXPECT_TRUE(main->action("mnuEditUndo")->isEnabled());
    // With the explorer active, none of the editing commands apply, and the editor's AideText must
    // not show while another window is in front.
    main->activateChild(main->explorer());
    for (const char* name : {"mnuEditUndo", "mnuEditRedo", "mnuEditCut", "mnuEditPaste"})
        EXPECT_FALSE(main->action(name)->isEnabled()) << name;
    EXPECT_FALSE(editor->AideText()->isVisible());

    // Saving under a new name renames the window, and the status bar follows.
    main->activateChild(editor);
    // The path pushed onto ui.savePaths is the one this save must use, as the expectations on the
    // caption and on Main.qor show; the .qor extension is added to it.
    project().Settings.ProjectPath = dir.filePath("p.qpr").toStdString();
    ui.savePaths.push_back(dir.filePath("Main").toStdString());
    main->action("mnuFileSaveFile")->trigger();
    EXPECT_EQ(editor->caption(), "Main");
    // Status panel 1 carries the text naming the window being edited, and it must follow the new
    // caption.
    EXPECT_EQ(main->statusText(1), "Editing Main");
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("Main.qor")));
}

// A single click on the project node must open nothing, while Enter on the same node must open the
// modal properties dialog.
TEST_F(StudioFixture, ProjectNodeOpensPropertiesOnlyOnDoubleClickOrEnter) {
    QTreeWidget* tree = main->explorer()->tree();
    QTreeWidgetItem* root = tree->topLevelItem(0);
    bool opened = false;
    // The properties dialog is modal: close it as soon as it shows and note that it did.
    auto watch = [&] {
        // The check runs 100 ms after it is armed; a modal dialog shown by then keeps processing
        // events, so this timer still fires and closes it.
        QTimer::singleShot(100, [&] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                opened = true;
                w->close();
            }
        });
    };
    watch();
    // The 200 ms wait after the click lets the 100 ms check run before the flag is read.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(root).center());
    QTest::qWait(200);
    EXPECT_FALSE(opened) << "a single click opens nothing";
    // Enter acts on the current item, so the root is made current before the key is sent.
    tree->setCurrentItem(root);
    watch();
    QTest::keyClick(tree, Qt::Key_Return);
    // No wait comes before this check: the dialog must have been shown and closed while the key
    // was being handled.
    EXPECT_TRUE(opened) << "Enter opens the project properties";
}

// Each refusal leaves its reason in status panel 1: building an empty project, saving an empty
// project, and running a project whose save was cancelled.
TEST_F(StudioFixture, CompileOfAnEmptyOrUnsavedProjectSaysWhy) {
    main->compile();
    EXPECT_EQ(main->statusText(1),
              "The project is empty: add a module (File > New > Module) before building it.");
    main->saveProject();
    EXPECT_EQ(main->statusText(1), "The project is empty: there is nothing to save yet.");
    main->newModule();
    ui.inputs.push_back(std::nullopt);  // the save that Run asks for is cancelled
    main->start();
    EXPECT_EQ(main->statusText(1), "Not built: the project was not saved.");
}

TEST_F(StudioFixture, KeysOfEveryIdeAndCompletionOnCtrlSpace) {
    // Each row pairs one action with one key sequence; an action listed twice must carry both, for
    // example Start on F5 and on F9.
    const struct {
        const char* action;
        const char* keys;
    } shortcuts[] = {{"mnuRunStart", "F5"},           {"mnuRunStart", "F9"},
                     {"mnuEditRedo", "Ctrl+Shift+Z"}, {"mnuEditRedo", "Ctrl+Y"},
                     {"mnuEditFindNext", "Ctrl+G"},   {"mnuNewProject", "Ctrl+Shift+N"}};
    // contains() searches the action's whole shortcut list, so a sequence that is only the second
    // shortcut still passes.
    for (const auto& s : shortcuts)
        EXPECT_TRUE(
            main->action(s.action)->shortcuts().contains(QKeySequence(QString::fromLatin1(s.keys))))
            << s.action << " " << s.keys;

    main->newModule();
    ModuleEditor* editor = main->moduleEditorFor(project().FindByName("Module1"));
    main->activateChild(editor);
    // The function declared here is what completion offers: loadl typed in lower case must bring
    // up a list on Ctrl+Space.
    editor->Yukle("Function LoadLevel(n as Integer) as Integer\r\n");
    editor->rtb()->setCursorPosition(1, 0);
    QTest::keyClicks(editor->rtb(), "\tloadl");
    QTest::keyClick(editor->rtb(), Qt::Key_Space, Qt::ControlModifier);
    // SCI_AUTOCACTIVE is nonzero while the completion list is shown.
    EXPECT_TRUE(editor->rtb()->SendScintilla(QsciScintilla::SCI_AUTOCACTIVE));
    // Accepting the selected entry replaces the typed loadl with the name as it was declared,
    // LoadLevel.
    editor->rtb()->SendScintilla(QsciScintilla::SCI_AUTOCCOMPLETE);
    EXPECT_EQ(editor->rtb()->text(1), "\tLoadLevel");

    // Auto indent: a new line starts under the one before it.
    QTest::keyClick(editor->rtb(), Qt::Key_Return);
    QTest::keyClicks(editor->rtb(), "Wait 1");
    EXPECT_EQ(editor->rtb()->text(2), "\tWait 1");
}

TEST_F(StudioFixture, NewProjectDialogSavesTheProjectAtOnce) {
    // The files are expected under dir, which is set here as ProjectsFolder, and not under the
    // /projects that the dialog is constructed with.
    StudioOptions o = main->options();
    o.ProjectsFolder = dir.path().toStdString();
    main->setOptions(o);
    // The asker builds the dialog and returns its request without showing it, so no modal loop
    // runs.
    main->setNewProjectAsker([] {
        NewProjectDialog dlg(QStringLiteral("/projects"));
        dlg.nameEdit()->setText(QStringLiteral("Hello QOR"));  // the folder follows the name
        return std::optional<NewProjectRequest>(dlg.request());
    });
    main->action("mnuNewProject")->trigger();
    EXPECT_EQ(project().Settings.ProjectName, "Hello QOR");
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("Hello QOR/Hello QOR.qpr")));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("Hello QOR/Main.qor")));
    ModuleEditor* editor = main->moduleEditorFor(project().FindByName("Main"));
    ASSERT_NE(editor, nullptr) << "the first module opens";
    EXPECT_EQ(main->activeChild(), editor);
    // OnCalcName is derived from the name: Hello QOR gives helloqor, in lower case with the blank
    // dropped.
    EXPECT_EQ(project().Settings.OnCalcName, "helloqor");

    // A second project of the same name is refused and the open one stays.
    ui.messages.clear();
    // The same asker makes the same request again, Hello QOR in the same folder, whose .qpr file
    // now exists.
    main->action("mnuNewProject")->trigger();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find("There is a project"), std::string::npos);
    EXPECT_NE(main->moduleEditorFor(project().FindByName("Main")), nullptr);
}

// A full path typed as the folder places the project there.
TEST_F(StudioFixture, NewProjectTakesAFullFolderPath) {
    StudioOptions o = main->options();
    o.ProjectsFolder = dir.filePath("projects").toStdString();
    main->setOptions(o);
    // The folder lies under dir but outside ProjectsFolder, in nested folders the test never
    // creates, so the project must be made there and not joined onto ProjectsFolder.
    const QString elsewhere = dir.filePath("elsewhere/Games/Race");
    main->setNewProjectAsker([&] {
        NewProjectDialog dlg(QStringLiteral("/projects"));
        dlg.nameEdit()->setText(QStringLiteral("Race"));
        dlg.folderEdit()->setText(elsewhere);
        return std::optional<NewProjectRequest>(dlg.request());
    });
    main->action("mnuNewProject")->trigger();
    // If the request was refused, the text of the first message is printed to show why.
    EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().text;
    EXPECT_TRUE(QFileInfo::exists(elsewhere + "/Race.qpr"));
    EXPECT_TRUE(QFileInfo::exists(elsewhere + "/Main.qor"));
    // ProjectPath is the typed folder plus the project name with .qpr added.
    EXPECT_EQ(ToQ(project().Settings.ProjectPath), elsewhere + "/Race.qpr");
}

// A refused request says why and opens the dialog again with what was typed, until cancelled.
TEST_F(StudioFixture, ARefusedNewProjectOpensTheDialogAgainWithWhatWasTyped) {
    StudioOptions o = main->options();
    o.ProjectsFolder = dir.path().toStdString();
    main->setOptions(o);
    // A Taken folder holding Taken.qpr already exists, so a project named Taken is refused.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Taken")));
    writeFile(QStringLiteral("Taken/Taken.qpr"), "QOR project file\r\n");
    int shown = 0;
    QString shownAgain;
    // answer polls every 20 ms until a NewProjectDialog is the active modal widget, because the
    // dialog only appears once the trigger below has started its modal loop.
    std::function<void()> answer = [&] {
        auto* dlg = qobject_cast<NewProjectDialog*>(QApplication::activeModalWidget());
        if (!dlg) {
            QTimer::singleShot(20, answer);
            return;
        }
        // The first showing accepts the taken name and re-arms the poll for the next showing; the
        // second records the name it was reopened with and cancels, which ends the command.
        if (++shown == 1) {
            dlg->nameEdit()->setText(QStringLiteral("Taken"));
            dlg->accept();
            QTimer::singleShot(20, answer);
        } else {
            shownAgain = dlg->nameEdit()->text();
            dlg->reject();
        }
    };
    // Armed with a zero delay before the trigger so that it runs inside the dialog's loop;
    // trigger() returns only after the second dialog has been rejected.
    QTimer::singleShot(0, answer);
    main->action("mnuNewProject")->trigger();
    // Two showings and a single message: the refusal is reported once, and the dialog comes back
    // with the name that was typed.
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(shownAgain, QStringLiteral("Taken"));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find("There is a project"), std::string::npos);
}

TEST_F(StudioFixture, MenusAndToolBarComeFromTheTableAndEditorsAddTheirOwn) {
    const QStringList table({"&File", "&Edit", "&View", "&Tools", "Run", "&Window", "&Help"});
    QStringList menus;
    // The menus named in the table must appear in this order, whatever else sits between them.
    for (QAction* m : main->menuBar()->actions())
        if (table.contains(m->text())) menus << m->text();  // editors may add menus between
    EXPECT_EQ(menus, table);
    QStringList tools;
    // Separators become a bar and the unnamed New widget gives an empty name; simplified() drops
    // the extra blank it leaves behind.
    for (QAction* a : main->findChild<QToolBar*>(QStringLiteral("Toolbar1"))->actions())
        tools << (a->isSeparator() ? QStringLiteral("|") : a->objectName());
    // The New button comes first, as a widget without a name.
    EXPECT_EQ(
        tools.join(' ').simplified(),
        QStringLiteral(
            "mnuFileOpen mnuFileSaveProject | mnuEditCut mnuEditCopy mnuEditPaste mnuEditUndo "
            "mnuEditRedo mnuEditFind | mnuRunCompile mnuRunStart mnuToolsSend mnuDebugStart"));

    int runs = 0;
    // The slash splits the path into menus; the first part, &Sprite, must become a top-level menu
    // that the check below finds.
    QAction* next = main->addCommand("mnuSpriteNext", QStringLiteral("&Sprite/&Frames"),
                                     QStringLiteral("Next frame"), QStringLiteral("Ctrl+K"),
                                     [&runs] { ++runs; });
    menus.clear();
    for (QAction* m : main->menuBar()->actions()) menus << m->text();
    // The new menu goes right before &Window, so &Window and &Help stay at the end of the bar.
    EXPECT_EQ(menus.indexOf("&Sprite"), menus.indexOf("&Window") - 1);
    EXPECT_EQ(main->action(QStringLiteral("mnuSpriteNext")), next);
    EXPECT_EQ(next->shortcut(), QKeySequence(QStringLiteral("Ctrl+K")));
    next->trigger();
    EXPECT_EQ(runs, 1);
    // A second command finds the menus the first one made.
    main->addCommand("mnuSpritePrevious", QStringLiteral("&Sprite/&Frames"),
                     QStringLiteral("Previous frame"), {}, [] {});
    // associatedObjects lists what each action was added to; equal lists show the second command
    // reused the menus the first one made instead of creating new ones.
    EXPECT_EQ(next->associatedObjects(),
              main->action(QStringLiteral("mnuSpritePrevious"))->associatedObjects());
}

TEST(StudioOptionsDialog, AutoIndentAndStartupAreStoredAndEveryControlDoesSomething) {
    StudioOptions o;
    o.AutoIndent = false;
    o.OpenLastProject = true;
    // StartLast and StartEmpty both stand for OpenLastProject: the dialog starts from true, and
    // checking StartEmpty must give back false.
    OptionsDialog dlg(o);
    EXPECT_FALSE(dlg.AutoIndent->isChecked());
    EXPECT_TRUE(dlg.StartLast->isChecked());
    dlg.AutoIndent->setChecked(true);
    dlg.StartEmpty->setChecked(true);
    const StudioOptions out = dlg.options();
    EXPECT_TRUE(out.AutoIndent);
    EXPECT_FALSE(out.OpenLastProject);
    // Every check box, radio button and line edit the dialog shows must be enabled, so no visible
    // control is inert.
    for (QWidget* w : dlg.findChildren<QWidget*>())
        if (w->isVisibleTo(&dlg) &&
            (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w) ||
             qobject_cast<QLineEdit*>(w))) {
            EXPECT_TRUE(w->isEnabled())
                << w->metaObject()->className() << " " << w->objectName().toStdString();
        }

    MemorySettingsStore store;
    // The round trip through StoreStudioOptions and LoadStudioOptions must give back each field
    // set here, including LastProject, which the dialog does not set.
    StudioOptions stored = out;
    stored.LastProject = "/p/game.qpr";
    StoreStudioOptions(store, stored);
    const StudioOptions back = LoadStudioOptions(store);
    EXPECT_TRUE(back.AutoIndent);
    EXPECT_FALSE(back.OpenLastProject);
    EXPECT_EQ(back.LastProject, "/p/game.qpr");
}

}  // namespace
}  // namespace qor::studio::test
