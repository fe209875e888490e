// The shade filter's presets and its one-pass neighbourhood rule.
#include "core/graphics/ShadeFilter.h"

#include <algorithm>

namespace qor::graphics {

// Any name other than "Ombre" or "Contour" returns the rule unchanged. Contour enables all eight
// neighbour directions, while Ombre enables only directions 4 and 5.
ShadeRule ApplyPreset(std::string_view preset, ShadeRule rule) {
    const bool ombre = preset == "Ombre";
    if (!ombre && preset != "Contour") return rule;
    rule.when = ColorBlack;
    rule.paint = ColorDarkGrey;
    rule.over = {ColorEmpty, ColorLightGrey, ColorDarkGrey};
    for (int d = 0; d < 8; ++d)
        rule.neighbours[static_cast<size_t>(d)] = !ombre || d == 4 || d == 5;
    return rule;
}

// Conditions are read from source and paint goes to result, so one pass never spreads: a pixel
// painted here cannot trigger further painting. Neighbours outside the tile are skipped.
TileData ApplyShade(const TileData& source, const ShadeRule& rule) {
    TileData result = source;
    const auto covered = [&rule](int16_t c) {
        return std::find(rule.over.begin(), rule.over.end(), c) != rule.over.end();
    };
    for (int y = 0; y < TileGrid; ++y) {
        for (int x = 0; x < TileGrid; ++x) {
            if (source.At(x, y) != rule.when) continue;
            for (size_t d = 0; d < NeighbourOffsets.size(); ++d) {
                if (!rule.neighbours[d]) continue;
                const int nx = x + NeighbourOffsets[d][0], ny = y + NeighbourOffsets[d][1];
                if (nx < 0 || ny < 0 || nx >= TileGrid || ny >= TileGrid) continue;
                if (covered(source.At(nx, ny))) result.At(nx, ny) = rule.paint;
            }
        }
    }
    return result;
}

}  // namespace qor::graphics
