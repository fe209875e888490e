// The graphic records of a project: tiles, sprites, TI bitmaps and the automation record.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qor {

// Colour codes shared by every picture. The light plane holds 2 and 4, the dark plane 3 and 4.
enum ColorCode : int16_t {
    ColorEmpty = 0,
    ColorWhite = 1,
    ColorLightGrey = 2,
    ColorDarkGrey = 3,
    ColorBlack = 4,
};

// A text field of exactly N bytes, padded with spaces, as the record files keep it.
template <std::size_t N>
struct FixedText {
    std::array<char, N> bytes;

    FixedText() { bytes.fill(' '); }
    FixedText(std::string_view text) { Set(text); }  // NOLINT: implicit on purpose

    // Keeps the first N bytes of text and pads the rest with spaces.
    void Set(std::string_view text) {
        bytes.fill(' ');
        for (std::size_t i = 0; i < N && i < text.size(); ++i) bytes[i] = text[i];
    }
    std::string Str() const { return std::string(bytes.data(), N); }
    // The text without its trailing spaces.
    std::string Trimmed() const {
        std::size_t n = N;
        while (n > 0 && bytes[n - 1] == ' ') --n;
        return std::string(bytes.data(), n);
    }
    bool operator==(const FixedText&) const = default;
};

constexpr int TileGrid = 32;  // pixels are kept in a 32 x 32 grid whatever the size

struct TileData {
    std::string name;
    int16_t size = 8;                                   // 8, 16 or 32
    std::array<int16_t, TileGrid * TileGrid> pixels{};  // row after row: y * 32 + x

    int16_t& At(int x, int y) { return pixels[static_cast<std::size_t>(y * TileGrid + x)]; }
    int16_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y * TileGrid + x)]; }
    bool operator==(const TileData&) const = default;
};

struct SpriteFrame {
    int16_t action = 0;      // 1-based action; 0 = frame not in use
    FixedText<20> tileName;  // "???" = no tile yet
    int16_t duration = 0;
    int16_t tileNumber = 0;  // FileNumber of the tile, 0 = not resolved
    bool operator==(const SpriteFrame&) const = default;
};

constexpr int MaxSpriteActions = 100;
constexpr int MaxSpriteFrames = 600;

struct SpriteData {
    FixedText<30> name;
    std::array<FixedText<20>, MaxSpriteActions> actionNames;
    int16_t actionCount = 0;
    std::array<SpriteFrame, MaxSpriteFrames>
        frames;  // action 1 first; first action 0 ends the list

    // A new sprite: one action "Action_1" with one frame showing "???" for 1.
    static SpriteData New(std::string_view name);
    bool operator==(const SpriteData&) const = default;
};

constexpr int ScreenWidth = 240;
constexpr int ScreenHeight = 128;

struct TiBitmapData {
    int16_t width = 0;  // 0 x 0 marks a free pool slot
    int16_t height = 0;
    std::array<int16_t, ScreenWidth * ScreenHeight> pixels{};  // column after column: x * 128 + y

    int16_t& At(int x, int y) { return pixels[static_cast<std::size_t>(x * ScreenHeight + y)]; }
    int16_t At(int x, int y) const {
        return pixels[static_cast<std::size_t>(x * ScreenHeight + y)];
    }
    bool IsFree() const { return width == 0 && height == 0; }
    bool operator==(const TiBitmapData&) const = default;
};

// The record of an ".aut" file: the automation entry's name and kind and the map it belongs to.
struct AutomationRecord {
    FixedText<30> name;
    FixedText<20> kind;
    FixedText<30> mapName;
    bool operator==(const AutomationRecord&) const = default;
};

constexpr int MapBlocks = 8;  // a map is 4 x 2 blocks of 240 x 128 pixels in the bitmap pool

}  // namespace qor
