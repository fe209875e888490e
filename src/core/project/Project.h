// The one open project: file table, bitmap pool, settings, reserved words and new-name counters.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/project/Records.h"

namespace qor {

constexpr int MaxFiles = 1500;
constexpr int MaxBitmaps = 500;
constexpr int MaxReservedWords = 100;

// What a project entry holds; None marks a free entry.
enum class FileKind { None, Module, Tile, Sprite, Map, TiBitmap, AutomationInit, AutomationRender };

// The name project files, `qor info` and messages use ("Module", "TiBitmap", ...); "" for None.
std::string_view KindName(FileKind kind);
// The kind spelled exactly name, or None.
FileKind KindFromName(std::string_view name);

struct ProjectSettings {
    std::string ProjectName = "MyProject";
    std::string OnCalcName = "myprojct";  // at most 8 characters
    std::string ProjectComment = "Made with QOR";
    int16_t CompFor89 = 1;
    int16_t CompFor92 = 1;
    std::string ProjectPath;  // empty while never saved or opened
    int16_t LastTileSize = 8;
    int16_t DefaultTileSize = 0;  // 0 = as LastTileSize

    // ProjectPath up to and including its last folder separator ('\' or '/').
    std::string ProjectFolder() const;
};

struct ProjectFile {
    std::string Name;  // empty = free entry
    std::string FullPath;
    std::string FileName;
    FileKind Kind = FileKind::None;
    bool IsOpen = false;
    std::string Text;  // Module: source; Map: description
    TileData Tile;
    SpriteData Sprite;
    bool Saved = false;
    bool Modified = false;
    int16_t Link = 0;  // TiBitmap: pool slot; Map: first of 8 slots; Automation: map FileNumber

    bool IsFree() const { return Name.empty(); }
};

enum class NameKind { Module, Tile, Sprite, TiBitmap, Map };

// The project model. Entries and slots are numbered from 1 as the formats and messages expect.
class Project {
public:
    Project();
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;

    ProjectSettings Settings;

    ProjectFile& File(int fileNumber);  // 1..MaxFiles
    const ProjectFile& File(int fileNumber) const;
    TiBitmapData& Bitmap(int slot);  // 1..MaxBitmaps
    const TiBitmapData& Bitmap(int slot) const;

    // The first free entry from 1, or 0 when all MaxFiles are used.
    int FreeEntry() const;
    // FileNumber of the entry named exactly name (case-sensitive), or 0.
    int FindByName(std::string_view name) const;
    // Number of used entries.
    int UsedCount() const;

    // First free pool slot for a TiBitmap, or 0. Does not take it.
    int FreeBitmapSlot() const;
    // First slot of 8 consecutive free slots starting at 1..492, or 0. Does not take them.
    int FreeMapRun() const;

    // Next "Module7"-style caption that no entry uses; advances that kind's counter.
    std::string NewName(NameKind kind);

    // File > New > Project: settings to start values (tile sizes kept), every entry and slot freed.
    void Reset();
    // Frees every entry and pool slot, as opening another project does.
    void ClearMembers();

    // Reserved words, slots 1..MaxReservedWords (empty slots are empty strings).
    const std::array<std::string, MaxReservedWords + 1>& ReservedWords() const { return reserved_; }
    // True when name matches a reserved word, ignoring case; empty slots never match.
    bool IsReservedWord(std::string_view name) const;

    static const char* const PoolFullMessage;  // "Can't accept more than 500 TiBitmaps"

private:
    // Entries and slots are allocated on first use (a full table is about 60 MB); a null
    // pointer is a free entry or slot. Index 0 is unused. Addresses stay stable.
    std::vector<std::unique_ptr<ProjectFile>> files_;
    std::vector<std::unique_ptr<TiBitmapData>> pool_;
    std::array<std::string, MaxReservedWords + 1> reserved_;
    std::array<int, 5> counters_{};  // indexed by NameKind; never reset
};

}  // namespace qor
