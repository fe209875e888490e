// The loop wizard: the module text line by line, the caret row, the name checks and the entries.
#include <gtest/gtest.h>

#include "core/project/ScriptedUserInterface.h"
#include "core/wizards/LoopWizard.h"

namespace qor::wizards {
namespace {

// Each line gets CR LF appended, so an empty string is a blank line.
std::string Crlf(std::initializer_list<const char*> lines) {
    std::string s;
    for (const char* l : lines) s += std::string(l) + "\r\n";
    return s;
}

// The defaults give module MapDisplay, macros ScreenInit and ScreenRender, no keys and an exit on
// KEY89_ESC. The caret row counts 1-based lines: two blanks, the header, a blank, the init call, a
// blank, Do, the render call and a blank make nine, so the gameplay comment is row 10.
TEST(LoopWizardText, StartValuesWithoutKeys) {
    const LoopWizardSettings s;
    EXPECT_EQ(LoopModuleText(s),
              Crlf({"", "", "Procedure MapDisplay", "",
                    "\tScreenInit\t'This internal macro initializes the display", "", "\tDo",
                    "\t\tScreenRender\t'This internal macro displays sprites", "",
                    "\t\t'TO DO: Place your gameplay code here", "\t\t", "", "", "",
                    "\tLoop While Not(KEY89_ESC)"}));
    EXPECT_EQ(LoopCaretRow(s), 10);
}

// Each selected key adds a three-line If block, in the order LEFT, RIGHT, UP, DOWN, after a
// "Keyboard reading" comment and followed by two blank lines. The caret moves from 10 to 9 + 1 +
// 12 + 2 + 1 = 25. The ending condition follows the chosen key set, here KEY92_ESC.
TEST(LoopWizardText, ArrowKeysMakeFourBlocksInOrderAndMoveTheCaret) {
    LoopWizardSettings s;
    SelectArrows(s, true);
    s.moduleName = "Game";
    s.initMacro = "Init1";
    s.displayMacro = "Show1";
    s.until = LoopUntil::Esc92;
    const std::string text = LoopModuleText(s);
    EXPECT_EQ(text, Crlf({"",
                          "",
                          "Procedure Game",
                          "",
                          "\tInit1\t'This internal macro initializes the display",
                          "",
                          "\tDo",
                          "\t\tShow1\t'This internal macro displays sprites",
                          "",
                          "\t\t'Keyboard reading...",
                          "\t\tIf KEY89_LEFT Then",
                          "\t\t\t",
                          "\t\tEndIf",
                          "\t\tIf KEY89_RIGHT Then",
                          "\t\t\t",
                          "\t\tEndIf",
                          "\t\tIf KEY89_UP Then",
                          "\t\t\t",
                          "\t\tEndIf",
                          "\t\tIf KEY89_DOWN Then",
                          "\t\t\t",
                          "\t\tEndIf",
                          "",
                          "",
                          "\t\t'TO DO: Place your gameplay code here",
                          "\t\t",
                          "",
                          "",
                          "",
                          "\tLoop While Not(KEY92_ESC)"}));
    EXPECT_EQ(LoopCaretRow(s), 25);
    // The caret row is the 1-based line of the gameplay comment.
    size_t pos = 0;
    // Each find returns the position of a CR, and +2 steps past CR LF; after 24 line ends, pos is
    // at the first character of row 25.
    for (int row = 1; row < 25; ++row) pos = text.find("\r\n", pos) + 2;
    EXPECT_EQ(text.compare(pos, 9, "\t\t'TO DO:"), 0);

    // With false, only key indices 7 through 10 end up set. The loop checks every index of
    // LoopKeyNames, so all other flags must be false.
    LoopWizardSettings ti92;
    SelectArrows(ti92, false);
    for (size_t k = 0; k < LoopKeyNames.size(); ++k)
        EXPECT_EQ(ti92.keys[k], k >= 7 && k <= 10) << k;
}

// One key gives one block, so the caret row is 9 + 1 + 3 + 2 + 1 = 16. Always ends the loop with a
// reminder comment and "Loop While 1=1", while None writes no Loop While line at all.
TEST(LoopWizardText, AlwaysAndNoCondition) {
    LoopWizardSettings s;
    s.keys[13] = true;
    s.until = LoopUntil::Always;
    const std::string always = LoopModuleText(s);
    EXPECT_NE(always.find("\t\tIf KEY92_SHIFT Then\r\n\t\t\t\r\n\t\tEndIf\r\n\r\n\r\n\t\t'TO DO"),
              std::string::npos);
    const std::string tail =
        "\r\n\r\n\r\n\t'TO DO: Change the following condition to allow the user to quit your "
        "program!\r\n"
        "\tLoop While 1=1\r\n";
    // This keeps the substr start below from wrapping around as an unsigned value when the text is
    // shorter than the expected tail.
    ASSERT_GE(always.size(), tail.size());
    EXPECT_EQ(always.substr(always.size() - tail.size()), tail);
    EXPECT_EQ(LoopCaretRow(s), 16);
    s.until = LoopUntil::None;
    EXPECT_EQ(LoopModuleText(s).find("Loop While"), std::string::npos);
}

// A project with a map whose description places two sprites, one of them missing.
class LoopWizardProject : public ::testing::Test {
protected:
    // Entries 1 to 3 are Main, Hero (a sprite) and Level (a map linked to entry 1). The map text
    // places two sprites, with instance names padded by trailing blanks: Player1 uses Hero, and
    // Ghost uses Nobody, which is not in the project.
    void SetUp() override {
        AddEntry(1, "Main", FileKind::Module);
        AddEntry(2, "Hero", FileKind::Sprite);
        AddEntry(3, "Level", FileKind::Map).Text =
            "MapInfo\r\nMapWidth\r\n 2\r\nMapHeight\r\n 1\r\nScrInitTop\r\n 0\r\nScrInitLeft\r\n "
            "0\r\n\r\n"
            "Sprite\r\nPlayer1             \r\nHero\r\n 10\r\n 20\r\nWalk                "
            "\r\nTrue\r\n\r\n"
            "Sprite\r\nGhost               \r\nNobody\r\n 1\r\n 2\r\nWalk                "
            "\r\nTrue\r\n\r\nBitmaps\r\n";
        project_.File(3).Link = 1;
    }
    // The entry is returned by reference so the caller can also set its Text.
    ProjectFile& AddEntry(int n, const char* name, FileKind kind) {
        ProjectFile& e = project_.File(n);
        e.Name = name;
        e.Kind = kind;
        return e;
    }
    Project project_;
    ScriptedUserInterface ui_;
};

// Only map entries are listed. The trailing blanks of Player1 are not part of the name, and
// reading stops at Ghost because its sprite Nobody is missing, with the message naming that
// sprite.
TEST_F(LoopWizardProject, ListsMapsAndPlacementsUpToAMissingSprite) {
    EXPECT_EQ(MapNames(project_), std::vector<std::string>{"Level"});
    const MapPlacements p = ReadPlacements(project_, "Level");
    EXPECT_EQ(p.names, std::vector<std::string>{"Player1"});
    EXPECT_EQ(p.missingSprite, "No such as sprite in project:Nobody");
}

// The two macros and the module take the next free entries, 4, 5 and 6, in that order. Both macros
// link to the map's entry 3, and the caret row matches the no-key text, 10.
TEST_F(LoopWizardProject, GenerateAddsTwoMacrosBoundToTheMapAndTheModule) {
    LoopWizardSettings s;
    s.mapName = "Level";
    const LoopWizardOutcome out = GenerateLoopModule(project_, ui_, s);
    ASSERT_TRUE(out.done);
    EXPECT_TRUE(ui_.messages.empty());
    EXPECT_EQ(out.initEntry, 4);
    EXPECT_EQ(out.renderEntry, 5);
    EXPECT_EQ(out.moduleEntry, 6);
    EXPECT_EQ(out.caretRow, 10);
    const ProjectFile& init = project_.File(4);
    const ProjectFile& render = project_.File(5);
    const ProjectFile& module = project_.File(6);
    EXPECT_EQ(init.Name, "ScreenInit");
    EXPECT_EQ(init.Kind, FileKind::AutomationInit);
    EXPECT_EQ(render.Name, "ScreenRender");
    EXPECT_EQ(render.Kind, FileKind::AutomationRender);
    EXPECT_EQ(init.Link, 3);
    EXPECT_EQ(render.Link, 3);
    EXPECT_EQ(module.Name, "MapDisplay");
    EXPECT_EQ(module.Kind, FileKind::Module);
    EXPECT_EQ(module.Text, LoopModuleText(s));
}

// Names already in the project, empty, with blanks or shared between the three are refused,
// and nothing is added.
TEST_F(LoopWizardProject, RefusedNamesAddNothing) {
    // A module named "main" clashes with Main, so the comparison ignores case while the message
    // uses the project's spelling. A macro may not reuse the map's name either. The last case
    // shows the two macro names are also compared without case. Each refusal leaves the window
    // open and the project at three entries.
    struct Case {
        const char* module;
        const char* init;
        const char* render;
        const char* message;
    } cases[] = {
        {"main", "ScreenInit", "ScreenRender",
         "There is already a file named Main in your project"},
        {"MapDisplay", "Level", "ScreenRender",
         "There is already a file named Level in your project"},
        {"", "ScreenInit", "ScreenRender", "Please enter a name for the module"},
        {"MapDisplay", "Screen Init", "ScreenRender",
         "The name of the initialisation macro can't contain blanks: Screen Init"},
        {"MapDisplay", "ScreenInit", "2Render",
         "The name of the display macro must start with a letter and hold only letters, digits and "
         "_: 2Render"},
        {"MapDisplay", "Show", "show",
         "The initialisation macro and the display macro can't have the same name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ScriptedUserInterface ui;
        LoopWizardSettings s;
        s.mapName = "Level";
        s.moduleName = c.module;
        s.initMacro = c.init;
        s.displayMacro = c.render;
        const LoopWizardOutcome out = GenerateLoopModule(project_, ui, s);
        EXPECT_FALSE(out.done);
        EXPECT_FALSE(out.closeWindow);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, c.message);
        EXPECT_EQ(project_.UsedCount(), 3);
    }
}

// An unknown map adds nothing and stays silent. Filling entries 4 to MaxFiles-1 leaves a single
// free slot, so the init macro lands at MaxFiles, the display macro finds no room and one message
// is shown.
TEST_F(LoopWizardProject, UnknownMapDoesNothingAndAFullTableSaysSo) {
    LoopWizardSettings s;
    s.mapName = "Nowhere";
    EXPECT_FALSE(GenerateLoopModule(project_, ui_, s).done);
    EXPECT_TRUE(ui_.messages.empty());
    EXPECT_EQ(project_.UsedCount(), 3);

    for (int n = 4; n < MaxFiles; ++n) project_.File(n).Name = "F" + std::to_string(n);
    s.mapName = "Level";
    const LoopWizardOutcome out = GenerateLoopModule(project_, ui_, s);
    EXPECT_FALSE(out.done);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].text, "There are too many files in project");
    EXPECT_EQ(project_.File(MaxFiles).Name, "ScreenInit")
        << "the first entry stays, as the message says";
}

}  // namespace
}  // namespace qor::wizards
