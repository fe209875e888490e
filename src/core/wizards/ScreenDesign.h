// What the screen design window reads from a module: the display statements of the procedure
// around the caret, their arguments' constant values, and what each statement draws.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/project/Project.h"

namespace qor::wizards {

inline constexpr const char* NoConstantWarning = "WRN: Unable to find constant in expression";
inline constexpr const char* MultipleConstantsWarning =
    "WRN: Multiple choice of constant in expression";
inline constexpr char UnknownTextGlyph =
    '\xA0';  // stands for a part of a string that is not a literal

// SetInfo's list: the Locate, Line, Message, PutTile and DrawBitmap statements (comments cut,
// leading blanks skipped) of the procedure or function around caretLine (0-based).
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

enum class DesignDraw { Nothing, Text, Line, Tile, Bitmap };

// DrawItem without a window: the labels to show and what to draw where.
struct DesignItem {
    std::string statement;  // lbl_item
    std::vector<DesignLabel> labels;
    DesignDraw draw = DesignDraw::Nothing;
    int x = 1, y = 1, x2 = 1,
        y2 = 1;        // Text: column x, row y; Line: both ends; Tile: column x, row y
    std::string text;  // Text: the string
    int font = 1;      // Text: 0 small, 1 medium
    int entry = 0;     // Tile, Bitmap: FileNumber of the entry drawn
};

// ti89 chooses the row of the Message line (95 on a TI-89 screen, 124 on a TI-92 Plus one).
DesignItem PlanDesignItem(const Project& project, std::string_view statement, bool ti89);

}  // namespace qor::wizards
