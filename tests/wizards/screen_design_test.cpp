// The screen design window's reading: statements around the caret, constants, strings, items.
#include <gtest/gtest.h>

#include "core/wizards/ScreenDesign.h"

namespace qor::wizards {
namespace {

// A constant is a lone whole-number term added or subtracted at the top level. A leading minus is
// kept and a leading plus dropped. Factors of a product, numbers inside parentheses, decimals and
// numbers with a leading zero are not counted, so "(x+1)*2+7" gives 7. Two constants give the
// multiple-choice warning, and none gives the not-found warning.
TEST(ScreenDesign, ConstantInExpression) {
    const std::pair<const char*, const char*> cases[] = {
        {"x+5", "5"},
        {" x + 5 ", "5"},
        {"x", "WRN: Unable to find constant in expression"},
        {"2*3", "WRN: Unable to find constant in expression"},
        {"3+4", "WRN: Multiple choice of constant in expression"},
        {"-5", "-5"},
        {"+5", "5"},
        {"-x+5", "5"},
        {"x-5", "5"},
        {"05", "WRN: Unable to find constant in expression"},
        {"5.0", "WRN: Unable to find constant in expression"},
        {"(5)", "WRN: Unable to find constant in expression"},
        {"(x+1)*2+7", "7"},
        {"10", "10"},
        {"0", "0"},
        {"", "WRN: Unable to find constant in expression"},
    };
    for (const auto& [argument, result] : cases)
        EXPECT_EQ(DonneConstantInExpr(argument), result) << argument;
}

// Quoted parts are joined with their blanks and any & inside them kept. Each operand that is not a
// quoted literal becomes one ESC character, \x1B.
TEST(ScreenDesign, StringInExpression) {
    const std::pair<const char*, std::string> cases[] = {
        {"\"A\" & v", "A\x1B"},      {"\"Hello\"", "Hello"},    {"\" two words \"", " two words "},
        {"Str(x) & \"!\"", "\x1B!"}, {"\"a&b\"&\"c\"", "a&bc"}, {"name", "\x1B"},
    };
    for (const auto& [argument, result] : cases)
        EXPECT_EQ(DonneStringInExpr(argument), result) << argument;
}

const std::string kModule =
    "Procedure First\r\n"                          // 0
    "\tLocate 1, 2, \"One\", 4\r\n"                // 1
    "Return\r\n"                                   // 2
    "\r\n"                                         // 3
    "Procedure Second(a as Integer)\r\n"           // 4
    "  Locate 10, 20, \"Hello\", 1 ' says it\r\n"  // 5
    "\tx = 3\r\n"                                  // 6
    "\tline 0,0,5,5,1\r\n"                         // 7: not exactly "Line"
    "\tLine 0, 0, 159, 99, 1\r\n"                  // 8
    "\tPutTile a, 8, Ball  \r\n"                   // 9
    "\t'Message \"hidden\"\r\n"                    // 10
    "\tReturn\r\n"                                 // 11
    "Function Third() as Integer\r\n"              // 12
    "\tDrawBitmap Title\r\n"                       // 13
    "\tReturn 1";                                  // 14

TEST(ScreenDesign, StatementsOfTheRoutineAroundTheCaret) {
    const std::vector<std::string> second = {"Locate 10, 20, \"Hello\", 1 ",
                                             "Line 0, 0, 159, 99, 1", "PutTile a, 8, Ball  "};
    for (int caret : {4, 6, 11}) EXPECT_EQ(DisplayStatements(kModule, caret), second) << caret;
    EXPECT_EQ(DisplayStatements(kModule, 2), std::vector<std::string>{"Locate 1, 2, \"One\", 4"});
    EXPECT_EQ(DisplayStatements(kModule, 14), std::vector<std::string>{"DrawBitmap Title"});
    EXPECT_EQ(DisplayStatements("Locate 1,1,\"x\",1\nMessage \"m\"", 0),
              (std::vector<std::string>{"Locate 1,1,\"x\",1", "Message \"m\""}));
}

// A Locate item carries four labels, the third being "Str:" plus its text. An argument with no
// usable constant gets a warning label and falls back to 1, as x does here. Message's y depends on
// the boolean: 94 when true, 122 when false, with font 0. PutTile finds its tile even with
// trailing blanks, and an unknown tile draws nothing and gets a warning label. DrawBitmap only
// matches TiBitmap entries, so Ball, which is a tile, is not found.
TEST(ScreenDesign, ItemsDrawWhatTheirArgumentsSay) {
    Project project;
    project.File(1).Name = "Ball";
    project.File(1).Kind = FileKind::Tile;
    project.File(2).Name = "Title";
    project.File(2).Kind = FileKind::TiBitmap;

    const DesignItem locate = PlanDesignItem(project, "Locate 10, 20, \"Hello\", 1", true);
    EXPECT_EQ(locate.draw, DesignDraw::Text);
    EXPECT_EQ(locate.x, 10);
    EXPECT_EQ(locate.y, 20);
    EXPECT_EQ(locate.text, "Hello");
    EXPECT_EQ(locate.attribute, 1);
    ASSERT_EQ(locate.labels.size(), 4u);
    EXPECT_EQ(locate.labels[2].name + locate.labels[2].value, "Str:Hello");

    const DesignItem guessed = PlanDesignItem(project, "Locate x, y+3, \"A\" & v, 4", true);
    EXPECT_EQ(guessed.x, 1);
    EXPECT_EQ(guessed.y, 3);
    EXPECT_EQ(guessed.text, "A\x1B");
    EXPECT_EQ(guessed.attribute, 4);
    EXPECT_TRUE(guessed.labels[0].warning);
    EXPECT_EQ(guessed.labels[0].value, " Unable to find constant in expression");
    EXPECT_FALSE(guessed.labels[1].warning);

    EXPECT_EQ(PlanDesignItem(project, "Message \"Hi\"", true).y, 94);
    const DesignItem message92 = PlanDesignItem(project, "Message \"Hi\"", false);
    EXPECT_EQ(message92.y, 122);
    EXPECT_EQ(message92.font, 0);

    const DesignItem line = PlanDesignItem(project, "Line 0, 3+4, 159, 99, 1", true);
    EXPECT_EQ(line.draw, DesignDraw::Line);
    EXPECT_EQ(line.y, 1) << "two constants: the warning and the value 1";
    EXPECT_EQ(line.labels[1].value, " Multiple choice of constant in expression");
    EXPECT_EQ(line.x2, 159);
    EXPECT_EQ(line.labels.size(), 5u);

    const DesignItem tile = PlanDesignItem(project, "PutTile 16, 8, Ball  ", true);
    EXPECT_EQ(tile.draw, DesignDraw::Tile);
    EXPECT_EQ(tile.entry, 1);
    const DesignItem noTile = PlanDesignItem(project, "PutTile 16, 8, Rock", true);
    EXPECT_EQ(noTile.draw, DesignDraw::Nothing);
    EXPECT_EQ(noTile.labels[2].value, "Unable to find tile:Rock");
    EXPECT_TRUE(noTile.labels[2].warning);

    EXPECT_EQ(PlanDesignItem(project, "DrawBitmap Title", true).entry, 2);
    const DesignItem noBitmap = PlanDesignItem(project, "DrawBitmap Ball", true);
    EXPECT_EQ(noBitmap.draw, DesignDraw::Nothing) << "a tile is not a bitmap";
    EXPECT_EQ(noBitmap.labels[0].name + noBitmap.labels[0].value,
              "TiBitmap:Unable to find bitmap:Ball");
}

}  // namespace
}  // namespace qor::wizards
