// Byte-level readers and writers of the member formats and the project file text.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/Text.h"
#include "core/project/ProjectIO.h"

namespace qor {

namespace {

// The line end put after every line of module and map description text, whatever ending the input
// used.
constexpr std::string_view kCrLf = "\r\n";

// Reads a little-endian signed 16-bit value at offset with no bounds check, so callers first make
// sure offset + 2 bytes exist; bytes 34 12 give 4660 and FF FF give -1.
int16_t GetI16(std::string_view bytes, std::size_t offset) {
    const auto lo = static_cast<uint8_t>(bytes[offset]);
    const auto hi = static_cast<uint8_t>(bytes[offset + 1]);
    return static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
}

// Appends value as two little-endian bytes, low byte first: 300 (0x012C) becomes 2C 01 and -1
// becomes FF FF.
void PutI16(std::string& out, int value) {
    const auto v = static_cast<uint16_t>(static_cast<int16_t>(value));
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

// Copies exactly N raw bytes from offset into the fixed text, with no search for a terminator; the
// caller's size check must cover offset + N.
template <std::size_t N>
void GetText(std::string_view bytes, std::size_t offset, FixedText<N>& text) {
    for (std::size_t i = 0; i < N; ++i) text.bytes[i] = bytes[offset + i];
}

// Appends all N bytes of the fixed text, padding included, so every record written keeps the width
// its reader expects.
template <std::size_t N>
void PutText(std::string& out, const FixedText<N>& text) {
    out.append(text.bytes.data(), N);
}

// A pixel is valid only if its code lies in the enumeration's range from ColorEmpty to ColorBlack
// inclusive; the readers refuse the whole file at the first code outside it.
bool IsColorCode(int16_t code) { return code >= ColorEmpty && code <= ColorBlack; }

// Builds the message for a file shorter than its format needs, giving both the size found and the
// size required.
Error TooShort(std::string_view what, std::size_t have, std::size_t need) {
    return Error{"the " + std::string(what) + " file is too short: " + std::to_string(have) +
                 " bytes, " + std::to_string(need) + " needed"};
}

// Splits text into lines at LF, CR LF or a lone CR; a last line without an end still counts.
std::vector<std::string_view> SplitAtLineEnds(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        lines.push_back(text.substr(start, i - start));
        // A CR directly followed by LF is one line end, so "a\r\nb" gives "a" and "b" rather than
        // an extra empty line between them.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // Text ending in a line end adds no empty last line, and empty text gives no lines at all.
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

// The leading number of text: spaces skipped, optional sign, digits, optional fraction.
// Anything after the number is ignored; no number gives 0.
double LeadingNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::string digits;
    // At most one sign is taken; a second sign ends the number.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) digits.push_back(text[i++]);
    bool any = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        digits.push_back(text[i++]);
        any = true;
    }
    // The fraction is optional and may stand alone, so "-.5" gives -0.5 and " 1.5abc" gives 1.5.
    if (i < text.size() && text[i] == '.') {
        digits.push_back(text[i++]);
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            digits.push_back(text[i++]);
            any = true;
        }
    }
    // Without a single digit, as in "-" or ".", the result is 0 rather than whatever strtod would
    // make of a bare sign or point.
    if (!any) return 0;
    // strtod sees only the characters collected above, so trailing text cannot change the result.
    return std::strtod(digits.c_str(), nullptr);
}

// The nearest 16-bit integer, halves to even: project files written elsewhere expect this rounding.
int16_t ToInt16(double value) {
    // The negated comparisons also send NaN to INT16_MIN; values from -32768.5 down give INT16_MIN
    // and values from 32767.5 up give INT16_MAX.
    if (!(value > -32768.5)) return INT16_MIN;
    if (!(value < 32767.5)) return INT16_MAX;
    // nearbyint follows the current rounding mode, which by default rounds halves to even: 2.5
    // gives 2 and 3.5 gives 4.
    return static_cast<int16_t>(std::nearbyint(value));
}

}  // namespace

// ---- Tile ----

Result<TileData> ReadTile(std::string_view bytes) {
    // The 2-byte name length must be present before the full size can be worked out, so the
    // message here reports the minimum size.
    if (bytes.size() < 2) return TooShort("tile", bytes.size(), TileFileMinSize);
    // The name is stored as a length prefix followed by that many bytes, which are skipped: the
    // tile's name is not taken from the file.
    const int16_t nameLength = GetI16(bytes, 0);
    if (nameLength < 0) return Error{"the tile file is damaged: negative name length"};
    // base is the offset of the size field; with a name length of 0 it is 2, and the pixels start
    // at 4.
    const std::size_t base = 2 + static_cast<std::size_t>(nameLength);
    // need counts the size field and TileGrid x TileGrid pixels of 2 bytes each after the name.
    const std::size_t need = base + 2 + 2 * TileGrid * TileGrid;
    if (bytes.size() < need) return TooShort("tile", bytes.size(), need);
    TileData tile;
    tile.size = GetI16(bytes, base);
    if (tile.size != 8 && tile.size != 16 && tile.size != 32)
        return Error{"the tile file is damaged: size " + std::to_string(tile.size) +
                     " is not 8, 16 or 32"};
    for (std::size_t i = 0; i < tile.pixels.size(); ++i) {
        tile.pixels[i] = GetI16(bytes, base + 2 + 2 * i);
        if (!IsColorCode(tile.pixels[i]))
            return Error{"the tile file is damaged: colour code " + std::to_string(tile.pixels[i])};
    }
    // Bytes after the pixels, such as the trailing word WriteTile adds, are ignored.
    return tile;
}

std::string WriteTile(const TileData& tile) {
    std::string out;
    out.reserve(TileFileSize);
    // The name length is always written as 0, so no name bytes follow and the pixels start at
    // offset 4.
    PutI16(out, 0);
    PutI16(out, tile.size);
    for (int16_t p : tile.pixels) PutI16(out, p);
    // A trailing zero word after the pixels, which ReadTile never reads.
    PutI16(out, 0);
    return out;
}

// ---- Sprite ----

Result<SpriteData> ReadSprite(std::string_view bytes) {
    // Fixed layout: a 30-byte name at 0, 20-byte action names from 30, the action count at 2030
    // and 26-byte frames from 2032.
    if (bytes.size() < SpriteFileSize) return TooShort("sprite", bytes.size(), SpriteFileSize);
    SpriteData sprite;
    GetText(bytes, 0, sprite.name);
    for (int a = 0; a < MaxSpriteActions; ++a)
        GetText(bytes, 30 + 20 * static_cast<std::size_t>(a),
                sprite.actionNames[static_cast<std::size_t>(a)]);
    sprite.actionCount = GetI16(bytes, 2030);
    // The count may range from 0 to MaxSpriteActions; anything else refuses the file.
    if (sprite.actionCount < 0 || sprite.actionCount > MaxSpriteActions)
        return Error{"the sprite file is damaged: " + std::to_string(sprite.actionCount) +
                     " actions"};
    for (std::size_t f = 0; f < MaxSpriteFrames; ++f) {
        // Each frame holds its action (2 bytes), tile name (20), duration (2) and tile number (2);
        // frame 0 starts at 2032 and frame 1 at 2058.
        const std::size_t at = 2032 + 26 * f;
        SpriteFrame& frame = sprite.frames[f];
        frame.action = GetI16(bytes, at);
        GetText(bytes, at + 2, frame.tileName);
        frame.duration = GetI16(bytes, at + 22);
        frame.tileNumber = GetI16(bytes, at + 24);
        // An action of 0 and a tile number of 0 pass, as do values up to MaxSpriteActions and
        // MaxFiles; duration is not checked, and the message numbers frames from 1.
        if (frame.action < 0 || frame.action > MaxSpriteActions || frame.tileNumber < 0 ||
            frame.tileNumber > MaxFiles)
            return Error{"the sprite file is damaged: frame " + std::to_string(f + 1)};
    }
    return sprite;
}

std::string WriteSprite(const SpriteData& sprite) {
    std::string out;
    out.reserve(SpriteFileSize);
    // The name field is written as a default FixedText<30> rather than sprite.name, so the
    // sprite's own name does not reach the file.
    PutText(out, FixedText<30>());
    // Fields follow in the same order and widths that ReadSprite reads, which keeps its fixed
    // offsets valid.
    for (const auto& name : sprite.actionNames) PutText(out, name);
    PutI16(out, sprite.actionCount);
    for (const auto& frame : sprite.frames) {
        PutI16(out, frame.action);
        PutText(out, frame.tileName);
        PutI16(out, frame.duration);
        PutI16(out, frame.tileNumber);
    }
    return out;
}

// ---- TI bitmap ----

Result<TiBitmapData> ReadTiBitmap(std::string_view bytes) {
    // Width and height at 0 and 2, then 2-byte pixels from offset 4.
    if (bytes.size() < TiBitmapFileSize)
        return TooShort("TI bitmap", bytes.size(), TiBitmapFileSize);
    TiBitmapData bitmap;
    bitmap.width = GetI16(bytes, 0);
    bitmap.height = GetI16(bytes, 2);
    // Width and height must each lie from 1 up to the screen's size; zero or negative values
    // refuse the file.
    if (bitmap.width < 1 || bitmap.width > ScreenWidth || bitmap.height < 1 ||
        bitmap.height > ScreenHeight)
        return Error{"the TI bitmap is damaged: size " + std::to_string(bitmap.width) + " x " +
                     std::to_string(bitmap.height)};
    // The number of pixels read is the size of the pixel array, not width x height, so the file
    // stores the whole array whatever the picture's size.
    for (std::size_t i = 0; i < bitmap.pixels.size(); ++i) {
        bitmap.pixels[i] = GetI16(bytes, 4 + 2 * i);
        if (!IsColorCode(bitmap.pixels[i]))
            return Error{"the TI bitmap is damaged: colour code " +
                         std::to_string(bitmap.pixels[i])};
    }
    return bitmap;
}

std::string WriteTiBitmap(const TiBitmapData& bitmap) {
    std::string out;
    out.reserve(TiBitmapFileSize);
    // Written in the order ReadTiBitmap reads: width, height, then every pixel of the array.
    PutI16(out, bitmap.width);
    PutI16(out, bitmap.height);
    for (int16_t p : bitmap.pixels) PutI16(out, p);
    return out;
}

// ---- Automation ----

Result<AutomationRecord> ReadAutomation(std::string_view bytes) {
    // Three fixed texts: a 30-byte name at 0, a 20-byte kind at 30 and the map name from 50.
    if (bytes.size() < AutomationFileSize)
        return TooShort("automation", bytes.size(), AutomationFileSize);
    AutomationRecord record;
    GetText(bytes, 0, record.name);
    GetText(bytes, 30, record.kind);
    GetText(bytes, 50, record.mapName);
    return record;
}

std::string WriteAutomation(const AutomationRecord& record) {
    std::string out;
    // Writes the three texts back to back, giving the offsets ReadAutomation uses.
    PutText(out, record.name);
    PutText(out, record.kind);
    PutText(out, record.mapName);
    return out;
}

// ---- Module ----

std::string ReadModule(std::string_view bytes) {
    // Every line end, whether LF, CR LF or a lone CR, becomes CR LF and the last line gets one
    // too: "a\nb" becomes "a\r\nb\r\n"; the extra 2 reserved cover the end added to the last line.
    std::string text;
    text.reserve(bytes.size() + 2);
    for (std::string_view line : SplitAtLineEnds(bytes)) {
        text.append(line);
        text.append(kCrLf);
    }
    return text;
}

std::string WriteModule(std::string_view text) {
    std::string out(text);
    // Text loaded from a file already ends with its line end; adding another would grow the
    // module by one empty line at every load and save. An empty module stays an empty file.
    if (!out.empty() && out.back() != '\n' && out.back() != '\r') out.append(kCrLf);
    return out;
}

// ---- Map ----

Result<MapFileData> ReadMap(std::string_view bytes) {
    // The description ends at a line "Bitmaps". A sprite file may itself be named "Bitmaps", so
    // the line after which exactly 8 blocks remain is preferred; otherwise the first one counts.
    constexpr std::size_t blocksSize = MapBlocks * TiBitmapFileSize;
    std::size_t end = std::string_view::npos;  // just past the chosen "Bitmaps" line
    std::size_t firstEnd = std::string_view::npos;
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t lf = bytes.find('\n', pos);
        if (lf == std::string_view::npos) break;  // a last line without LF cannot be "Bitmaps"
        std::string_view line = bytes.substr(pos, lf - pos);
        // A CR LF ending leaves a CR on the line, which is dropped before comparing.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        pos = lf + 1;
        if (line != "Bitmaps") continue;
        // The first "Bitmaps" line is kept as a fallback in case no later one leaves an exact fit.
        if (firstEnd == std::string_view::npos) firstEnd = pos;
        // Exactly MapBlocks blocks follow this line, so it is the real end of the description even
        // if an earlier line also reads "Bitmaps".
        if (bytes.size() - pos == blocksSize) {
            end = pos;
            break;
        }
        // Fewer bytes than the blocks need remain, and any later line would leave fewer still, so
        // searching on cannot find an exact fit.
        if (bytes.size() - pos < blocksSize) break;
    }
    if (firstEnd == std::string_view::npos) return Error{"the map file has no \"Bitmaps\" line"};
    // With the first line as fallback, bytes beyond the blocks are ignored, while too few bytes
    // are an error.
    if (end == std::string_view::npos) end = firstEnd;
    if (bytes.size() - end < blocksSize) return TooShort("map", bytes.size(), end + blocksSize);

    MapFileData map;
    // The description keeps its "Bitmaps" line, and each line that SplitLines yields is re-ended
    // with CR LF.
    for (std::string_view line : SplitLines(bytes.substr(0, end))) {
        map.text.append(line);
        map.text.append(kCrLf);
    }
    map.blocks.reserve(MapBlocks);
    // Block k starts at end + k x TiBitmapFileSize and must pass ReadTiBitmap; the first damaged
    // block fails the map, numbered from 1.
    for (int k = 0; k < MapBlocks; ++k) {
        auto block = ReadTiBitmap(
            bytes.substr(end + static_cast<std::size_t>(k) * TiBitmapFileSize, TiBitmapFileSize));
        if (!block)
            return Error{"block " + std::to_string(k + 1) + " of the map: " + block.Message()};
        map.blocks.push_back(std::move(*block));
    }
    return map;
}

std::string WriteMap(std::string_view text, const TiBitmapData* blocks) {
    // blocks must point to MapBlocks bitmaps, which are written after the text.
    std::string out(text);
    // Without a last "Bitmaps" line the file could not be read back and its pictures would be lost.
    const bool endsWithLine = out.size() >= 9 &&
                              out.compare(out.size() - 9, 9, "Bitmaps\r\n") == 0 &&
                              (out.size() == 9 || out[out.size() - 10] == '\n');
    if (!endsWithLine) {
        // A last line without LF is closed first, so "x" becomes "x\r\nBitmaps\r\n".
        if (!out.empty() && out.back() != '\n') out.append(kCrLf);
        out.append("Bitmaps\r\n");
    }
    out.reserve(out.size() + MapBlocks * TiBitmapFileSize);
    for (int k = 0; k < MapBlocks; ++k) out += WriteTiBitmap(blocks[k]);
    return out;
}

// ---- Project file ----

Result<ProjectFileContent> ParseProjectFile(std::string_view text) {
    const auto lines = SplitAtLineEnds(text);
    // The first line must be exactly the signature; empty text and any other first line give
    // NotAProjectMessage.
    if (lines.empty() || lines[0] != "QOR project file") return Error{NotAProjectMessage};
    ProjectFileContent content;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        // Blank lines separate member entries and are otherwise skipped.
        if (line.empty()) continue;
        // Each prefix is cut off at its own length ("Project name:" is 13 characters) and the rest
        // kept as written; OnCalcName keeps at most 8 characters, CompFor values pass through
        // LeadingNumber and ToInt16 so "CompFor89: 3x" gives 3, and a key seen twice keeps its
        // last value.
        if (StartsWith(line, "Project name:"))
            content.projectName = std::string(line.substr(13));
        else if (StartsWith(line, "QOR version:"))
            content.version = LeadingNumber(line.substr(12));
        else if (StartsWith(line, "ProjectComment:"))
            content.projectComment = std::string(line.substr(15));
        else if (StartsWith(line, "OnCalcName:"))
            content.onCalcName = std::string(line.substr(11, 8));
        else if (StartsWith(line, "CompFor89:"))
            content.compFor89 = ToInt16(LeadingNumber(line.substr(10)));
        else if (StartsWith(line, "CompFor92:"))
            content.compFor92 = ToInt16(LeadingNumber(line.substr(10)));
        else {
            // Any other line is a member name, and the line after it, even a blank one, is its
            // file name; a name on the very last line is kept with hasFileName false.
            ProjectFileMember member;
            member.name = std::string(line);
            if (i + 1 < lines.size())
                member.fileName = std::string(lines[++i]);
            else
                member.hasFileName = false;
            content.members.push_back(std::move(member));
        }
    }
    return content;
}

std::string WriteProjectFile(const ProjectSettings& s,
                             const std::vector<ProjectFileMember>& members) {
    // Header lines come in a fixed order, and the version is always written as 1.0.
    std::string out = "QOR project file\r\n";
    out += "Project name:" + s.ProjectName + "\r\n";
    out += "QOR version: 1.0\r\n";
    out += "OnCalcName:" + s.OnCalcName + "\r\n";
    out += "ProjectComment:" + s.ProjectComment + "\r\n";
    out += "CompFor89:" + std::to_string(s.CompFor89) + "\r\n";
    out += "CompFor92:" + std::to_string(s.CompFor92) + "\r\n";
    // Each member is written as a blank line, its name and its file name, the pair
    // ParseProjectFile reads back after skipping the blank.
    for (const auto& m : members) out += "\r\n" + m.name + "\r\n" + m.fileName + "\r\n";
    return out;
}

}  // namespace qor
