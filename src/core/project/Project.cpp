// The project model: tables, free-entry search, pool allocation, new names and reset.
#include "core/project/Project.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "core/Text.h"
#include "core/project/Names.h"
#include "core/sprites/MapSprites.h"

namespace qor {

namespace {

// Slots 1 to 93; slot 89 and 94 to 100 stay empty. "Loop" and "Input" appear twice on purpose.
constexpr std::array<const char*, 93> kReservedWords = {
    "Return",      "MAIN",          "as",           "Procedure",  "Function",
    "Local",       "Public",        "If",           "Then",       "ElseIf",
    "Else",        "EndIf",         "Quit",         "For",        "To",
    "Step",        "Next",          "ExitFor",      "Do",         "Loop",
    "While",       "Type",          "EndType",      "Lbl",        "GoTo",
    "Loop",        "EndLoop",       "ExitLoop",     "Integer",    "Float",
    "Long",        "String",        "Boolean",      "Byte",       "And",
    "Or",          "Xor",           "Not",          "True",       "False",
    "Locate",      "Line",          "Font",         "ContrastUp", "ContrastDown",
    "GrayOn",      "GrayOff",       "DarkPlane",    "LightPlane", "Wait",
    "Rand",        "Message",       "WaitKey",      "GetKey",     "Clear",
    "ClearAll",    "Input",         "Left",         "Right",      "Mid",
    "ValInt",      "ValLong",       "Len",          "Input",      "PutTile",
    "PutBitmap",   "DrawBitmap",    "KEY89_UP",     "KEY89_DOWN", "KEY89_LEFT",
    "KEY89_RIGHT", "KEY89_DIAMOND", "KEY89_ALPHA",  "KEY89_2ND",  "KEY89_SHIFT",
    "KEY89_ESC",   "KEY89_ENTER",   "KEY89_CLEAR",  "KEY92_2ND",  "KEY92_DIAMOND",
    "KEY92_SHIFT", "KEY92_HAND",    "KEY92_LEFT",   "KEY92_UP",   "KEY92_RIGHT",
    "KEY92_DOWN",  "KEY92_ESC",     "KEY92_ENTER2", "",           "Sprite",
    "Tile",        "Map",           "MapSprites",
};

// Indexed by the FileKind value with "" at 0 for None; KindName and KindFromName rely on this
// order.
constexpr std::array<std::string_view, 8> kKindNames = {
    "", "Module", "Tile", "Sprite", "Map", "TiBitmap", "AutomationInit", "AutomationRender"};

// NewName indexes this by the NameKind value, so its order must follow that enumeration.
constexpr std::array<const char*, 5> kNamePrefixes = {"Module", "Tile", "Sprite", "TiBitmap",
                                                      "Map"};

}  // namespace

// No range check: kind must be one of the eight values the table holds.
std::string_view KindName(FileKind kind) { return kKindNames[static_cast<size_t>(kind)]; }

FileKind KindFromName(std::string_view name) {
    // The search starts at 1 so "" never maps to a kind; matching is case-sensitive and an unknown
    // name gives None.
    for (size_t k = 1; k < kKindNames.size(); ++k)
        if (kKindNames[k] == name) return static_cast<FileKind>(k);
    return FileKind::None;
}

const char* const Project::PoolFullMessage = "Can't accept more than 500 TiBitmaps";
const char* const Project::TooManyFilesMessage = "There are too many files in project";

// The folder keeps its trailing separator, '\' or '/': "dir/p" gives "dir/", and a path with
// neither gives "".
std::string ProjectSettings::ProjectFolder() const {
    const auto pos = ProjectPath.find_last_of("\\/");
    return pos == std::string::npos ? std::string() : ProjectPath.substr(0, pos + 1);
}

SpriteData SpriteData::New(std::string_view name) {
    SpriteData s;
    s.name.Set(name);
    s.actionNames[0].Set("Action_1");
    s.actionCount = 1;
    s.frames[0].action = 1;
    s.frames[0].tileName.Set("???");
    s.frames[0].duration = 1;
    return s;
}

namespace {

// The shared empty entry that const lookups return for numbers never allocated, so reading never
// creates entries.
const ProjectFile& FreeFile() {
    static const ProjectFile free;
    return free;
}

const TiBitmapData& FreeSlot() {
    static const TiBitmapData free;
    return free;
}

}  // namespace

// Both tables get one extra element so numbers 1 to MaxFiles and slots 1 to MaxBitmaps index them
// directly; element 0 stays unused, and reserved words fill slots from 1 in order.
Project::Project() : files_(MaxFiles + 1), pool_(MaxBitmaps + 1) {
    for (std::size_t i = 0; i < kReservedWords.size(); ++i) reserved_[i + 1] = kReservedWords[i];
}

ProjectFile& Project::File(int fileNumber) {
    // Numbers outside 1 to MaxFiles throw std::out_of_range; an entry never used before is created
    // here on first access.
    if (fileNumber < 1 || fileNumber > MaxFiles) throw std::out_of_range("FileNumber out of range");
    auto& entry = files_[static_cast<std::size_t>(fileNumber)];
    if (!entry) entry = std::make_unique<ProjectFile>();
    return *entry;
}

const ProjectFile& Project::File(int fileNumber) const {
    if (fileNumber < 1 || fileNumber > MaxFiles) throw std::out_of_range("FileNumber out of range");
    const auto& entry = files_[static_cast<std::size_t>(fileNumber)];
    // The const overload never allocates.
    return entry ? *entry : FreeFile();
}

TiBitmapData& Project::Bitmap(int slot) {
    if (slot < 1 || slot > MaxBitmaps) throw std::out_of_range("bitmap slot out of range");
    auto& bitmap = pool_[static_cast<std::size_t>(slot)];
    if (!bitmap) bitmap = std::make_unique<TiBitmapData>();
    return *bitmap;
}

const TiBitmapData& Project::Bitmap(int slot) const {
    if (slot < 1 || slot > MaxBitmaps) throw std::out_of_range("bitmap slot out of range");
    const auto& bitmap = pool_[static_cast<std::size_t>(slot)];
    return bitmap ? *bitmap : FreeSlot();
}

// The lowest free entry number, or 0 when every entry is in use.
int Project::FreeEntry() const {
    for (int i = 1; i <= MaxFiles; ++i)
        if (File(i).IsFree()) return i;
    return 0;
}

int Project::FindByName(std::string_view name) const {
    // Exact, case-sensitive match; an empty name finds nothing, so free entries with empty names
    // never match.
    if (name.empty()) return 0;
    for (int i = 1; i <= MaxFiles; ++i)
        if (File(i).Name == name) return i;
    return 0;
}

int Project::UsedCount() const {
    int n = 0;
    for (int i = 1; i <= MaxFiles; ++i) n += File(i).IsFree() ? 0 : 1;
    return n;
}

// The lowest free slot, or 0 when none is free.
int Project::FreeBitmapSlot() const {
    for (int i = 1; i <= MaxBitmaps; ++i)
        if (Bitmap(i).IsFree()) return i;
    return 0;
}

int Project::FreeMapRun() const {
    // Returns the first of MapBlocks consecutive free slots, scanning up from slot 1, or 0 when no
    // such run exists.
    for (int first = 1; first <= MaxBitmaps - MapBlocks; ++first) {
        bool free = true;
        for (int k = 0; k < MapBlocks && free; ++k) free = Bitmap(first + k).IsFree();
        if (free) return first;
    }
    return 0;
}

// The counter goes up on every try and keeps its value until Reset: with the tile counter at 0 and
// "Tile1" taken, the result is "Tile2" and the counter ends at 2.
std::string Project::NewName(NameKind kind) {
    const auto k = static_cast<std::size_t>(kind);
    std::string caption;
    do {
        ++counters_[k];
        caption = kNamePrefixes[k] + std::to_string(counters_[k]);
    } while (FindByName(caption) != 0);
    return caption;
}

void Project::ClearMembers() {
    // Reset in place: a window still closing may look at its entry.
    for (auto& f : files_)
        if (f) *f = ProjectFile{};
    for (auto& b : pool_)
        if (b) *b = TiBitmapData{};
    unloaded_.clear();
    // Observers hear one Reset change rather than one removal per member.
    Notify(ProjectChange{ProjectChange::What::Reset, 0, FileKind::None, {}, {}});
}

Result<int> Project::AddEntry(FileKind kind, std::string_view name) {
    // Checks run in order kind, name, free entry, then room in the pool; any failure returns
    // before the project changes.
    if (kind == FileKind::None) return Error{"A member needs a kind"};
    if (Status ok = CheckMemberName(*this, name, kind); !ok) return Error{ok.Message()};
    const int n = FreeEntry();
    if (n == 0) return Error{TooManyFilesMessage};
    int slot = 0;
    int blocks = 0;
    if (kind == FileKind::TiBitmap) {
        slot = FreeBitmapSlot();
        blocks = 1;
    } else if (kind == FileKind::Map) {
        slot = FreeMapRun();
        blocks = MapBlocks;
    }
    if (blocks != 0 && slot == 0) return Error{PoolFullMessage};
    // Each block taken is cleared and given the full screen size.
    for (int k = 0; k < blocks; ++k) {
        TiBitmapData& b = Bitmap(slot + k);
        b = TiBitmapData{};
        b.width = ScreenWidth;
        b.height = ScreenHeight;
    }
    ProjectFile& e = File(n);
    e = ProjectFile{};
    e.Name = std::string(name);
    e.Kind = kind;
    // Link is the first pool slot, and 0 for kinds without blocks.
    e.Link = static_cast<int16_t>(slot);
    if (kind == FileKind::Tile) e.Tile.name = e.Name;
    if (kind == FileKind::Sprite) e.Sprite = SpriteData::New(e.Name);
    // A new map starts with the description text made from a default MapInfo.
    if (kind == FileKind::Map) e.Text = sprites::MapInfoText(sprites::MapInfo{});
    Notify(ProjectChange{ProjectChange::What::Added, n, kind, e.Name, {}});
    return n;
}

void Project::RemoveEntry(int fileNumber) {
    ProjectFile& e = File(fileNumber);
    // An entry that is already empty is left alone and sends no notice.
    if (e.IsFree() && e.Kind == FileKind::None) return;
    const FileKind kind = e.Kind;
    // Kind and name are copied first, since the entry is cleared before the notice is sent.
    const std::string name = e.Name;
    const int blocks = kind == FileKind::TiBitmap ? 1 : kind == FileKind::Map ? MapBlocks : 0;
    // The pool is cleared only when Link and all its blocks fall within 1 to MaxBitmaps; an
    // out-of-range link frees nothing.
    if (blocks != 0 && e.Link >= 1 && e.Link + blocks - 1 <= MaxBitmaps)
        for (int k = 0; k < blocks; ++k) Bitmap(e.Link + k) = TiBitmapData{};
    e = ProjectFile{};
    Notify(ProjectChange{ProjectChange::What::Removed, fileNumber, kind, name, {}});
}

// The name is not checked here; tile and sprite data keep their own copy of the name, which is
// updated too, and renaming to the same name sends no notice.
void Project::RenameEntry(int fileNumber, const std::string& newName) {
    ProjectFile& e = File(fileNumber);
    const std::string oldName = e.Name;
    e.Name = newName;
    if (e.Kind == FileKind::Tile) e.Tile.name = newName;
    if (e.Kind == FileKind::Sprite) e.Sprite.name.Set(newName);
    if (oldName != newName)
        Notify(ProjectChange{ProjectChange::What::Renamed, fileNumber, e.Kind, newName, oldName});
}

void Project::Subscribe(ProjectObserver& observer) {
    // Subscribing twice keeps one pointer; the project does not own the observer, and Unsubscribe
    // removes it.
    if (std::find(observers_.begin(), observers_.end(), &observer) == observers_.end())
        observers_.push_back(&observer);
}

void Project::Unsubscribe(ProjectObserver& observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), &observer),
                     observers_.end());
}

void Project::Notify(const ProjectChange& change) const {
    // A copy: an observer may unsubscribe while it is told.
    const std::vector<ProjectObserver*> observers = observers_;
    for (ProjectObserver* o : observers) o->ProjectChanged(change);
}

void Project::Reset() {
    // A fresh ProjectSettings keeps only the default and last tile sizes from the old one.
    ProjectSettings fresh;
    fresh.DefaultTileSize = Settings.DefaultTileSize;
    fresh.LastTileSize = Settings.LastTileSize;
    Settings = fresh;
    ClearMembers();
    // A new project numbers its new members from 1 again.
    counters_ = {};
}

bool Project::IsReservedWord(std::string_view name) const {
    if (name.empty()) return false;
    // The comparison ignores case, and empty slots are skipped.
    for (int i = 1; i <= MaxReservedWords; ++i)
        if (!reserved_[static_cast<std::size_t>(i)].empty() &&
            EqualsIgnoreCase(reserved_[static_cast<std::size_t>(i)], name))
            return true;
    return false;
}

}  // namespace qor
