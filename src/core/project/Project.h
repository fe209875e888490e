// The one open project: file table, bitmap pool, settings, reserved words and new-name counters.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Result.h"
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

// What happened to the members of a project; views refresh from it instead of being told by hand.
struct ProjectChange {
    enum class What {
        Added,    // a new entry: fileNumber, kind, name
        Removed,  // the entry is free again: fileNumber, and the kind and name it had
        Renamed,  // name is the new name, oldName the one before
        Changed,  // the member's content changed (raised by whoever edits it)
        Reset,    // every member went at once (another project was opened, or a new one begun)
    };
    What what = What::Changed;
    int fileNumber = 0;  // 0 for Reset
    FileKind kind = FileKind::None;
    std::string name;
    std::string oldName;  // Renamed only
};

// Told of every change after it happened; the model is consistent when it is called.
class ProjectObserver {
public:
    virtual ~ProjectObserver() = default;
    virtual void ProjectChanged(const ProjectChange& change) = 0;
};

// A member the project file lists but that could not be loaded: kept so that a save writes its
// line again instead of dropping it.
struct UnloadedMember {
    std::string name;
    std::string fileName;
};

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

    // ---- Entry lifecycle: the only ways an entry is taken or freed. ----

    // Takes the first free entry as a member of kind named name: every field starts fresh, Name,
    // Kind and FileName (name + the kind's extension) are set, a TiBitmap gets a free pool slot
    // and a Map 8 consecutive ones (cleared, their number in Link). Refuses, changing nothing, a
    // name CheckMemberName refuses, a full table or a full pool. Raises Added.
    Result<int> AddEntry(FileKind kind, std::string_view name);
    // Frees the entry: its pool slots are freed and every field is reset. References to it are
    // not touched here (RemoveMember does that). Raises Removed.
    void RemoveEntry(int fileNumber);
    // Gives the entry a new Name and keeps the name copies in its records (tile, sprite) in step.
    // Raises Renamed. The caller has checked the name.
    void RenameEntry(int fileNumber, const std::string& newName);

    // Members listed by the project file that did not load, in file order; saves keep them.
    const std::vector<UnloadedMember>& Unloaded() const { return unloaded_; }
    void KeepUnloaded(UnloadedMember member) { unloaded_.push_back(std::move(member)); }

    // ---- Change events ----
    void Subscribe(ProjectObserver& observer);
    void Unsubscribe(ProjectObserver& observer);
    // Tells every observer; editors raise Changed through it.
    void Notify(const ProjectChange& change) const;

    // File > New > Project: settings to start values (tile sizes kept), every entry and slot freed.
    void Reset();
    // Frees every entry and pool slot and forgets unloaded members, as opening another project
    // does. Raises Reset.
    void ClearMembers();

    // Reserved words, slots 1..MaxReservedWords (empty slots are empty strings).
    const std::array<std::string, MaxReservedWords + 1>& ReservedWords() const { return reserved_; }
    // True when name matches a reserved word, ignoring case; empty slots never match.
    bool IsReservedWord(std::string_view name) const;

    static const char* const PoolFullMessage;      // "Can't accept more than 500 TiBitmaps"
    static const char* const TooManyFilesMessage;  // "There are too many files in project"

private:
    // Entries and slots are allocated on first use (a full table is about 60 MB); a null
    // pointer is a free entry or slot. Index 0 is unused. Addresses stay stable.
    std::vector<std::unique_ptr<ProjectFile>> files_;
    std::vector<std::unique_ptr<TiBitmapData>> pool_;
    std::array<std::string, MaxReservedWords + 1> reserved_;
    std::array<int, 5> counters_{};  // indexed by NameKind; never reset
    std::vector<UnloadedMember> unloaded_;
    std::vector<ProjectObserver*> observers_;
};

}  // namespace qor
