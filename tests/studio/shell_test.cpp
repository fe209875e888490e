// Main window commands, dialogs and settings, driven through the real widgets.
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QTextBrowser>

#include <Qsci/qsciscintilla.h>

#include "StudioFixture.h"
#include "core/project/ProjectIO.h"
#include "studio/workspace/HelpBrowser.h"
#include "studio/workspace/OptionsDialog.h"
#include "studio/workspace/ProjectPropertiesDialog.h"
#include "studio/workspace/SplashWindow.h"

namespace qor::studio::test {
namespace {

// The exact start text a project's first new module must hold, CR LF line ends and trailing tab
// included; it is compared byte for byte against both the model and the editor.
constexpr const char* kStartText =
    "\r\n\r\nProcedure MAIN:\r\n\t'The startpoint of your program\r\n\t";

TEST_F(StudioFixture, FirstNewModuleGetsStartTextSecondStartsEmpty) {
    // Triggered through the menu action rather than newModule() so the command wiring is exercised
    // too; two triggers give Module1 and then Module2.
    main->action("mnuNewModule")->trigger();
    main->action("mnuNewModule")->trigger();
    const int first = project().FindByName("Module1");
    const int second = project().FindByName("Module2");
    // FindByName returns 0 when no entry has the name, so a nonzero index means the module was
    // created.
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);
    EXPECT_EQ(project().File(first).Text, kStartText);
    EXPECT_EQ(project().File(second).Text, "");
    ASSERT_NE(main->moduleEditorFor(first), nullptr);
    EXPECT_EQ(main->moduleEditorFor(first)->text(), kStartText);
    EXPECT_EQ(main->moduleEditorFor(second)->text(), "");
    // The start text does not count as a change: the new module stays unmodified even though it
    // holds text.
    EXPECT_FALSE(project().File(first).Modified);
    // Status pane 1 reports the latest creation, so it names Module2 rather than Module1.
    EXPECT_EQ(main->statusText(1), "A new module: Module2 was created.");
    EXPECT_NE(main->explorer()->findNode("Module2"), nullptr);
    // The title is the project name and then the application name; a new model is called
    // MyProject.
    EXPECT_EQ(main->windowTitle(), "MyProject - QOR Studio");
}

TEST_F(StudioFixture, NewNameCountersSkipUsedNamesAndStartAgainInANewProject) {
    // addEntry puts both names into the model directly, so newModule has to skip Module1 and
    // Module2 and choose Module3.
    addEntry("Module1", FileKind::Module);
    addEntry("Module2", FileKind::Module);
    main->newModule();
    EXPECT_NE(project().FindByName("Module3"), 0);
    // A first module of the project gets the start text: here Module1 and Module2 exist already.
    EXPECT_EQ(project().File(project().FindByName("Module3")).Text, "");

    // Closing empties the model, so the name counter and the start-text rule both begin again with
    // the next module.
    main->action("mnuFileCloseProject")->trigger();
    EXPECT_EQ(project().UsedCount(), 0);
    EXPECT_TRUE(main->childWindows().isEmpty());  // only the explorer pane is left
    main->newModule();
    const int n = project().FindByName("Module1");
    ASSERT_NE(n, 0) << "a new project numbers from 1 again";
    EXPECT_EQ(project().File(n).Text, kStartText);
}

TEST_F(StudioFixture, SaveFileNeedsAnEditorOfAFile) {
    // With the explorer pane active there is no file editor, so each save command must refuse with
    // exactly one message.
    main->activateChild(main->explorer());
    ASSERT_EQ(main->activeChild(), main->explorer());
    for (const char* command : {"mnuFileSaveFile", "mnuFileSaveFileAs"}) {
        SCOPED_TRACE(command);
        // Cleared for each command so that every trigger is checked for one message of its own.
        ui.messages.clear();
        main->action(command)->trigger();
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, "You had to edit a file to save it");
        EXPECT_EQ(ui.messages[0].title, "QOR");
    }
}

TEST_F(StudioFixture, SaveFileWritesTheActiveModuleIntoTheProjectFolder) {
    // The project path gives the save a folder, and ui.savePaths supplies the answer to the save
    // dialog.
    project().Settings.ProjectPath = dir.filePath("game.qpr").toStdString();
    main->newModule();
    ModuleEditor* m = main->moduleEditorFor(project().FindByName("Module1"));
    ASSERT_NE(m, nullptr);
    main->activateChild(m);
    m->rtb()->append("\tLocate 1,1,\"Hi\",1\r\n");
    // The queued answer for the save dialog that the first save of a never-saved module opens.
    ui.savePaths.push_back(dir.filePath("Main.qor").toStdString());
    main->action("mnuFileSaveFile")->trigger();
    // The entry takes the chosen file's name without its extension: Main.qor gives the entry Main
    // and the editor caption Main.
    const int n = project().FindByName("Main");
    ASSERT_NE(n, 0) << "the first save renames the entry after the chosen file";
    EXPECT_EQ(m->caption(), "Main");
    EXPECT_TRUE(project().File(n).Saved);
    EXPECT_FALSE(project().File(n).Modified);
    QFile file(dir.filePath("Main.qor"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Checks that the appended line reached the file on disk, not only the model.
    EXPECT_TRUE(file.readAll().contains("Locate 1,1,\"Hi\",1"));
}

TEST_F(StudioFixture, OpeningAFileAlreadyInTheProjectIsRefused) {
    const std::string path = writeFile("Intro.qor", "Procedure MAIN:\r\n\tClear\r\n");
    // Opening a .qor path adds a module entry named after the file and opens an editor showing its
    // text unchanged.
    main->openPath(QString::fromStdString(path));
    const int n = project().FindByName("Intro");
    ASSERT_NE(n, 0);
    ASSERT_NE(main->moduleEditorFor(n), nullptr) << "a loaded module opens in an editor";
    EXPECT_EQ(main->moduleEditorFor(n)->text(), "Procedure MAIN:\r\n\tClear\r\n");
    EXPECT_TRUE(ui.messages.empty());

    // The same path a second time is refused with one message, and the project still holds only
    // one entry.
    main->openPath(QString::fromStdString(path));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "This file is already includeed in the project.");
    EXPECT_EQ(ui.messages[0].title, "QOR");
    EXPECT_EQ(project().UsedCount(), 1);
}

TEST_F(StudioFixture, OpeningAProjectReplacesTheModelAndTheWindows) {
    writeFile("Game.qor", "Procedure MAIN:\r\n");
    // After the header lines and a blank line come the module's name and its file name, Game and
    // Game.qor, written beside the project file above.
    const std::string qpr =
        writeFile("demo.qpr",
                  "QOR project file\r\nProject name:Demo\r\nQOR version: 1.0\r\n"
                  "OnCalcName:demo\r\nProjectComment:x\r\nCompFor89:1\r\nCompFor92:0\r\n"
                  "\r\nGame\r\nGame.qor\r\n");
    // A module made before the open must be gone afterwards, which shows that opening replaces the
    // model instead of merging into it.
    main->newModule();
    main->openPath(QString::fromStdString(qpr));
    EXPECT_EQ(project().Settings.ProjectName, "Demo");
    EXPECT_EQ(project().FindByName("Module1"), 0);
    EXPECT_NE(project().FindByName("Game"), 0);
    EXPECT_EQ(main->windowTitle(), "Demo - QOR Studio");
    EXPECT_NE(main->explorer()->findNode("Game"), nullptr);
    EXPECT_EQ(main->explorer()->findNode("Module1"), nullptr);
}

// The example game opens with the module holding Procedure MAIN in front, not the last one
// loaded, and the status bar says how to play it.
TEST_F(StudioFixture, AnOpenedProjectShowsItsStartModuleAndHowToRunIt) {
    const QString example = QStringLiteral(QOR_SOURCE_DIR "/examples/game");
    // The example's files are copied into the temporary folder, so the project is opened from
    // copies.
    for (const QString& name : QDir(example).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(example + '/' + name, dir.filePath(name)));
    main->openPath(dir.filePath("game.qpr"));
    ASSERT_NE(project().FindByName("HIScore"), 0);
    ModuleEditor* start = main->moduleEditorFor(project().FindByName("Main"));
    ASSERT_NE(start, nullptr);
    // The module named Main is in front after loading, although other modules such as HIScore were
    // loaded as well.
    EXPECT_EQ(main->activeChild(), start);
    // Status pane 2 holds the hint for running the program; the streamed text shows the pane's
    // actual content when the check fails.
    EXPECT_TRUE(main->statusText(2).contains(QStringLiteral("F9")))
        << main->statusText(2).toStdString();
}

TEST_F(StudioFixture, ProjectPropertiesRefuseNineCharacters) {
    // The dialog edits the fixture's project directly; ok() returns false and leaves the settings
    // unchanged when a check fails.
    ProjectPropertiesDialog dlg(project(), &ui, main.get());
    dlg.pn_text()->setText("");
    dlg.fn_text()->setText("ninechars");  // past the box's typing limit, as another source may
    EXPECT_FALSE(dlg.ok());
    ASSERT_EQ(ui.messages.size(), 1u);
    // The refusal is an information message, and OnCalcName keeps its default myprojct.
    EXPECT_EQ(ui.messages[0].text, "No more than 8 characters for file name on calculator");
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Information);
    EXPECT_EQ(project().Settings.OnCalcName, "myprojct");

    // Eight characters are accepted; with ch92 unchecked, ok() stores CompFor92 as 0.
    dlg.fn_text()->setText("eightchr");
    dlg.ch92()->setChecked(false);
    EXPECT_TRUE(dlg.ok());
    EXPECT_EQ(project().Settings.OnCalcName, "eightchr");
    EXPECT_EQ(project().Settings.ProjectName, "") << "an empty project name is accepted";
    EXPECT_EQ(project().Settings.CompFor92, 0);

    // Typing stops at 8 characters.
    ProjectPropertiesDialog typed(project(), &ui, main.get());
    typed.fn_text()->clear();
    // keyClicks types one key at a time, so the line edit's length limit cuts ten letters down to
    // eight.
    QTest::keyClicks(typed.fn_text(), "abcdefghij");
    EXPECT_EQ(typed.fn_text()->text(), "abcdefgh");
}

TEST_F(StudioFixture, CalculatorNameThatWouldLeaveTheFolderIsRefused) {
    ProjectPropertiesDialog dlg(project(), &ui, main.get());
    // A name with a path part would put the calculator file outside the project folder; ok()
    // refuses it with one message and keeps the old name.
    dlg.fn_text()->setText("../x");
    EXPECT_FALSE(dlg.ok());
    EXPECT_EQ(project().Settings.OnCalcName, "myprojct");
    EXPECT_EQ(ui.messages.size(), 1u);
}

// There is no fixture here: a window on an empty MemorySettingsStore shows the defaults that apply
// when no key is stored.
TEST(StudioSettings, DefaultsWhenTheStoreIsEmptyAndNothingWrittenWhenMinimised) {
    MemorySettingsStore store;
    {
        MainWindow w(&store);
        // The default placement is 1000 and 6500 units divided by 15, which gives 66, 66, 433 and
        // 433 pixels.
        EXPECT_EQ(w.geometry(), QRect(1000 / 15, 1000 / 15, 6500 / 15, 6500 / 15));
        EXPECT_EQ(w.options().DefaultTileSize, 0);
        EXPECT_TRUE(w.options().AskRemovingFiles);
        EXPECT_FALSE(w.options().ShowSplashWindow);
        // qWait gives the window manager time to apply the minimised state before it is checked.
        w.showMinimized();
        QTest::qWait(50);
        if (!w.isMinimized()) GTEST_SKIP() << "this platform cannot minimise windows";
        w.close();
    }
    // The window was destroyed at the end of the inner scope, and nothing at all was written,
    // neither placement nor options.
    EXPECT_TRUE(store.Values().empty());
}

TEST(StudioSettings, PlacementAndOptionsAreWrittenOnExit) {
    MemorySettingsStore store;
    // Options are stored as text; "False" and "16" are read back as a bool and an int when the
    // window is constructed.
    store.Set("Options", "AskRemovingFiles", "False");
    store.Set("Options", "DefaultTileSize", "16");
    {
        MainWindow w(&store);
        EXPECT_FALSE(w.options().AskRemovingFiles);
        EXPECT_EQ(w.options().DefaultTileSize, 16);
        // The tile size option is also copied into the project's settings.
        EXPECT_EQ(w.project().Settings.DefaultTileSize, 16);
        w.show();
        // The geometry is set after show() so that the placement written at close reflects the new
        // size.
        w.setGeometry(30, 40, 500, 400);
        w.close();
    }
    // Sizes are stored as the pixel size times 15: 500 gives 7500 and 400 gives 6000.
    EXPECT_EQ(store.Get("Settings", "MainWidth"), "7500");
    EXPECT_EQ(store.Get("Settings", "MainHeight"), "6000");
    // Options are written back at exit even when they are unchanged.
    EXPECT_EQ(store.Get("Options", "AskRemovingFiles"), "False");
    EXPECT_EQ(store.Get("Options", "DefaultTileSize"), "16");
}

TEST(StudioOptionsDialog, ShowsAndReturnsTheOptions) {
    StudioOptions o;
    o.DefaultTileSize = 32;
    o.AskRemovingFiles = false;
    // The dialog's radio buttons and check box reflect the StudioOptions it is given, and
    // options() reads the widgets back.
    OptionsDialog dlg(o);
    EXPECT_TRUE(dlg.TileSizeOpt32->isChecked());
    EXPECT_FALSE(dlg.AskRemovCheck->isChecked());
    dlg.TileSizeOptAuto->setChecked(true);
    dlg.AskRemovCheck->setChecked(true);
    // options() trims the spaces around the emulator command.
    dlg.EmulatorCommand->setText("  tiemu --rom x  ");
    const StudioOptions out = dlg.options();
    EXPECT_EQ(out.DefaultTileSize, 0);
    EXPECT_TRUE(out.AskRemovingFiles);
    EXPECT_EQ(out.EmulatorCommand, "tiemu --rom x");

    o.DefaultTileSize = 12;  // no choice selected: the size is kept
    OptionsDialog odd(o);
    EXPECT_EQ(odd.options().DefaultTileSize, 12);
}

TEST_F(StudioFixture, ExternalEmulatorThatCannotStartSaysVirtualTiIsNotRunning) {
    addEntry("Main", FileKind::Module);
    StudioOptions o = main->options();
    // A program path that cannot be started makes the run step fail with the emulation message.
    o.EmulatorCommand = "/nonexistent/emulator-program";
    main->setOptions(o);
    project().Settings.ProjectPath = dir.filePath("p.qpr").toStdString();
    // The real build is replaced by a function that reports a built file in the output folder, so
    // only the run step is tested.
    main->buildRunner().setBuildFunction(
        [](const Project&, const std::string& folder, BuildOutput&) {
            return Built(folder + "myprojct.89z");
        });
    // The run command finishes asynchronously, so the spy waits up to 5 seconds for buildFinished
    // before the messages are checked.
    QSignalSpy done(main.get(), &MainWindow::buildFinished);
    main->action("mnuRunStart")->trigger();
    ASSERT_TRUE(done.wait(5000));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Virtual TI is not running!!");
    EXPECT_EQ(ui.messages[0].title, "Emulation");
}

TEST_F(StudioFixture, HelpOpensTheBundledDocumentationAndTellsTheVersion) {
    // The documentation opens in a HelpBrowser child window, found by type among the children.
    main->action("mnuHelpDocumentation")->trigger();
    HelpBrowser* browser = nullptr;
    for (ChildWindow* w : main->childWindows())
        if (auto* b = qobject_cast<HelpBrowser*>(w)) browser = b;
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->Wb()->toPlainText().contains("Getting started"));
    // The news page loads into the same browser and replaces the documentation text.
    main->action("mnuHelpNews")->trigger();
    EXPECT_TRUE(browser->Wb()->toPlainText().contains("What is new"));
    main->action("mnuHelpVersion")->trigger();
    ASSERT_EQ(ui.messages.size(), 1u);
    // The version message repeats the splash window's version text.
    EXPECT_EQ(ui.messages[0].text, "Version " + SplashWindow::versionText().toStdString());
}

TEST(StudioSplash, ClosesAtTheThirdTickOrOnAClick) {
    SplashWindow splash;
    QSignalSpy closed(&splash, &QDialog::finished);
    splash.show();
    // The timer fires every 700 ms and the splash closes at the third tick, about 2.1 s, well
    // within the 5 s wait.
    EXPECT_EQ(splash.timer()->interval(), 700);
    ASSERT_TRUE(closed.wait(5000));
    EXPECT_EQ(splash.ticks(), 3);

    SplashWindow clicked;
    QSignalSpy closed2(&clicked, &QDialog::finished);
    clicked.show();
    // A click on the first label closes the splash at once: finished has fired before any tick.
    QTest::mouseClick(clicked.findChildren<QLabel*>().front(), Qt::LeftButton);
    EXPECT_EQ(closed2.size(), 1);
    EXPECT_EQ(clicked.ticks(), 0);
}

TEST(StudioSettings, QSettingsStoreKeepsTextValuesBySection) {
    QTemporaryDir dir;
    // QSettings is pointed at the temporary folder, so the user's real settings are not touched.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    QtSettingsStore store;
    // A missing key gives an empty optional, and LoadStudioOptions then falls back to asking
    // before removing files.
    EXPECT_FALSE(store.Get("Options", "AskRemovingFiles").has_value());
    EXPECT_TRUE(LoadStudioOptions(store).AskRemovingFiles);
    store.Set("Options", "AskRemovingFiles", "False");
    // Placement values are stored as text and parsed as floating point, so 1234.5 is read back
    // exactly.
    store.Set("Settings", "MainLeft", "1234.5");
    EXPECT_EQ(store.Get("Options", "AskRemovingFiles"), "False");
    EXPECT_FALSE(LoadStudioOptions(store).AskRemovingFiles);
    EXPECT_EQ(LoadMainPlacement(store).Left, 1234.5);
    // A plain QSettings with the same organisation and application names finds the value under
    // Section/Key, which shows how the store lays out its data.
    QSettings raw(QStringLiteral("QOR"), QStringLiteral("QOR Studio"));
    EXPECT_EQ(raw.value("Options/AskRemovingFiles").toString(), "False");
}

}  // namespace
}  // namespace qor::studio::test
