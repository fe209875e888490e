// What the screen design window reads from a module: the display statements of the procedure
// around the caret, their arguments' constant values, and what each statement draws.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/graphics/ScreenPicture.h"
#include "core/project/Project.h"

namespace qor::wizards {

inline constexpr const char* NoConstantWarning = "WRN: Unable to find constant in expression";
inline constexpr const char* MultipleConstantsWarning =
    "WRN: Multiple choice of constant in expression";
// Stands for a part of a string that is not a literal: the calculator fonts' solid block.
inline constexpr char UnknownTextGlyph = '\x1B';

// SetInfo's list: the Locate, Line, Message, PutTile, DrawBitmap and Font statements (comments
// cut, leading blanks skipped) of the procedure or function around caretLine (0-based). Font is
// listed because it changes how the Locate lines after it draw.
std::vector<std::string> DisplayStatements(std::string_view moduleText, int caretLine);

// The one numeric constant of an argument (its decimal text), or a text starting with "WRN:".
std::string DonneConstantInExpr(std::string_view argument);
// The text of the string literals of an argument; every other part gives one UnknownTextGlyph.
std::string DonneStringInExpr(std::string_view argument);

// One of the six label pairs: argument name and value; warnings show in red.
struct DesignLabel {
    std::string name;
    std::string value;
    bool warning = false;
};

enum class DesignDraw { Nothing, Text, Message, Line, Tile, Bitmap, Font };

// DrawItem without a window: the labels to show and what to draw where. Positions are the
// calculator's pixels as the program passes them, from 0.
struct DesignItem {
    std::string statement;  // lbl_item
    std::vector<DesignLabel> labels;
    DesignDraw draw = DesignDraw::Nothing;
    int x = 1, y = 1, x2 = 1,
        y2 = 1;         // Text: column x, row y; Line: both ends; Tile: column x, row y
    std::string text;   // Text, Message: the string
    int attribute = 1;  // Text, Line: the AMS attribute (1 normal, 0 reverse, 2 XOR, ...)
    int font = -1;      // Font: the font chosen (0 small, 1 medium, 2 large); Message: 0
    int entry = 0;      // Tile, Bitmap: FileNumber of the entry drawn
};

// The Message line sits in the status line, on row 94 of a TI-89 screen or 122 of a TI-92 Plus.
DesignItem PlanDesignItem(const Project& project, std::string_view statement, bool ti89);

// The calculator's font when a program starts, and the one a Locate uses until a Font changes it.
inline constexpr int DefaultDesignFont = 1;

// The font after item, drawn in font: a Font item's number when the calculator has that font.
int FontAfter(const DesignItem& item, int font);

// Draws item on the picture's preview layer as the calculator draws it: calculator pixel (x, y)
// is the picture's (x + 1, y + 1), clipped to the picture's width and height. font is the current
// font: a Font item changes it, a Locate uses it.
void DrawDesignItem(graphics::ScreenPicture& picture, const Project& project,
                    const DesignItem& item, int& font);

}  // namespace qor::wizards
