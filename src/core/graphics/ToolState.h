// The toolbox's shared state: the drawing tool and colour every picture editor draws with, and the
// tile clipboard. One instance per studio; tests make their own.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/project/Records.h"

namespace qor::graphics {

// Tool numbers as the toolbox orders its buttons; 0 = no tool (a preview that cannot be drawn on).
enum class Tool : int {
    None = 0,
    Selection = 1,
    Move = 2,
    Line = 3,
    Pencil = 4,
    Fill = 5,
    Eraser = 6
};
inline constexpr int ToolCount = 6;

struct ToolInfo {
    Tool tool;
    std::string_view name;
    char key;  // the keyboard shortcut in the editors that use the toolbox
};
// In button order, 1 to 6.
inline constexpr std::array<ToolInfo, ToolCount> Tools = {{
    {Tool::Selection, "Selection", 'S'},
    {Tool::Move, "Move", 'M'},
    {Tool::Line, "Line", 'L'},
    {Tool::Pencil, "Pencil", 'P'},
    {Tool::Fill, "Fill", 'F'},
    {Tool::Eraser, "Eraser", 'E'},
}};

struct SwatchInfo {
    std::string_view name;  // the colour name label of the toolbox
    uint32_t rgb;           // the swatch's display colour, 0xRRGGBB
};
// Indexed by colour code 0 to 4; the shortcut of swatch n is the digit n.
inline constexpr std::array<SwatchInfo, 5> Swatches = {{
    {"Transparent", 0x8080FF},
    {"White", 0xFFFFFF},
    {"GrayLight", 0xE0E0E0},  // the canvases' light grey (Screen, TileControl)
    {"GrayDark", 0x808080},
    {"Black", 0x000000},
}};

inline bool IsColorCode(int code) { return code >= ColorEmpty && code <= ColorBlack; }

struct ToolState {
    Tool CurrentTool = Tool::None;
    int16_t CurrentColor = ColorEmpty;
    // The tile copied in a tile editor; size 0 while nothing was copied.
    TileData TileClipboard = EmptyTile();

    bool HasClipboardTile() const { return TileClipboard.size != 0; }
    // The state the toolbox sets when it opens: black pencil.
    void Open() {
        CurrentTool = Tool::Pencil;
        CurrentColor = ColorBlack;
    }
    static TileData EmptyTile() {
        TileData t;
        t.size = 0;
        return t;
    }
};

}  // namespace qor::graphics
