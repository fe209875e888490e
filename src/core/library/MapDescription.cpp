// Reading of map descriptions: blocks "MapInfo" and "Sprite" whose lines are taken by position.
#include "core/library/MapDescription.h"

#include <cmath>
#include <cstdlib>

namespace qor::library {
namespace {

// Only spaces and tabs count as blanks here and in TrimStart, so a stray CR or other whitespace
// stays in the result.
std::string_view TrimEnd(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::string_view TrimStart(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

// Splits on CR LF only, so a lone LF stays inside a line. A final CR LF adds no empty line:
// "a\r\nb\r\n" gives "a" and "b", because pos jumps past the end.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

// Finds the first used sprite entry whose name matches exactly, case included. Returns 0 when
// there is none.
int FindSprite(const Project& project, std::string_view name) {
    for (int n = 1; n <= MaxFiles; ++n) {
        const ProjectFile& f = project.File(n);
        if (!f.IsFree() && f.Kind == FileKind::Sprite && f.Name == name) return n;
    }
    return 0;
}

// b holds the block's six lines in order: name, sprite name, x, y, action name and visibility.
SpritePlacement ReadPlacement(const Project& project, const std::vector<std::string_view>& b) {
    SpritePlacement p;
    p.name = std::string(TrimEnd(TrimStart(b[0])));
    p.spriteName = std::string(TrimEnd(b[1]));
    p.spriteEntry = FindSprite(project, p.spriteName);
    p.x = LineValue(b[2]);
    p.y = LineValue(b[3]);
    p.actionName = std::string(TrimEnd(b[4]));
    p.visible = TrimEnd(TrimStart(b[5])) == "True";
    if (p.spriteEntry != 0) {
        const SpriteData& s = project.File(p.spriteEntry).Sprite;
        // The default of actionCount + 1 stays when no action name matches. The first matching
        // name wins, and the search also stops at MaxSpriteActions.
        p.action = s.actionCount + 1;
        for (int a = 1; a <= s.actionCount && a <= MaxSpriteActions; ++a) {
            if (s.actionNames[static_cast<std::size_t>(a - 1)].Trimmed() == p.actionName) {
                p.action = a;
                break;
            }
        }
    }
    return p;
}

}  // namespace

// strtod reads the longest numeric prefix, so unreadable text gives 0. Values out of range clamp:
// 40000 gives 32767, -inf gives -32768 and NaN gives 0.
int LineValue(std::string_view line) {
    const std::string text(TrimStart(line));
    const double v = std::strtod(text.c_str(), nullptr);
    if (!std::isfinite(v) || v > 32767 || v < -32768) return v < 0 ? -32768 : (v > 0 ? 32767 : 0);
    return static_cast<int>(std::nearbyint(v));
}

// Only ASCII A to Z is lowered, so "MyBigWorld1" gives "mybigwor".
std::string MapVariableName(std::string_view mapName) {
    std::string name(mapName.substr(0, 8));
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return name;
}

MapDescription ReadMapDescription(const Project& project, std::string_view text) {
    MapDescription map;
    const std::vector<std::string_view> lines = Lines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Header lines must match exactly, with no surrounding blanks.
        const bool info = lines[i] == "MapInfo";
        if (!info && lines[i] != "Sprite") continue;
        // The block counts only when the line after its last one is there.
        const std::size_t length = info ? 8 : 6;
        // A short block ends the whole scan, so any later blocks are not read.
        if (i + length + 1 >= lines.size()) break;
        const std::vector<std::string_view> b(lines.begin() + static_cast<long>(i) + 1,
                                              lines.begin() + static_cast<long>(i + length) + 1);
        if (info) {
            map.hasInfo = true;
            // Only the odd positions 1, 3, 5 and 7 are read. A later MapInfo block overwrites an
            // earlier one.
            map.width = LineValue(b[1]);
            map.height = LineValue(b[3]);
            map.initTop = LineValue(b[5]);
            map.initLeft = LineValue(b[7]);
        } else if (static_cast<int>(map.placements.size()) < MaxPlacements) {
            map.placements.push_back(ReadPlacement(project, b));
        } else {
            map.tooManyPlacements = true;
        }
        // Skips the block's lines so none of them is taken as a header; the loop's ++i then moves
        // past the block.
        i += length;
    }
    return map;
}

}  // namespace qor::library
