// Rename and remove rules of the project explorer.
#include "core/project/ProjectEdits.h"

#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/Text.h"
#include "core/project/ProjectIO.h"
#include "core/project/References.h"
#include "core/project/SettingsStore.h"

namespace qor {

namespace {

// The 20-character form in which frames keep tile names.
FixedText<20> FrameName(const std::string& name) { return FixedText<20>(name); }

}  // namespace

std::string CalculatorNameFor(std::string_view projectName) {
    std::string name;
    for (const char c : projectName) {
        const auto u = static_cast<unsigned char>(c);
        const bool letter = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
        const bool digit = u >= '0' && u <= '9';
        // Until the first character is kept only a letter is accepted, after that letters, digits
        // and '_'; tolower leaves digits and '_' as they are.
        if (name.empty() ? !letter : !(letter || digit || c == '_')) continue;
        name += static_cast<char>(std::tolower(u));
        // Example: "3D Game_v2!" skips '3' and the spaces and reaches "dgame_v2" at eight
        // characters, so "!" is never looked at.
        if (name.size() == 8) break;
    }
    // A name with no letter at all, such as "123" or "", gets the default program name of a fresh
    // ProjectSettings.
    return name.empty() ? ProjectSettings{}.OnCalcName : name;
}

Status CreateProject(Project& project, Workspace& ws, const NewProjectRequest& request,
                     const std::string& firstModuleText) {
    namespace fs = std::filesystem;
    // Every check and the folder creation come before project.Reset below, so a refused request
    // leaves the open project untouched.
    if (TrimRight(request.name).empty()) return Error{"Enter a name for the project"};
    if (auto ok = CheckMemberFileName(request.name); !ok) return ok;
    if (auto ok = CheckMemberFileName(request.folder); !ok) return ok;
    if (!request.for89 && !request.for92)
        return Error{"Choose at least one calculator to build for"};
    const fs::path base =
        ws.projectsFolder.empty() ? fs::path(DefaultProjectsFolder()) : fs::path(ws.projectsFolder);
    const fs::path folder = base / request.folder;
    const fs::path file = folder / (request.name + ".qpr");
    std::error_code ec;
    if (fs::exists(file, ec)) return Error{"There is a project " + file.string() + " already"};
    fs::create_directories(folder, ec);
    if (ec) return Error{"Can't create the folder " + folder.string() + ": " + ec.message()};

    project.Reset();
    project.Settings.ProjectName = request.name;
    project.Settings.OnCalcName = CalculatorNameFor(request.name);
    project.Settings.CompFor89 = request.for89 ? 1 : 0;
    project.Settings.CompFor92 = request.for92 ? 1 : 0;
    project.Settings.ProjectPath = file.string();
    const Result<int> entry = project.AddEntry(FileKind::Module, "Main");
    if (!entry) return Error{entry.Message()};
    ProjectFile& main = project.File(*entry);
    main.Text = firstModuleText;
    main.FileName = "Main.qor";
    // FullPath equals ProjectFolder() plus FileName, so ResolveTarget takes it as it is and writes
    // Main.qor without showing a dialog.
    main.FullPath = (folder / main.FileName).string();
    main.Saved = true;  // its place is known: the save writes it without asking
    main.Modified = true;
    // ProjectPath is set, so SaveProject writes the members and the project file directly; a
    // Cancelled outcome is reported as a failure too.
    if (SaveProject(project, ws) != SaveOutcome::Saved)
        return Error{"The new project could not be saved"};
    return Status::Success();
}

RenameCheck CheckRename(const Project& project, const std::string& oldName,
                        const std::string& newName) {
    RenameCheck check;
    // The order matters: the two silent refusals come first, then the project name, then a clash
    // with another entry, then the rules of the entry's kind.
    if (newName == oldName) {
        check.refusedSilently = true;
    } else if (TrimRight(newName).empty()) {
        check.refusedSilently = true;
    } else if (newName == project.Settings.ProjectName) {
        check.message = "You can't assign the same name of the project";
    } else if (project.FindByName(newName) != 0) {
        check.message = "There is another file named " + newName;
    } else if (const int n = project.FindByName(oldName); n != 0) {
        if (const Status ok = CheckMemberName(project, newName, project.File(n).Kind, n); !ok)
            check.message = ok.Message();
    }
    return check;
}

int RenameSpriteInMapText(std::string& text, const std::string& oldName,
                          const std::string& newName) {
    const auto views = SplitLines(text);
    std::vector<std::string> lines(views.begin(), views.end());
    int changed = 0;
    // A placement is "Sprite", its own name, then the sprite-file line.
    for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
        if (lines[i] != "Sprite") continue;
        if (TrimRight(lines[i + 2]) == TrimRight(oldName)) {
            lines[i + 2] = newName;
            ++changed;
        }
    }
    // A map with no matching placement keeps its text byte for byte, line endings included.
    if (changed == 0) return 0;
    std::string out;
    // Every line, the last one included, is written back with "\r\n".
    for (const auto& l : lines) out += l + "\r\n";
    text = std::move(out);
    return changed;
}

RenameEffects RenameMember(Project& project, const std::string& oldName,
                           const std::string& newName) {
    RenameEffects fx;
    const int n = project.FindByName(oldName);
    // An unknown oldName changes nothing and returns all-false, zero effects.
    if (n == 0) return fx;
    // The reference stays valid across RenameEntry because entry addresses are stable.
    ProjectFile& entry = project.File(n);
    project.RenameEntry(n, newName);
    if (entry.Kind == FileKind::Tile) {
        fx.tileRenamed = true;
        // Frames are compared in their 20-character form, so a tile name is matched as frames
        // store it.
        const FixedText<20> from = FrameName(oldName);
        for (int i = 1; i <= MaxFiles; ++i) {
            ProjectFile& f = project.File(i);
            if (f.IsFree() || f.Kind != FileKind::Sprite) continue;
            for (auto& frame : f.Sprite.frames) {
                // The first frame with action 0 ends a sprite's used frames; nothing after it is
                // looked at.
                if (frame.action == 0) break;
                if (frame.tileName == from) {
                    frame.tileName.Set(newName);
                    ++fx.framesChanged;
                }
            }
        }
    } else if (entry.Kind == FileKind::Sprite) {
        fx.spriteRenamed = true;
        for (int i = 1; i <= MaxFiles; ++i) {
            ProjectFile& f = project.File(i);
            if (!f.IsFree() && f.Kind == FileKind::Map)
                fx.placementsChanged += RenameSpriteInMapText(f.Text, oldName, newName);
        }
    }
    return fx;
}

// Entries are scanned from 1 upward, so the sprite with the lowest entry number is the one
// returned.
std::string FirstSpriteUsingTile(const Project& project, const std::string& tileName) {
    const FixedText<20> name = FrameName(tileName);
    for (int i = 1; i <= MaxFiles; ++i) {
        const ProjectFile& f = project.File(i);
        if (f.IsFree() || f.Kind != FileKind::Sprite) continue;
        for (const auto& frame : f.Sprite.frames) {
            if (frame.action == 0) break;
            if (frame.tileName == name) return f.Name;
        }
    }
    return {};
}

RemoveEffects RemoveMember(Project& project, int fileNumber) {
    RemoveEffects fx;
    // Reads go through a const view so that scanning free entries does not allocate them.
    const Project& view = project;
    if (fileNumber < 1 || fileNumber > MaxFiles || view.File(fileNumber).IsFree()) return fx;
    const ProjectFile& entry = view.File(fileNumber);
    // The kind is copied because RemoveEntry resets every field of the entry.
    const FileKind kind = entry.Kind;
    if (kind == FileKind::Tile) {
        const FixedText<20> name = FrameName(entry.Name);
        for (int i = 1; i <= MaxFiles; ++i) {
            if (view.File(i).IsFree() || view.File(i).Kind != FileKind::Sprite) continue;
            // Taking frames out keeps the list packed, as the first unused frame ends it.
            auto& frames = project.File(i).Sprite.frames;
            // out is the write position and used the read position: frames that do not show the
            // tile move down. Example: A, T, B, T, end gives used 4 and out 2, leaving A, B and
            // two cleared frames, with 2 counted.
            std::size_t out = 0;
            std::size_t used = 0;
            for (; used < frames.size() && frames[used].action != 0; ++used)
                if (!(frames[used].tileName == name)) frames[out++] = frames[used];
            fx.framesRemoved += static_cast<int>(used - out);
            for (std::size_t k = out; k < used; ++k) frames[k] = SpriteFrame{};
        }
    } else if (kind == FileKind::Sprite) {
        // Sprites placed on maps stay named there: the placements are reported, not dropped.
        fx.stillReferring = ReferencesTo(project, fileNumber);
    }
    project.RemoveEntry(fileNumber);
    if (kind == FileKind::Map) {
        // A map's display macros are part of it: no project can open them without it.
        for (int i = 1; i <= MaxFiles; ++i) {
            const ProjectFile& f = view.File(i);
            // Automation entries point at their map through Link, so only those whose Link is the
            // removed map's number go with it.
            if (!f.IsFree() && f.Link == fileNumber &&
                (f.Kind == FileKind::AutomationInit || f.Kind == FileKind::AutomationRender)) {
                fx.removedWith.push_back(f.Name);
                project.RemoveEntry(i);
            }
        }
    }
    // Frames keep their tile's entry number as a cache: entries may have moved under it.
    if (kind == FileKind::Tile)
        for (int i = 1; i <= MaxFiles; ++i)
            if (!view.File(i).IsFree() && view.File(i).Kind == FileKind::Sprite)
                ResolveSpriteFrames(project, project.File(i).Sprite);
    return fx;
}

}  // namespace qor
