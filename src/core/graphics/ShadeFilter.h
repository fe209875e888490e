// The shade filter: when a pixel has colour A, its chosen neighbours of colour B1, B2 or B3 take
// colour N. Presets give a drop shadow ("Ombre") and an outline ("Contour").
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/project/Records.h"

namespace qor::graphics {

// Neighbour directions in box order: 0 top-left, 1 top, 2 top-right, 3 right, 4 bottom-right,
// 5 bottom, 6 bottom-left, 7 left.
inline constexpr std::array<std::array<int, 2>, 8> NeighbourOffsets = {{
    {-1, -1},
    {0, -1},
    {1, -1},
    {1, 0},
    {1, 1},
    {0, 1},
    {-1, 1},
    {-1, 0},
}};

struct ShadeRule {
    int16_t when = ColorBlack;      // A: "When a pixel is"
    int16_t paint = ColorDarkGrey;  // N: "change its neighbors to"
    std::array<int16_t, 3> over = {ColorEmpty, ColorLightGrey, ColorDarkGrey};  // B1, B2, B3
    std::array<bool, 8> neighbours{};
    bool operator==(const ShadeRule&) const = default;
};

// The names of the preset list, in order; "User" is shown after any manual change.
inline constexpr std::array<std::string_view, 3> ShadePresetNames = {"Ombre", "Contour",
                                                                     "Impressionist"};
inline constexpr std::string_view ShadeUserPreset = "User";

// The rule after choosing a preset: "Impressionist" (and any unknown name) keeps rule as it is.
ShadeRule ApplyPreset(std::string_view preset, ShadeRule rule);
// The next colour of a colour box: 0, 1, 2, 3, 4, 0, ...
inline int16_t NextShadeColor(int16_t code) { return static_cast<int16_t>((code + 1) % 5); }

// The rule applied once over the whole 32 x 32 grid. Tests read the source and writes go to the
// result, so painted pixels never paint further in the same pass.
TileData ApplyShade(const TileData& source, const ShadeRule& rule);

}  // namespace qor::graphics
