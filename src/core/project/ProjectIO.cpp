// Open, save and save-as of a project, and the move of one member between disk and the model.
#include "core/project/ProjectIO.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <map>
#include <system_error>

#include "core/Text.h"
#include "core/library/MapDescription.h"
#include "core/project/FileIO.h"
#include "core/project/ProjectEdits.h"
#include "core/project/References.h"
#include "core/project/SettingsStore.h"
#include "core/sprites/MapSprites.h"

namespace qor {

namespace fs = std::filesystem;

namespace {

// Removes the first of the extensions that name ends with.
template <std::size_t N>
std::string StripExtension(std::string name, const std::array<std::string_view, N>& extensions) {
    for (auto ext : extensions)
        if (EndsWith(name, ext)) {
            name.resize(name.size() - ext.size());
            break;
        }
    return name;
}

constexpr std::array<std::string_view, 7> kOpenedExtensions = {".qpr", ".til", ".qor", ".spr",
                                                               ".tbp", ".map", ".aut"};
constexpr std::array<std::string_view, 5> kSavedExtensions = {".til", ".qor", ".spr", ".tbp",
                                                              ".map"};

bool IsAutomation(FileKind kind) {
    return kind == FileKind::AutomationInit || kind == FileKind::AutomationRender;
}

// A file name the user typed without any extension gets ext, so the file can be opened again.
std::string WithExtension(std::string path, std::string_view ext) {
    if (!ext.empty() && FileNamePart(path).find('.') == std::string::npos) path += ext;
    return path;
}

// The kind extension of a member file saved without one (by an earlier version): told by the
// fixed sizes of the binary formats, a map by its "Bitmaps" line, anything else is a module.
std::string_view GuessExtension(std::string_view bytes) {
    if (bytes.size() == TileFileSize || bytes.size() == TileFileMinSize) return ".til";
    if (bytes.size() == SpriteFileSize) return ".spr";
    if (bytes.size() == TiBitmapFileSize) return ".tbp";
    if (bytes.size() == AutomationFileSize) return ".aut";
    if (ReadMap(bytes)) return ".map";
    return ".qor";
}

void ShowError(Workspace& ws, const std::string& text) {
    ws.ui.MsgBox(text, MessageIcon::Error, "QOR");
}

// A new entry of kind named name, through the project's lifecycle; 0 when refused (reported).
int TakeEntry(Project& project, Workspace& ws, FileKind kind, const std::string& name,
              const std::string& path) {
    const Result<int> n = project.AddEntry(kind, name);
    if (n) return *n;
    if (n.Message() == Project::TooManyFilesMessage)
        ws.ui.MsgBox(n.Message(), MessageIcon::Warning, "QOR");
    else if (n.Message() == Project::PoolFullMessage)
        ws.ui.MsgBox(n.Message());
    else
        ShowError(ws, "Can't load " + name + " from " + path + ": " + n.Message());
    return 0;
}

// The entry taken for a member read from path. It stays in the file it was read from (a renamed
// member's file keeps its old name); a file without the kind's extension gets one at its next save.
ProjectFile& Loaded(Project& project, int n, const std::string& path, std::string_view ext) {
    ProjectFile& e = project.File(n);
    const std::string file = FileNamePart(path);
    e.FullPath = path;
    e.FileName = EndsWith(file, ext) ? file : e.Name + std::string(ext);
    e.Saved = true;
    return e;
}

int AddModule(Project& project, Workspace& ws, const std::string& path, const std::string& name,
              std::string_view bytes) {
    const int n = TakeEntry(project, ws, FileKind::Module, name, path);
    if (n == 0) return 0;
    ProjectFile& e = Loaded(project, n, path, ".qor");
    e.Text = ReadModule(bytes);
    e.IsOpen = true;
    ws.hooks.OpenModuleEditor(n);
    return n;
}

int AddTile(Project& project, Workspace& ws, const std::string& path, const std::string& name,
            std::string_view bytes, std::string& failure) {
    auto tile = ReadTile(bytes);
    if (!tile) return failure = tile.Message(), 0;
    const int n = TakeEntry(project, ws, FileKind::Tile, name, path);
    if (n == 0) return 0;
    ProjectFile& e = Loaded(project, n, path, ".til");
    e.Tile = std::move(*tile);
    e.Tile.name = name;
    return n;
}

int AddSprite(Project& project, Workspace& ws, const std::string& path, const std::string& name,
              std::string_view bytes, std::string& failure) {
    auto sprite = ReadSprite(bytes);
    if (!sprite) return failure = sprite.Message(), 0;
    const int n = TakeEntry(project, ws, FileKind::Sprite, name, path);
    if (n == 0) return 0;
    ProjectFile& e = Loaded(project, n, path, ".spr");
    e.Sprite = std::move(*sprite);
    e.Sprite.name.Set(name);
    // The stored tile numbers were those of the project that wrote the file.
    ResolveSpriteFrames(project, e.Sprite);
    return n;
}

int AddTiBitmap(Project& project, Workspace& ws, const std::string& path, const std::string& name,
                std::string_view bytes, std::string& failure) {
    auto bitmap = ReadTiBitmap(bytes);
    if (!bitmap) return failure = bitmap.Message(), 0;
    const int n = TakeEntry(project, ws, FileKind::TiBitmap, name, path);
    if (n == 0) return 0;
    ProjectFile& e = Loaded(project, n, path, ".tbp");
    project.Bitmap(e.Link) = std::move(*bitmap);
    e.IsOpen = true;
    ws.hooks.OpenScreenWindow(n);
    return n;
}

int AddMap(Project& project, Workspace& ws, const std::string& path, const std::string& name,
           std::string_view bytes, std::string& failure) {
    auto map = ReadMap(bytes);
    if (!map) return failure = map.Message(), 0;
    const int n = TakeEntry(project, ws, FileKind::Map, name, path);
    if (n == 0) return 0;
    ProjectFile& e = Loaded(project, n, path, ".map");
    e.Text = std::move(map->text);
    for (int k = 0; k < MapBlocks; ++k)
        project.Bitmap(e.Link + k) = std::move(map->blocks[static_cast<std::size_t>(k)]);
    return n;
}

int AddAutomation(Project& project, Workspace& ws, const std::string& path, std::string_view bytes,
                  std::string& failure) {
    auto record = ReadAutomation(bytes);
    if (!record) return failure = record.Message(), 0;
    const std::string mapName = record->mapName.Trimmed();
    const int map = project.FindByName(mapName);
    if (map == 0 || project.File(map).Kind != FileKind::Map) {
        ShowError(ws, mapName + " map file is missing in the project");
        return 0;
    }
    const std::string name = record->name.Trimmed();
    const std::string kindName = record->kind.Trimmed();
    const FileKind kind = KindFromName(kindName);
    if (!IsAutomation(kind))
        return failure = "the automation file is damaged: kind \"" + kindName + "\"", 0;
    if (project.FindByName(name) != 0) {
        ws.ui.MsgBox("There is another file named " + name + " in the current project",
                     MessageIcon::Warning, "QOR");
        return 0;
    }
    // The name comes from inside the file: it gets every check a typed name gets.
    if (auto ok = CheckMemberName(project, name, kind); !ok) return failure = ok.Message(), 0;
    const int n = TakeEntry(project, ws, kind, name, path);
    if (n == 0) return 0;
    ProjectFile& e = Loaded(project, n, path, ".aut");
    e.Link = static_cast<int16_t>(map);
    return n;
}

}  // namespace

// ---- Names and paths ----

std::string FileNamePart(std::string_view path) {
    const auto pos = path.find_last_of("/\\");
    return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

std::string FolderPart(std::string_view path) {
    const auto pos = path.find_last_of("/\\");
    return pos == std::string_view::npos ? std::string() : std::string(path.substr(0, pos + 1));
}

namespace {

struct KindFiles {
    std::string_view extension;
    std::string_view filter;  // of the Save As dialog; automation files are never asked for
};

// Indexed by FileKind.
constexpr std::array<KindFiles, 8> kKindFiles = {{
    {"", ""},
    {".qor", "Qor module (*.qor)|*.qor"},
    {".til", "Tile (*.til)|*.til"},
    {".spr", "Sprite (*.spr)|*.spr"},
    {".map", "Map (*.map)|*.map"},
    {".tbp", "TI-Bitmap (*.tbp)|*.tbp"},
    {".aut", ""},
    {".aut", ""},
}};
static_assert(kKindFiles.size() == static_cast<size_t>(FileKind::AutomationRender) + 1);

}  // namespace

std::string_view KindExtension(FileKind kind) {
    return kKindFiles[static_cast<size_t>(kind)].extension;
}

std::string_view KindFilter(FileKind kind) { return kKindFiles[static_cast<size_t>(kind)].filter; }

// ---- Add one file ----

int AddOneFile(Project& project, Workspace& ws, const std::string& path,
               const std::string& displayName) {
    ws.ui.Status(2, "Opening file: " + displayName);
    const bool namedAsTile = EndsWith(displayName, ".til");
    const std::string name = StripExtension(displayName, kOpenedExtensions);
    if (project.FindByName(name) != 0) {
        ws.ui.MsgBox("There is another file named " + name + " in the current project",
                     MessageIcon::Warning, "QOR");
        return 0;
    }
    std::string ext = path.size() >= 4 ? path.substr(path.size() - 4) : std::string();
    std::optional<Result<std::string>> early;
    if (FileNamePart(path).find('.') == std::string::npos) {
        early = ReadWholeFile(path);
        if (*early) ext = std::string(GuessExtension(**early));
    }
    if (std::find(kOpenedExtensions.begin() + 1, kOpenedExtensions.end(), ext) ==
        kOpenedExtensions.end()) {
        ws.ui.MsgBox(path + " is not a QOR member file", MessageIcon::Information, "QOR");
        return 0;
    }
    if (ext != ".aut") {
        if (auto ok = CheckMemberFileName(name); !ok) {
            ShowError(ws, "Can't load " + path + ": " + ok.Message());
            return 0;
        }
        const FileKind kind = ext == ".til"   ? FileKind::Tile
                              : ext == ".tbp" ? FileKind::TiBitmap
                              : ext == ".spr" ? FileKind::Sprite
                              : ext == ".map" ? FileKind::Map
                                              : FileKind::Module;
        if (auto ok = CheckMemberName(project, name, kind); !ok) {
            ShowError(ws, "Can't load " + name + " from " + path + ": " + ok.Message());
            return 0;
        }
    }
    auto bytes = early ? std::move(*early) : ReadWholeFile(path);
    if (!bytes) {
        ShowError(ws, "Can't load " + name + " from " + path + ": " + bytes.Message());
        return 0;
    }
    std::string failure;
    int n = 0;
    if (ext == ".qor")
        n = AddModule(project, ws, path, name, *bytes);
    else if (ext == ".aut")
        n = AddAutomation(project, ws, path, *bytes, failure);
    else if (ext == ".til")
        n = AddTile(project, ws, path, name, *bytes, failure);
    else if (ext == ".tbp")
        n = AddTiBitmap(project, ws, path, name, *bytes, failure);
    else if (ext == ".spr")
        n = AddSprite(project, ws, path, name, *bytes, failure);
    else if (ext == ".map")
        n = AddMap(project, ws, path, name, *bytes, failure);
    if (!failure.empty()) ShowError(ws, "Can't load " + name + " from " + path + ": " + failure);
    if (n != 0 && ((ext == ".til" && namedAsTile) || ext == ".tbp")) ws.hooks.RefreshTileLists();
    return n;
}

std::vector<int> EntriesOnReopen(const Project& project) {
    // A member never written has no file yet, so the project file has no line for it.
    std::vector<int> order;
    for (int n = 1; n <= MaxFiles; ++n)
        if (!project.File(n).IsFree() && !project.File(n).FileName.empty()) order.push_back(n);
    // An open takes sprites after the tiles they name and automation entries after their maps.
    auto rank = [&](int n) {
        const FileKind k = project.File(n).Kind;
        return k == FileKind::Sprite ? 1 : IsAutomation(k) ? 2 : 0;
    };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return rank(a) < rank(b); });
    return order;
}

// ---- Open project ----

namespace {

void ApplySettings(Project& project, Workspace& ws, const ProjectFileContent& c) {
    ProjectSettings& s = project.Settings;
    if (c.projectName) s.ProjectName = *c.projectName;
    if (c.onCalcName) s.OnCalcName = *c.onCalcName;
    if (c.projectComment) s.ProjectComment = *c.projectComment;
    if (c.compFor89) s.CompFor89 = *c.compFor89;
    if (c.compFor92) s.CompFor92 = *c.compFor92;
    if (c.version && *c.version > 1)
        ws.ui.MsgBox(
            "This project was made with a higher version of QOR. It may be not completely "
            "compatible. Please download the latest updates from the QOR web site.",
            MessageIcon::Warning, "Warning");
}

}  // namespace

Status OpenProject(Project& project, Workspace& ws, const std::string& path,
                   const std::string& displayName, std::vector<std::string>* refused) {
    ws.ui.Status(1, "Opening project: " + path);
    ws.ui.Status(2, "");
    auto bytes = ReadWholeFile(path);
    if (!bytes) {
        const std::string text = "Can't open the project " + path + ": " + bytes.Message();
        ShowError(ws, text);
        return Error{text};
    }
    auto content = ParseProjectFile(*bytes);
    if (!content) {
        ShowError(ws, NotAProjectMessage);
        return Error{NotAProjectMessage};
    }
    std::error_code ec;
    const fs::path absolute = fs::absolute(fs::path(path), ec);
    const std::string fullPath = ec ? path : absolute.string();
    const std::string folder = FolderPart(fullPath);

    project.ClearMembers();
    // A setting the file leaves out must not carry over from the project open before.
    ProjectSettings fresh;
    fresh.DefaultTileSize = project.Settings.DefaultTileSize;
    fresh.LastTileSize = project.Settings.LastTileSize;
    fresh.ProjectPath = fullPath;
    project.Settings = fresh;
    ws.hooks.CloseAllChildWindows();
    ws.hooks.RefreshExplorer();
    ApplySettings(project, ws, *content);

    // Tiles before sprites (frames name tiles); maps before automation files (they name a map).
    std::vector<const ProjectFileMember*> sprites, automations;
    // A member that does not load stays listed, so that no save drops it.
    auto refuse = [&](const ProjectFileMember& m) {
        if (refused) refused->push_back(m.name);
        project.KeepUnloaded({m.name, m.fileName});
    };
    auto add = [&](const ProjectFileMember& m) {
        if (AddOneFile(project, ws, folder + m.fileName, m.name) == 0) refuse(m);
    };
    for (const auto& m : content->members) {
        if (!m.hasFileName || m.fileName.empty()) {
            ShowError(ws, "Can't load " + m.name + ": the project file gives no file name for it");
            refuse(m);
            continue;
        }
        if (auto ok = CheckMemberFileName(m.fileName); !ok) {
            ShowError(ws, "Can't load " + m.name + ": " + ok.Message());
            refuse(m);
            continue;
        }
        if (EndsWith(m.fileName, ".spr"))
            sprites.push_back(&m);
        else if (EndsWith(m.fileName, ".aut"))
            automations.push_back(&m);
        else
            add(m);
    }
    ws.hooks.RefreshTileLists();
    for (const auto* m : sprites) add(*m);
    for (const auto* m : automations) add(*m);

    ws.hooks.RefreshExplorer();
    ws.ui.Status(1, "Project open: " + displayName);
    ws.ui.Status(2, project.Settings.ProjectName);
    return Status::Success();
}

// ---- Save one file ----

namespace {

void ShowWriteError(Workspace& ws, const std::string& target, const WriteError& error) {
    ws.ui.MsgBox("Can't save " + target + ": " + error.description, MessageIcon::Error,
                 "HATA!!" + std::to_string(error.number));
}

// The bytes of the entry in the format of its kind, or a message when its data is unusable.
Result<std::string> EntryBytes(const Project& project, const ProjectFile& e) {
    if (e.Kind == FileKind::Module) return WriteModule(e.Text);
    if (e.Kind == FileKind::Tile) return WriteTile(e.Tile);
    if (e.Kind == FileKind::Sprite) {
        // Frames keep their tiles' numbers as the project will number them when it is opened
        // again, so that the file says the same by name and by number.
        const std::vector<int> order = EntriesOnReopen(project);
        std::vector<int> reopened(MaxFiles + 1, 0);
        for (std::size_t i = 0; i < order.size(); ++i)
            reopened[static_cast<std::size_t>(order[i])] = static_cast<int>(i + 1);
        SpriteData sprite = e.Sprite;
        for (SpriteFrame& f : sprite.frames) {
            if (f.action == 0) break;
            f.tileNumber =
                static_cast<int16_t>(reopened[static_cast<std::size_t>(TileOfFrame(project, f))]);
        }
        return WriteSprite(sprite);
    }
    if (e.Kind == FileKind::TiBitmap) {
        if (e.Link < 1 || e.Link > MaxBitmaps) return Error{"the TI bitmap has no picture"};
        return WriteTiBitmap(project.Bitmap(e.Link));
    }
    if (e.Kind == FileKind::Map) {
        if (e.Link < 1 || e.Link > MaxBitmaps - MapBlocks + 1)
            return Error{"the map has no picture"};
        std::vector<TiBitmapData> blocks;
        blocks.reserve(MapBlocks);
        for (int k = 0; k < MapBlocks; ++k) blocks.push_back(project.Bitmap(e.Link + k));
        return WriteMap(e.Text, blocks.data());
    }
    if (IsAutomation(e.Kind)) {
        if (e.Link < 1 || e.Link > MaxFiles || project.File(e.Link).IsFree())
            return Error{"the map of the automation file is gone"};
        AutomationRecord record;
        record.name.Set(e.Name);
        record.kind.Set(KindName(e.Kind));
        record.mapName.Set(project.File(e.Link).Name);
        return WriteAutomation(record);
    }
    return Error{"unknown kind of file \"" + std::string(KindName(e.Kind)) + "\""};
}

}  // namespace

namespace {

// Where a save writes an entry: the target path, the entry's new Name and its FileName.
struct SaveTarget {
    std::string path;
    std::string name;
    std::string fileName;
};

// Works out the target, asking for a file name when the entry has none. nullopt when the user
// cancelled (outcome Cancelled) or the target is refused (outcome Failed, reported).
// nameNew: a new member of a saved project is written under its own name without asking.
std::optional<SaveTarget> ResolveTarget(const Project& project, Workspace& ws, int fileNumber,
                                        bool nameNew, SaveOutcome& outcome) {
    const ProjectFile& e = project.File(fileNumber);
    const std::string folder = project.Settings.ProjectFolder();
    auto refuse = [&](const std::string& message) {
        ShowError(ws, message);
        outcome = SaveOutcome::Failed;
        return std::nullopt;
    };
    std::string fullPath = e.FullPath;
    std::string fileName = e.FileName;
    bool saved = e.Saved;
    // Every save writes into the project folder.
    if (!fullPath.empty() && !folder.empty() && fullPath != folder + fileName) {
        if (auto ok = CheckMemberFileName(fileName); !ok) return refuse(ok.Message());
        fullPath = folder + fileName;
    }
    if (IsAutomation(e.Kind)) {  // never asks: always Name + ".aut" in the project folder
        if (folder.empty())
            return refuse("Save the project before saving the automation file " + e.Name);
        fileName = e.Name + ".aut";
        if (auto ok = CheckMemberFileName(fileName); !ok) return refuse(ok.Message());
        return SaveTarget{folder + fileName, e.Name, fileName};
    }
    if (saved && !fullPath.empty()) return SaveTarget{fullPath, e.Name, fileName};
    // A new member already has a name: its file takes it, in the project folder. A file of that
    // name already there is never overwritten unasked.
    if (nameNew && !folder.empty() && e.FullPath.empty()) {
        const std::string own = e.Name + std::string(KindExtension(e.Kind));
        std::error_code ec;
        if (CheckMemberFileName(own) && !fs::exists(folder + own, ec) && !ec)
            return SaveTarget{folder + own, e.Name, own};
    }

    const auto chosen = ws.ui.SaveDialog("Save", std::string(KindFilter(e.Kind)), e.Name,
                                         folder.empty() ? ws.projectsFolder : folder);
    if (!chosen) {
        outcome = SaveOutcome::Cancelled;
        return std::nullopt;
    }
    const std::string chosenPath = WithExtension(*chosen, KindExtension(e.Kind));
    const std::string chosenName = FileNamePart(chosenPath);
    if (auto ok = CheckMemberFileName(chosenName); !ok) return refuse(ok.Message());
    // The first save fixes FileName; the name loses a known extension.
    if (e.FullPath.empty()) fileName = chosenName;
    const std::string name = StripExtension(chosenName, kSavedExtensions);
    if (auto ok = CheckLabelName(name, e.Kind); !ok) return refuse(ok.Message());
    if (const int other = project.FindByName(name); other != 0 && other != fileNumber) {
        ws.ui.MsgBox("There is another file named " + name + " in the current project",
                     MessageIcon::Warning, "QOR");
        outcome = SaveOutcome::Failed;
        return std::nullopt;
    }
    return SaveTarget{chosenPath, name, fileName};
}

SaveOutcome SaveMember(Project& project, Workspace& ws, int fileNumber, bool nameNew);

}  // namespace

SaveOutcome SaveOneFile(Project& project, Workspace& ws, int fileNumber) {
    return SaveMember(project, ws, fileNumber, false);
}

namespace {

SaveOutcome SaveMember(Project& project, Workspace& ws, int fileNumber, bool nameNew) {
    const Project& view = project;
    if (fileNumber < 1 || fileNumber > MaxFiles || view.File(fileNumber).IsFree()) {
        ShowError(ws, "Nothing to save: this window has no file in the project");
        return SaveOutcome::Failed;
    }
    ws.hooks.StoreEditorText(fileNumber);
    ProjectFile& e = project.File(fileNumber);
    ws.ui.Status(2, "Saving file: " + e.Name);
    SaveOutcome outcome = SaveOutcome::Failed;
    const auto target = ResolveTarget(project, ws, fileNumber, nameNew, outcome);
    if (!target) return outcome;

    // A map always carries its size: one without it would build as an empty map.
    if (e.Kind == FileKind::Map && !library::ReadMapDescription(project, e.Text).hasInfo)
        e.Text = sprites::MapInfoText(sprites::MapInfo{}) + e.Text;
    auto bytes = EntryBytes(project, e);
    if (!bytes) {
        ShowError(ws, "Can't save " + e.Name + ": " + bytes.Message());
        return SaveOutcome::Failed;
    }
    if (auto error = WriteFileAtomic(target->path, *bytes, true)) {
        ShowWriteError(ws, target->path, *error);
        return SaveOutcome::Failed;
    }

    ws.hooks.RenameWindows(e.Name, target->name);
    e.Name = target->name;
    e.FullPath = target->path;
    e.FileName = target->fileName;
    e.Saved = true;
    e.Modified = false;
    if (e.Kind == FileKind::Tile) e.Tile.name = e.Name;
    if (e.Kind == FileKind::Sprite) e.Sprite.name.Set(e.Name);
    ws.ui.Status(2, "File saved: " + e.Name);
    return SaveOutcome::Saved;
}

// ---- Save project ----

// Saves every member, then the project file. stopOnFailure: the first failure ends the save.
SaveOutcome WriteProject(Project& project, Workspace& ws, bool stopOnFailure) {
    bool failed = false;
    const Project& view = project;  // looking does not allocate entries
    for (int n = 1; n <= MaxFiles; ++n) {
        if (view.File(n).IsFree()) continue;
        if (SaveMember(project, ws, n, true) == SaveOutcome::Failed) {
            failed = true;
            if (stopOnFailure) return SaveOutcome::Failed;
        }
    }
    // In the order an open numbers them, so that saving what was opened changes nothing.
    std::vector<ProjectFileMember> members;
    for (const int n : EntriesOnReopen(project))
        members.push_back({view.File(n).Name, view.File(n).FileName, true});
    for (const UnloadedMember& m : project.Unloaded())
        members.push_back({m.name, m.fileName, true});
    const std::string text = WriteProjectFile(project.Settings, members);
    if (auto error = WriteFileAtomic(project.Settings.ProjectPath, text, true)) {
        ws.ui.MsgBox(error->description, MessageIcon::Error,
                     "HATA!!" + std::to_string(error->number));
        return SaveOutcome::Failed;
    }
    ws.ui.Status(1, "Project saved:" + project.Settings.ProjectName);
    ws.ui.Status(2, "");
    return failed ? SaveOutcome::Failed : SaveOutcome::Saved;
}

}  // namespace

SaveOutcome SaveProject(Project& project, Workspace& ws) {
    if (project.Settings.ProjectPath.empty()) return SaveProjectAs(project, ws);
    ws.ui.Status(1, "Saving project");
    ws.ui.Status(2, "");
    return WriteProject(project, ws, false);
}

SaveOutcome SaveProjectWhole(Project& project, Workspace& ws) {
    const std::string folder = project.Settings.ProjectFolder();
    if (folder.empty() || project.Settings.ProjectPath.empty()) return SaveProject(project, ws);
    // What the folder held: regular files (through links) and their bytes.
    std::map<std::string, std::string> before;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ignored;
        if (!it->is_regular_file(ignored)) continue;
        if (auto bytes = ReadWholeFile(it->path().string())) before[it->path().string()] = *bytes;
    }
    const SaveOutcome outcome = SaveProject(project, ws);
    if (outcome == SaveOutcome::Saved) return outcome;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string path = it->path().string();
        std::error_code ignored;
        if (before.count(path) != 0 || it->is_symlink(ignored) || !it->is_regular_file(ignored))
            continue;
        fs::remove(it->path(), ignored);  // made by this save
    }
    for (const auto& [path, bytes] : before) {
        const auto now = ReadWholeFile(path);
        if (!now || *now != bytes) WriteFileAtomic(path, bytes, true);
    }
    return outcome;
}

SaveOutcome SaveProjectAs(Project& project, Workspace& ws) {
    if (project.UsedCount() == 0) return SaveOutcome::Cancelled;  // an empty project is never saved
    ws.ui.Status(1, "Saving project");
    ws.ui.Status(2, "");
    const auto folderName = ws.ui.InputBox("Enter the project folder name:", "Folder creation",
                                           project.Settings.ProjectName);
    if (!folderName || folderName->empty()) return SaveOutcome::Cancelled;
    if (auto ok = CheckMemberFileName(*folderName); !ok) {
        ShowError(ws, ok.Message());
        return SaveOutcome::Failed;
    }
    const fs::path base =
        ws.projectsFolder.empty() ? fs::path(DefaultProjectsFolder()) : fs::path(ws.projectsFolder);
    const fs::path folder = base / *folderName;
    std::error_code ignored;  // an existing folder is fine
    fs::create_directories(folder, ignored);
    const auto chosen = ws.ui.SaveDialog("Save project as...", "QOR Project files (*.qpr)|*.qpr",
                                         project.Settings.ProjectName, folder.string());
    if (!chosen) return SaveOutcome::Cancelled;
    project.Settings.ProjectPath = WithExtension(*chosen, ".qpr");
    std::string name = FileNamePart(project.Settings.ProjectPath);
    if (EndsWith(name, ".qpr")) name.resize(name.size() - 4);
    project.Settings.ProjectName = name;
    // A program name nobody chose follows the project's name.
    if (project.Settings.OnCalcName == ProjectSettings{}.OnCalcName)
        project.Settings.OnCalcName = CalculatorNameFor(name);
    ws.hooks.RefreshExplorer();
    return WriteProject(project, ws, true);
}

}  // namespace qor
