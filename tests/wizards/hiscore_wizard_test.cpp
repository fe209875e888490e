// The high-score wizard: the module text line by line, the mends and the checks.
#include <gtest/gtest.h>

#include "core/project/ScriptedUserInterface.h"
#include "core/wizards/HiScoreWizard.h"

namespace qor::wizards {
namespace {

// Each line gets CR LF appended, so an empty string in the list becomes a blank line and an empty
// list gives an empty string; two trailing empty strings therefore end a block with two blank
// lines.
std::string Crlf(std::initializer_list<const char*> lines) {
    std::string s;
    for (const char* l : lines) s += std::string(l) + "\r\n";
    return s;
}

// The end screens clear both planes and write in both, so the text shows black; only ENTER goes
// on, so keys left in the buffer from the game cannot skip them.
const std::string kAddNewScore =
    Crlf({"Procedure AddNewScore(Score as Long)",
          "\tClearAll",
          "\tFont 0",
          "\tIf Score =< HIScoreVal[4] Then",
          "\t\tDarkPlane",
          "\t\tLocate 1, 1, \"You didn't entered in the high-score table\", 4",
          "\t\tLightPlane",
          "\t\tLocate 1, 1, \"You didn't entered in the high-score table\", 4",
          "\t\tDo",
          "\t\tLoop While GetKey() <> 13",
          "\t\tReturn",
          "\tElse",
          "\t\tDarkPlane",
          "\t\tLocate 1, 1, \"Congratulations!!\", 4",
          "\t\tLightPlane",
          "\t\tLocate 1, 1, \"Congratulations!!\", 4",
          "\t\tDo",
          "\t\tLoop While GetKey() <> 13",
          "\tEndIf",
          "",
          "\tLocal Name as String",
          "\tLocal i as Integer",
          "\tLocal k as Integer",
          "\tName = EnterString(\"Please enter your name\")",
          "\ti = 4",
          "\tDo While Score > HIScoreVal[i] And i>=0",
          "\t\ti = i - 1",
          "\tLoop",
          "\tFor k = 4 To i + 2 Step -1",
          "\t\tHIScoreName[k]=HIScoreName[k-1]",
          "\t\tHIScoreVal[k]=HIScoreVal[k-1]",
          "\tNext",
          "",
          "\tHIScoreName[i+1] = Name",
          "\tHIScoreVal[i+1] = Score",
          "\tDisplayHIScores",
          "\tReturn",
          "",
          ""});

// The screen-only head uses Clear instead of ClearAll, writes each message once instead of once
// per plane, and takes Score as Integer. The find locates the CR LF that ends the blank line after
// EndIf, and the +2 skips it, so the shared tail from "\tLocal Name" onward is reused unchanged.
// The head's final empty string supplies that same blank line.
const std::string kAddNewScoreWithoutGrey =
    Crlf({"Procedure AddNewScore(Score as Integer)", "\tClear", "\tFont 0",
          "\tIf Score =< HIScoreVal[4] Then",
          "\t\tLocate 1, 1, \"You didn't entered in the high-score table\", 4", "\t\tDo",
          "\t\tLoop While GetKey() <> 13", "\t\tReturn", "\tElse",
          "\t\tLocate 1, 1, \"Congratulations!!\", 4", "\t\tDo", "\t\tLoop While GetKey() <> 13",
          "\tEndIf", ""}) +
    kAddNewScore.substr(kAddNewScore.find("\r\n\tLocal Name") + 2);

TEST(HiScoreWizardText, StartValuesWithGrey) {
    const HiScoreSettings s;
    const std::string expected =
        Crlf({"", "", "Public HIScoreName[5] as String", "Public HIScoreVal[5] as Long", ""}) +
        kAddNewScore +
        Crlf({"Procedure DisplayHIScores:",
              "\tClearAll",
              "\tLocal i as Integer",
              "\tLocal j as Integer",
              "\tDarkPlane",
              "\tLocate 35, 2, \"HI-SCORE TABLE\", 4",
              "\tLightPlane",
              "\tLocate 35, 2, \"HI-SCORE TABLE\", 4",
              "\tFont 0",
              "\tFor i=0 To 4",
              "\t\tIf i / 2 * 2 = i Then",
              "\t\t\tLightPlane",
              "\t\tElse",
              "\t\t\tDarkPlane",
              "\t\tEndIf",
              "\t\tFor j = 15 + i * 8 To 21 + i * 8",
              "\t\t\tLine 0,j,239,j,4",
              "\t\tNext",
              "\t\tIf HIScoreVal[i]>0 Then",
              "\t\t\tIf i / 2 * 2 = i Then",
              "\t\t\t\tDarkPlane",
              "\t\t\tElse",
              "\t\t\t\tLightPlane",
              "\t\t\tEndIf",
              "\t\t\tLocate 2,16+i*8,HIScoreName[i],1",
              "\t\t\tLocate 100,16+i*8,HIScoreVal[i],1",
              "\t\tEndIf",
              "\tNext",
              "\tWaitKey",
              "",
              "Function EnterString(Request as String) as String",
              "\tLocal Key as Integer",
              "\tLocal retStr as String",
              "\tLocal i as Integer",
              "",
              "\tClearall",
              "\tFont 1",
              "\tDarkPlane",
              "\tLine 0,28,239,28,4",
              "\tLine 0,39,239,39,4",
              "\tLightPlane",
              "",
              "\tFor i = 28 To 39",
              "\t\tLine 0,i,239,i,4",
              "\tNext",
              "\tDarkPlane",
              "\tLocate 10, 30, Request, 1",
              "\tLightPlane",
              "\tLocate 10, 30, Request, 1",
              "\tretstr = \" \"",
              "\tDo",
              "\t\tDarkPlane",
              "\t\tLocate 30, 50, \"                      \", 4",
              "\t\tLocate 30, 50, retstr, 4",
              "\t\tLightPlane",
              "\t\tLocate 30, 50, \"                      \", 4",
              "\t\tLocate 30, 50, retstr, 4",
              "\t\tKey = GetKey()",
              "\t\tIf Key <> 264 And Key <> 13 And Key <> 257 And Key <> 263 And Key < 256 Then",
              "\t\t\tretstr = retstr & Chr(Key)",
              "\t\tEndIf",
              "\t\tIf Key = 257 And Len(retstr) > 1 Then",
              "\t\t\tretstr = Left(retstr, Len(retstr) - 1)",
              "\t\tElseIf Key = 263 Then",
              "\t\tretstr = \" \"",
              "\t\tEndIf",
              "\tLoop While Len(retstr) < 2 Or (Key <> 264 And Key <> 13)",
              "\tReturn Right(retStr,Len(retstr)-1)"});
    // The count is passed apart from the settings, and with 5 the declared size, the last compared
    // index (4) and the shown rows (0 to 4) all agree.
    EXPECT_EQ(HiScoreModuleText(s, 5), expected);
}

// Turning grey off removes every DarkPlane and LightPlane switch and the banded row fill, and
// replaces ClearAll with Clear. The Integer type changes both the array declaration and
// AddNewScore's parameter.
TEST(HiScoreWizardText, WithoutGreyAndInteger) {
    HiScoreSettings s;
    s.gray = false;
    s.type = ScoreType::Integer;
    const std::string& addNewScore = kAddNewScoreWithoutGrey;
    const std::string expected =
        Crlf({"", "", "Public HIScoreName[5] as String", "Public HIScoreVal[5] as Integer", ""}) +
        addNewScore +
        Crlf({"Procedure DisplayHIScores:",
              "\tClear",
              "\tLocal i as Integer",
              "\tLocal j as Integer",
              "\tLocate 35, 2, \"HI-SCORE TABLE\", 4",
              "\tFont 0",
              "\tFor i=0 To 4",
              "\t\tIf HIScoreVal[i]>0 Then",
              "\t\t\tLocate 2,16+i*8,HIScoreName[i],1",
              "\t\t\tLocate 100,16+i*8,HIScoreVal[i],1",
              "\t\tEndIf",
              "\tNext",
              "\tWaitKey",
              "",
              "Function EnterString(Request as String) as String",
              "\tLocal Key as Integer",
              "\tLocal retStr as String",
              "\tLocal i as Integer",
              "",
              "\tClear",
              "\tFont 1",
              "\tLine 0,28,239,28,4",
              "\tLine 0,39,239,39,4",
              "\tLocate 10, 30, Request, 1",
              "\tretstr = \" \"",
              "\tDo",
              "\t\tLocate 30, 50, \"                      \", 4",
              "\t\tLocate 30, 50, retstr, 4",
              "\t\tKey = GetKey()",
              "\t\tIf Key <> 264 And Key <> 13 And Key <> 257 And Key <> 263 And Key < 256 Then",
              "\t\t\tretstr = retstr & Chr(Key)",
              "\t\tEndIf",
              "\t\tIf Key = 257 And Len(retstr) > 1 Then",
              "\t\t\tretstr = Left(retstr, Len(retstr) - 1)",
              "\t\tElseIf Key = 263 Then",
              "\t\tretstr = \" \"",
              "\t\tEndIf",
              "\tLoop While Len(retstr) < 2 Or (Key <> 264 And Key <> 13)",
              "\tReturn Right(retStr,Len(retstr)-1)"});
    EXPECT_EQ(HiScoreModuleText(s, 5), expected);
}

// Ten entries are declared but five shown; fewer than five are all shown, never more.
TEST(HiScoreWizardText, TableSizeFollowsTheItemCount) {
    // Custom array names replace HIScoreName and HIScoreVal everywhere, and the congratulation
    // text replaces "Congratulations!!". The checks below use Who, Pts and Yes!.
    HiScoreSettings s;
    s.names = "Who";
    s.scores = "Pts";
    s.congrats = "Yes!";
    // declared is a whole declaration line, compared is the threshold test or the shift loop,
    // which both use index n-1, and shown is the header of the display loop.
    const struct {
        int n;
        const char* declared;
        const char* compared;
        const char* shown;
    } cases[] = {
        {10, "Public Pts[10] as Long\r\n", "If Score =< Pts[9] Then", "\tFor i=0 To 4\r\n"},
        {3, "Public Pts[3] as Long\r\n", "If Score =< Pts[2] Then", "\tFor i=0 To 2\r\n"},
        {1, "Public Who[1] as String\r\n", "\tFor k = 0 To i + 2 Step -1", "\tFor i=0 To 0\r\n"},
    };
    // Only these fragments are searched for, not the whole text, so each case checks just how the
    // count reaches the declaration, the last index and the display loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        const std::string text = HiScoreModuleText(s, c.n);
        EXPECT_NE(text.find(c.declared), std::string::npos);
        EXPECT_NE(text.find(c.compared), std::string::npos);
        EXPECT_NE(text.find(c.shown), std::string::npos);
        // The congratulation line is present for every count, including a table of one entry.
        EXPECT_NE(text.find("Locate 1, 1, \"Yes!\", 4"), std::string::npos);
    }
}

// HiScoreItemCount accepts surrounding blanks and whole numbers up to 32767. Zero, negatives, an
// empty string, letters, trailing characters, decimals and values above 32767 all give 0. For
// example, " 12 " gives 12 and "40000" gives 0.
TEST(HiScoreWizard, ItemCountText) {
    const std::pair<const char*, int> cases[] = {
        {"5", 5}, {" 12 ", 12}, {"32767", 32767}, {"0", 0},   {"-3", 0},
        {"", 0},  {"abc", 0},   {"4x", 0},        {"2.5", 0}, {"40000", 0}};
    for (const auto& [text, n] : cases) EXPECT_EQ(HiScoreItemCount(text), n) << text;
}

// With Main at entry 1, the module goes into the next entry, 2, and its text equals the generated
// text for five items, so the default items text means 5. A second run finds the name taken, shows
// one message, reports Stopped rather than Refused and adds no entry.
TEST(HiScoreWizard, CreateAddsTheModuleOnce) {
    Project project;
    project.File(1).Name = "Main";
    project.File(1).Kind = FileKind::Module;
    ScriptedUserInterface ui;
    const HiScoreResult r = CreateHiScoreModule(project, ui, HiScoreSettings{});
    ASSERT_EQ(r.outcome, HiScoreOutcome::Created);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(r.moduleEntry, 2);
    EXPECT_EQ(project.File(2).Name, "HIScore");
    EXPECT_EQ(project.File(2).Kind, FileKind::Module);
    EXPECT_EQ(project.File(2).Text, HiScoreModuleText(HiScoreSettings{}, 5));

    const HiScoreResult again = CreateHiScoreModule(project, ui, HiScoreSettings{});
    EXPECT_EQ(again.outcome, HiScoreOutcome::Stopped);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "There is already a module named HIScore");
    EXPECT_EQ(project.UsedCount(), 2);
}

// Names that differ only in case count as the same. An item count of 0 or a non-number gets the
// range message. Each refusal shows exactly one error-icon message and leaves the project empty.
TEST(HiScoreWizard, RefusedSettingsKeepTheDialogOpen) {
    const struct {
        const char* names;
        const char* scores;
        const char* items;
        const char* message;
    } cases[] = {
        {"Scores", "scores", "5", "Variable names are the same!!"},
        {"A", "B", "0", "The number of high-score items must be a whole number from 1 to 32767"},
        {"A", "B", "many", "The number of high-score items must be a whole number from 1 to 32767"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Project project;
        ScriptedUserInterface ui;
        HiScoreSettings s;
        s.names = c.names;
        s.scores = c.scores;
        s.items = c.items;
        EXPECT_EQ(CreateHiScoreModule(project, ui, s).outcome, HiScoreOutcome::Refused);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, c.message);
        EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
        EXPECT_EQ(project.UsedCount(), 0);
    }
}

}  // namespace
}  // namespace qor::wizards
