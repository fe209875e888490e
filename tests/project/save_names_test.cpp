// Names typed without an extension in the save dialogs: the files get the kind's extension and
// the project opens again; files an earlier version wrote without one still open.
#include <gtest/gtest.h>

#include <memory>

#include "TestSupport.h"
#include "core/project/ProjectEdits.h"

namespace qor {
namespace {

using namespace qor::testing;

// The scripted interface answers in order: one typed input and one save path typed without
// extension, so SaveProject must add .qpr itself and name each member from its Name plus its
// kind's extension, .qor for the module and .til for the tile.
TEST(SaveNames, TypedNamesWithoutExtensionGetTheKindsAndTheProjectOpensAgain) {
    TempDir dir;
    Project project;
    ScriptedUserInterface ui;
    RecordingHooks hooks;
    Workspace ws{ui, hooks, (dir.Path() / "projects").string()};
    // Entries are numbered from 1 here, and FindByName returns 0 when no entry matches, which the
    // asserts below rely on.
    project.File(1).Name = "Module1";
    project.File(1).Kind = FileKind::Module;
    project.File(1).Text = "Procedure MAIN:\r\n\tWaitKey";
    project.File(2).Name = "Tile1";
    project.File(2).Kind = FileKind::Tile;
    project.File(2).Tile.name = "Tile1";
    project.File(2).Tile.size = 8;
    project.File(2).Tile.At(1, 2) = ColorBlack;

    const std::string folder = (dir.Path() / "projects" / "HelloQOR").string() + "/";
    ui.inputs = {std::string("HelloQOR")};
    ui.savePaths = {folder + "Hello"};
    ASSERT_EQ(SaveProject(project, ws), SaveOutcome::Saved);
    EXPECT_EQ(project.Settings.ProjectPath, folder + "Hello.qpr");
    EXPECT_EQ(project.Settings.ProjectName, "Hello");
    // The calculator name is the project name in lower case, by the same rule the last test spells
    // out case by case.
    EXPECT_EQ(project.Settings.OnCalcName, "hello");  // no longer the fixed default
    // The members keep their names: only the project file was asked for.
    EXPECT_EQ(ui.saveDialogTitles, std::vector<std::string>{"Save project as..."});
    EXPECT_EQ(project.File(1).FileName, "Module1.qor");
    EXPECT_EQ(project.File(2).FileName, "Tile1.til");
    EXPECT_TRUE(fs::exists(folder + "Module1.qor"));
    EXPECT_TRUE(fs::exists(folder + "Tile1.til"));

    Project reopened;
    ASSERT_TRUE(OpenProject(reopened, ws, folder + "Hello.qpr", "Hello.qpr"));
    // The streamed text is evaluated only when the expectation fails, that is when a message
    // exists, so front() has an element to read.
    EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().text;
    const int module = reopened.FindByName("Module1");
    const int tile = reopened.FindByName("Tile1");
    ASSERT_NE(module, 0);
    ASSERT_NE(tile, 0);
    // The reopened text ends in a line break the saved text lacked, so the round trip adds a final
    // \r\n.
    EXPECT_EQ(reopened.File(module).Text, "Procedure MAIN:\r\n\tWaitKey\r\n");
    EXPECT_EQ(reopened.File(tile).Tile.At(1, 2), ColorBlack);

    // Save File asks for a new member's name; typed without extension it gets the kind's.
    project.File(3).Name = "Tile2";
    project.File(3).Kind = FileKind::Tile;
    project.File(3).Tile.name = "Tile2";
    ui.savePaths = {folder + "Rock"};
    // The typed name Rock replaces the member's own name Tile2 in the file name, while its tile
    // kind supplies .til.
    ASSERT_EQ(SaveOneFile(project, ws, 3), SaveOutcome::Saved);
    EXPECT_EQ(project.File(3).FileName, "Rock.til");
    EXPECT_TRUE(fs::exists(folder + "Rock.til"));
}

TEST(SaveNames, MembersWrittenWithoutExtensionAreReadByTheirContent) {
    TempDir dir;
    const std::string folder = dir.Path().string() + "/";
    TileData tile;
    tile.size = 8;
    tile.At(3, 3) = ColorLightGrey;
    // None of the three files has an extension, so OpenProject can tell the module from the tile
    // only by their bytes.
    WriteBytes(folder + "Main", "Procedure MAIN:\r\n");
    WriteBytes(folder + "Rock", WriteTile(tile));
    ProjectSettings settings;
    settings.ProjectName = "Hello";
    WriteBytes(folder + "Hello",
               WriteProjectFile(settings, {{"Main", "Main", true}, {"Rock", "Rock", true}}));

    Project project;
    ScriptedUserInterface ui;
    Workspace ws{ui};
    ASSERT_TRUE(OpenProject(project, ws, folder + "Hello", "Hello"));
    EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().text;
    ASSERT_NE(project.FindByName("Main"), 0);
    ASSERT_NE(project.FindByName("Rock"), 0);
    EXPECT_EQ(project.File(project.FindByName("Main")).Kind, FileKind::Module);
    EXPECT_EQ(project.File(project.FindByName("Rock")).Kind, FileKind::Tile);
    EXPECT_EQ(project.File(project.FindByName("Rock")).Tile.At(3, 3), ColorLightGrey);
}

// Worked cases: letters are lowered and spaces and punctuation dropped (My Game 2 gives mygame2),
// leading digits dropped but later ones kept (2cool4u gives cool4u), underscores kept and the
// result cut to eight characters (space_invaders gives space_in), and an empty result falls back
// to myprojct.
TEST(SaveNames, CalculatorNameFollowsTheProjectName) {
    const std::pair<const char*, const char*> cases[] = {
        {"HelloQOR", "helloqor"},       {"My Game 2", "mygame2"}, {"2cool4u", "cool4u"},
        {"space_invaders", "space_in"}, {"!!!", "myprojct"},      {"", "myprojct"},
    };
    for (const auto& [project, expected] : cases)
        EXPECT_EQ(CalculatorNameFor(project), expected) << project;
}

}  // namespace
}  // namespace qor
