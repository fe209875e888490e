// Unsaved work: the [*] marks, and every command that would lose changes asks first.
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QTreeWidgetItem>

#include <functional>

#include "StudioFixture.h"
#include "core/project/FileIO.h"
#include "core/project/ProjectIO.h"

namespace qor::studio::test {
namespace {

// Adds a helper that leaves one saved module with unsaved typing, and a reader for what reached
// the disk.
class UnsavedTest : public StudioFixture {
protected:
    // A project saved in folder with one saved module "Main", then typed into.
    int modifiedModule(const QString& folder) {
        // The folder may not exist yet, because each round of the command test uses a new numbered
        // folder.
        QDir().mkpath(folder);
        project().Settings.ProjectPath = (folder + "/game.qpr").toStdString();
        project().Settings.ProjectName = "game";
        main->newModule();
        const int n = project().FindByName("Module1");
        // The first save asks for a path; the queued answer names the file Main.qor, so the entry
        // becomes Main.
        ui.savePaths.push_back((folder + "/Main.qor").toStdString());
        // Saved directly by index instead of through a menu command, so no editor needs to be
        // active.
        EXPECT_EQ(main->saveOneFile(n), SaveOutcome::Saved);
        // Appended after the save, so the model and editor are modified while the file on disk
        // lacks the Locate line.
        main->moduleEditorFor(n)->rtb()->append("\tLocate 1,1,\"x\",1\r\n");
        return n;
    }
    std::string onDisk(const QString& folder) {
        // A missing or unreadable file gives an empty string, so a search for Locate then simply
        // fails.
        auto bytes = ReadWholeFile((folder + "/Main.qor").toStdString());
        return bytes ? *bytes : std::string();
    }
};

TEST_F(UnsavedTest, TypingMarksTheWindowAndTheExplorerAndSavingClearsBoth) {
    const int n = modifiedModule(dir.filePath("p"));
    ModuleEditor* editor = main->moduleEditorFor(n);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->caption(), "Main");
    // The [*] placeholder in the frame's title is where Qt shows the modified mark.
    EXPECT_EQ(editor->frame()->windowTitle(), "Main[*]");
    EXPECT_TRUE(editor->frame()->isWindowModified());
    ASSERT_NE(main->explorer()->findNode("Main"), nullptr);
    // Explorer column 1 holds an asterisk for unsaved entries and is empty once the entry is
    // saved.
    EXPECT_EQ(main->explorer()->findNode("Main")->text(1), "*");

    main->activateChild(editor);
    main->action("mnuFileSaveFile")->trigger();
    EXPECT_FALSE(editor->frame()->isWindowModified());
    EXPECT_EQ(main->explorer()->findNode("Main")->text(1), "");
    EXPECT_NE(onDisk(dir.filePath("p")).find("Locate"), std::string::npos);
}

// Each command that would throw the typed line away, with each answer to "Save changes to ...?".
TEST_F(UnsavedTest, EveryCommandThatLosesWorkAsksSaveDiscardOrCancel) {
    struct Command {
        const char* name;
        const char* asksAbout;  // the window's or the project's name
        std::function<void(MainWindow&, const QString& folder)> run;
        std::function<bool(MainWindow&)> wentAhead;
    };
    // A shared check that the module entry no longer exists in the model.
    auto moduleGone = [](MainWindow& m) { return m.project().FindByName("Main") == 0; };
    const Command commands[] = {
        {"Exit", "game", [](MainWindow& m, const QString&) { m.action("mnuFileExit")->trigger(); },
         [](MainWindow& m) { return !m.isVisible(); }},
        {"New project", "game",
         [](MainWindow& m, const QString& folder) {
             StudioOptions o = m.options();
             o.ProjectsFolder = folder.toStdString();  // never the user's own projects folder
             m.setOptions(o);
             // The asker supplies the new project's request without a dialog.
             m.setNewProjectAsker([] {
                 return std::optional<NewProjectRequest>({"fresh", "new", true, true});
             });
             m.action("mnuNewProject")->trigger();
         },
         [](MainWindow& m) { return m.project().Settings.ProjectName == "fresh"; }},
        {"Close project", "game",
         [](MainWindow& m, const QString&) { m.action("mnuFileCloseProject")->trigger(); },
         moduleGone},
        {"Open project", "game",
         [](MainWindow& m, const QString& folder) {
             ProjectSettings other;
             other.ProjectName = "other";
             const std::string path = (folder + "/other.qpr").toStdString();
             // A second project file is written so that the open has a real file to load.
             ASSERT_FALSE(WriteFileAtomic(path, WriteProjectFile(other, {})));
             m.openPath(QString::fromStdString(path));
         },
         moduleGone},
        {"Close window", "Main",
         [](MainWindow& m, const QString&) {
             m.moduleEditorFor(m.project().FindByName("Main"))->frame()->close();
         },
         [](MainWindow& m) {
             // The closed frame is deleted later, so deferred deletions are processed before the
             // editor lookup.
             QCoreApplication::sendPostedEvents(nullptr,
                                                QEvent::DeferredDelete);  // the closed frame goes
             return m.moduleEditorFor(m.project().FindByName("Main")) == nullptr;
         }},
    };
    // Numbers the folders so that each case saves into a fresh one.
    int round = 0;
    for (const Command& c : commands) {
        for (Answer answer : {Answer::Cancel, Answer::No, Answer::Yes}) {
            SCOPED_TRACE(std::string(c.name) + " answered " +
                         std::to_string(static_cast<int>(answer)));
            // Each case starts on a new main window and a new folder, so one case's exit, close or
            // saved file cannot affect the next.
            main = std::make_unique<MainWindow>(&store);
            main->setUserInterface(&ui);
            main->show();
            const QString folder = dir.filePath(QString::number(++round));
            modifiedModule(folder);
            ui.questions.clear();
            // A single queued answer, for the one question each command is expected to ask.
            ui.answers = {answer};
            c.run(*main, folder);
            ASSERT_EQ(ui.questions.size(), 1u);
            EXPECT_EQ(ui.questions[0], std::string("Save changes to ") + c.asksAbout + "?");
            // Cancel leaves the command undone; No and Yes both let it go ahead, and only Yes puts
            // the typed line on disk.
            EXPECT_EQ(c.wentAhead(*main), answer != Answer::Cancel);
            EXPECT_EQ(onDisk(folder).find("Locate") != std::string::npos, answer == Answer::Yes);
        }
    }
}

TEST_F(UnsavedTest, NothingModifiedMeansNoQuestion) {
    main->newModule();
    // The start text of the new module does not count as modified, so closing the project asks
    // nothing.
    main->action("mnuFileCloseProject")->trigger();
    EXPECT_TRUE(ui.questions.empty());
    EXPECT_EQ(project().UsedCount(), 0);
}

}  // namespace
}  // namespace qor::studio::test
