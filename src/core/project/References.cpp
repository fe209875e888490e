// References by name between tiles, sprites, maps and automation entries.
#include "core/project/References.h"

#include <algorithm>

#include "core/library/MapDescription.h"

namespace qor {

namespace {

constexpr const char* kPlaceholder = "???";

bool IsKind(const Project& project, int n, FileKind kind) {
    if (n < 1 || n > MaxFiles) return false;
    const ProjectFile& f = project.File(n);
    return !f.IsFree() && f.Kind == kind;
}

bool IsAutomation(FileKind kind) {
    return kind == FileKind::AutomationInit || kind == FileKind::AutomationRender;
}

template <typename Visit>
void ForEachUsedFrame(const SpriteData& sprite, Visit visit) {
    for (const SpriteFrame& f : sprite.frames) {
        if (f.action == 0) break;  // the first unused frame ends the list
        visit(f);
    }
}

}  // namespace

// Scans entries from 1 upward and returns the first tile whose name, cut or padded to 20 bytes,
// equals the frame's tileName, or 0 when none matches. For example, the tile "grass" becomes
// "grass" plus 15 spaces and matches a frame storing that field. Two tiles sharing their first 20
// characters resolve to the lower number.
int TileOfFrame(const Project& project, const SpriteFrame& frame) {
    for (int n = 1; n <= MaxFiles; ++n)
        if (IsKind(project, n, FileKind::Tile) &&
            FixedText<20>(project.File(n).Name) == frame.tileName)
            return n;
    return 0;
}

void ResolveSpriteFrames(const Project& project, SpriteData& sprite) {
    for (SpriteFrame& f : sprite.frames) {
        if (f.action == 0) break;
        f.tileNumber = static_cast<int16_t>(TileOfFrame(project, f));
    }
}

// Walks every occupied entry once and returns one message per broken link, each tagged with the
// entry's FileNumber.
std::vector<BrokenReference> CheckReferences(const Project& project) {
    std::vector<BrokenReference> broken;
    for (int n = 1; n <= MaxFiles; ++n) {
        const ProjectFile& e = project.File(n);
        if (e.IsFree()) continue;
        if (e.Kind == FileKind::Sprite) {
            // Collects each missing tile name once per sprite, so a tile shown in many frames
            // yields a single message.
            std::vector<std::string> missing;
            ForEachUsedFrame(e.Sprite, [&](const SpriteFrame& f) {
                const std::string tile = f.tileName.Trimmed();
                // The placeholder marks a frame with no tile yet, so it is not reported.
                if (tile == kPlaceholder || TileOfFrame(project, f) != 0) return;
                if (std::find(missing.begin(), missing.end(), tile) == missing.end())
                    missing.push_back(tile);
            });
            for (const std::string& tile : missing)
                broken.push_back({n, "The sprite " + e.Name + " shows the tile " + tile +
                                         ", which is not in the project"});
        } else if (e.Kind == FileKind::Map) {
            // The placement list comes from parsing the map's text against the project. A
            // spriteEntry of 0 means no sprite with that name was found.
            const library::MapDescription d = library::ReadMapDescription(project, e.Text);
            for (const library::SpritePlacement& p : d.placements) {
                if (p.spriteEntry == 0)
                    broken.push_back({n, "The map " + e.Name + " places " + p.name +
                                             " as the sprite " + p.spriteName +
                                             ", which is not in the project"});
                else if (p.action > project.File(p.spriteEntry).Sprite.actionCount)
                    broken.push_back({n, "The map " + e.Name + " places " + p.name +
                                             " with the action " + p.actionName +
                                             ", which the sprite " + p.spriteName + " lacks"});
            }
        } else if (IsAutomation(e.Kind) && !IsKind(project, e.Link, FileKind::Map)) {
            // IsKind also rejects a Link of 0 or out of range, so an unset link is reported here
            // too.
            broken.push_back({n, "The automation file " + e.Name + " has lost its map"});
        }
    }
    return broken;
}

// Returns the names of entries that use the target: sprites showing a tile, maps placing a sprite,
// and automation entries linked to a map. Any other target kind, or a free or out-of-range number,
// gives an empty list.
std::vector<std::string> ReferencesTo(const Project& project, int fileNumber) {
    std::vector<std::string> names;
    if (fileNumber < 1 || fileNumber > MaxFiles) return names;
    const ProjectFile& target = project.File(fileNumber);
    if (target.IsFree()) return names;
    // Built once so that each frame comparison matches the padded 20-byte field that TileOfFrame
    // uses.
    const FixedText<20> asFrame(target.Name);
    for (int n = 1; n <= MaxFiles; ++n) {
        const ProjectFile& e = project.File(n);
        // Skips the target itself.
        if (e.IsFree() || n == fileNumber) continue;
        bool refers = false;
        if (target.Kind == FileKind::Tile && e.Kind == FileKind::Sprite) {
            ForEachUsedFrame(e.Sprite,
                             [&](const SpriteFrame& f) { refers |= f.tileName == asFrame; });
        } else if (target.Kind == FileKind::Sprite && e.Kind == FileKind::Map) {
            for (const auto& p : library::ReadMapDescription(project, e.Text).placements)
                refers |= p.spriteEntry == fileNumber;
        } else if (target.Kind == FileKind::Map && IsAutomation(e.Kind)) {
            refers = e.Link == fileNumber;
        }
        if (refers) names.push_back(e.Name);
    }
    return names;
}

}  // namespace qor
