// Discard for the picture editors: the member's file read again, or the state at opening.
#include "core/graphics/EntryBaseline.h"

#include "core/project/FileIO.h"
#include "core/project/ProjectIO.h"

namespace qor::graphics {
namespace {

int LinkedBlocks(const ProjectFile& f) {
    if (f.Kind == FileKind::TiBitmap) return 1;
    if (f.Kind == FileKind::Map) return MapBlocks;
    return 0;
}

bool LinkInPool(const ProjectFile& f) {
    const int blocks = LinkedBlocks(f);
    return blocks > 0 && f.Link >= 1 && f.Link + blocks - 1 <= MaxBitmaps;
}

// Puts a member file's bytes into its entry; false with the reader's message when they are bad.
Status ReadInto(Project& project, ProjectFile& e, const std::string& bytes) {
    switch (e.Kind) {
        case FileKind::Tile: {
            auto tile = ReadTile(bytes);
            if (!tile) return Error{tile.Message()};
            e.Tile = std::move(*tile);
            e.Tile.name = e.Name;
            return {};
        }
        case FileKind::Sprite: {
            auto sprite = ReadSprite(bytes);
            if (!sprite) return Error{sprite.Message()};
            e.Sprite = std::move(*sprite);
            e.Sprite.name.Set(e.Name);
            return {};
        }
        case FileKind::TiBitmap: {
            auto bitmap = ReadTiBitmap(bytes);
            if (!bitmap) return Error{bitmap.Message()};
            project.Bitmap(e.Link) = std::move(*bitmap);
            return {};
        }
        case FileKind::Map: {
            auto map = ReadMap(bytes);
            if (!map) return Error{map.Message()};
            e.Text = std::move(map->text);
            for (int k = 0; k < MapBlocks; ++k)
                project.Bitmap(e.Link + k) = map->blocks[static_cast<std::size_t>(k)];
            return {};
        }
        default:
            return Error{"This member has no picture to bring back"};
    }
}

}  // namespace

EntryBaseline::EntryBaseline(const Project& project, int fileNumber)
    : fileNumber_(fileNumber), entry_(project.File(fileNumber)) {
    if (!LinkInPool(entry_)) return;
    for (int k = 0; k < LinkedBlocks(entry_); ++k)
        blocks_.push_back(project.Bitmap(entry_.Link + k));
}

void EntryBaseline::RestoreTaken(Project& project) const {
    ProjectFile& e = project.File(fileNumber_);
    e.Tile = entry_.Tile;
    e.Sprite = entry_.Sprite;
    e.Text = entry_.Text;
    for (std::size_t k = 0; k < blocks_.size(); ++k)
        project.Bitmap(e.Link + static_cast<int>(k)) = blocks_[k];
    e.Modified = entry_.Modified;
}

Status EntryBaseline::Restore(Project& project) const {
    if (fileNumber_ < 1 || fileNumber_ > MaxFiles) return Error{"No member to bring back"};
    ProjectFile& e = project.File(fileNumber_);
    // The entry was removed or reused since: nothing of this member is left to restore.
    if (e.IsFree() || e.Kind != entry_.Kind || e.Link != entry_.Link)
        return Error{"The member is no longer in the project"};
    if (LinkedBlocks(e) > 0 && !LinkInPool(e)) return Error{"The member has no picture"};
    if (!e.Saved || e.FullPath.empty()) {
        RestoreTaken(project);
        return {};
    }
    const auto bytes = ReadWholeFile(e.FullPath);
    Status read = bytes ? ReadInto(project, e, *bytes) : Status(Error{bytes.Message()});
    if (!read) {
        RestoreTaken(project);
        return Error{"Can't read " + e.FullPath + ": " + read.Message() +
                     ". The member is back as it was when its window opened."};
    }
    e.Modified = false;
    return {};
}

}  // namespace qor::graphics
