// The map data variable: the project's first map as two grey planes and a "MAPS" type trailer.
#include <string>

#include "core/assembler/Assembler.h"
#include "core/project/Project.h"

namespace qor {
namespace {

// Skips blanks, takes an optional minus, then digits up to the first non-digit; no digits gives 0.
// Accumulation stops once v reaches 100000, so "1234567" reads as 123456.
int LineValue(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    bool negative = i < t.size() && t[i] == '-';
    if (negative) ++i;
    int v = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9' && v < 100000; ++i) v = v * 10 + (t[i] - '0');
    return negative ? -v : v;
}

}  // namespace

void ReadMapSize(std::string_view description, int& width, int& height) {
    width = height = 0;
    enum { None, MapInfo, Sprite } block = None;
    int number = 0;
    // Slot 0 is unused, because line numbers start at 1.
    std::string_view lines[9];
    std::size_t start = 0;
    while (start < description.size()) {
        std::size_t end = description.find('\r', start);
        if (end == std::string_view::npos) end = description.size();
        const auto line = description.substr(start, end - start);
        start = end + 2;
        if (line == "MapInfo" || line == "Sprite") {
            block = line == "MapInfo" ? MapInfo : Sprite;
            number = 0;
            continue;
        }
        if (block != MapInfo) continue;
        ++number;
        if (number <= 8) lines[number] = line;
        if (number == 9) {
            width = LineValue(lines[2]);
            height = LineValue(lines[4]);
            block = None;
        }
    }
}

MapVariable ConvertMap(const Project& project, BuildOutput* out) {
    MapVariable m;
    // Only the first map in file order is converted.
    for (int n = 1; n <= MaxFiles && !m.found; ++n) {
        const ProjectFile& f = project.File(n);
        if (!f.IsFree() && f.Kind == FileKind::Map) {
            m.found = true;
            m.fileNumber = n;
        }
    }
    if (!m.found) return m;
    const ProjectFile& f = project.File(m.fileNumber);
    m.name = f.Name;
    ReadMapSize(f.Text, m.width, m.height);
    const int w = m.width, h = m.height;
    if (w < 0 || w > 4 || h < 0 || h > 2) {
        m.error = "Map size out of range in " + f.Name + ": " + std::to_string(w) + " x " +
                  std::to_string(h);
        return m;
    }
    // Blocks lie in rows of four starting at Link, so this tests the last one. For example, w=4,
    // h=2 and Link=1 give 1+4+3=8, which must not exceed MaxBitmaps.
    if (w > 0 && h > 0 && (f.Link < 1 || f.Link + 4 * (h - 1) + (w - 1) > MaxBitmaps)) {
        m.error = "Map " + f.Name + " has no bitmap blocks";
        return m;
    }
    // Matches the loop's count of 16-pixel words only when ScreenHeight times ScreenWidth/16
    // equals 128 times 15. With w or h at 0 the loops never run, so the zero divisor is never
    // used.
    const int64_t steps = int64_t{2} * 15 * w * 128 * h;
    int64_t counter = 0;
    std::string lastStatus;
    std::string& s = m.contents;
    // Each block and plane takes 15 words of 2 bytes on 128 lines, which is 3840 bytes; 7 more
    // bytes hold the trailer.
    s.reserve(static_cast<std::size_t>(2 * 3840 * w * h + 7));
    for (int plane = 0; plane < 2; ++plane) {
        // A pixel is set in plane 0 when light grey or black, and in plane 1 when dark grey or
        // black, so black sets both.
        const int16_t solo = plane == 0 ? ColorLightGrey : ColorDarkGrey;
        for (int i = 1; i <= h; ++i) {
            // The order is map row, then screen line, then map column, so each stored line runs
            // across the whole map width.
            for (int y = 0; y < ScreenHeight; ++y) {
                for (int c = 1; c <= w; ++c) {
                    const TiBitmapData& b = project.Bitmap(f.Link + 4 * (i - 1) + (c - 1));
                    for (int x = 0; x < ScreenWidth; x += 16) {
                        ++counter;
                        if (out != nullptr) {
                            std::string status =
                                "Converted: " + std::to_string(counter * 100 / steps) + "%";
                            // The status is sent only when the percentage text changes.
                            if (status != lastStatus) out->Status(2, status);
                            lastStatus = std::move(status);
                        }
                        uint32_t bits = 0;
                        for (int k = 0; k < 16; ++k) {
                            const int16_t code = b.At(x + k, y);
                            // The leftmost pixel ends in bit 15.
                            bits = bits << 1 | (code == solo || code == ColorBlack);
                        }
                        s.push_back(static_cast<char>(bits >> 8));
                        s.push_back(static_cast<char>(bits & 0xFF));
                    }
                }
            }
        }
    }
    // The length is given explicitly so the embedded NUL bytes are kept.
    s += std::string("\0MAPS\0\xF8", 7);
    return m;
}

}  // namespace qor
