// Sprite placements of a map, their editor animation and the description text.
#include "core/sprites/MapSprites.h"

#include <algorithm>

#include "core/graphics/MapPicture.h"
#include "core/library/MapDescription.h"
#include "core/sprites/SpriteFrames.h"

namespace qor::sprites {
namespace {

// Sprite data of entry n, or null when n is outside 1..MaxFiles, free or not a sprite; a placement
// with sprite 0 resolves to null.
const SpriteData* SpriteOf(const Project& project, int n) {
    if (n < 1 || n > MaxFiles) return nullptr;
    const ProjectFile& f = project.File(n);
    return !f.IsFree() && f.Kind == FileKind::Sprite ? &f.Sprite : nullptr;
}

}  // namespace

// Non-negative values get a leading space, so 5 gives " 5" and -3 gives "-3".
std::string NumberLine(int value) { return (value >= 0 ? " " : "") + std::to_string(value); }

// All MaxMapPlacements slots exist from the start; count_ marks how many at the front are in use.
MapSprites::MapSprites() : slots_(MaxMapPlacements) {}

void MapSprites::SetCount(int count) { count_ = std::clamp(count, 0, MaxMapPlacements); }

bool MapSprites::AddSprite(std::string_view name, int sprite, int action, int /*currentFrame*/,
                           int firstFrame, int x, int y, bool visible) {
    if (count_ >= MaxMapPlacements) return false;
    // Every placement already there restarts at its first frame, so old and new placements animate
    // from the same start.
    for (int i = 0; i < count_; ++i)
        slots_[static_cast<std::size_t>(i)].currentFrame =
            slots_[static_cast<std::size_t>(i)].firstFrame;
    Placement& p = slots_[static_cast<std::size_t>(count_++)];
    // Clearing the slot drops names kept from an earlier placement there; the currentFrame
    // argument is not used.
    p = Placement{};
    p.name.Set(name);
    p.sprite = sprite;
    p.action = action;
    p.firstFrame = firstFrame;
    p.currentFrame = firstFrame;
    p.countdown = 0;
    p.x = x;
    p.y = y;
    p.visible = visible;
    return true;
}

void MapSprites::ModifiySprite(const Project& project, int number, std::string_view name,
                               int sprite, int action, int x, int y, bool visible) {
    // number is 1-based and is checked against the slot count, not against count_.
    if (number < 1 || number > MaxMapPlacements) return;
    Placement& p = slots_[static_cast<std::size_t>(number - 1)];
    p.name.Set(name);
    p.sprite = sprite;
    p.action = action;
    const SpriteData* s = SpriteOf(project, sprite);
    const int first = s ? FirstFrameOf(*s, action) : 0;
    // When the sprite does not resolve or FirstFrameOf gives 0, the name, sprite and action have
    // already changed, but frames, position and visibility keep their old values.
    if (first == 0) return;
    p.firstFrame = first;
    p.currentFrame = first;
    p.x = x;
    p.y = y;
    p.visible = visible;
}

void MapSprites::removeSprite(int number) {
    if (count_ == 0 || number < 1 || number > MaxMapPlacements) return;
    // For number 2, the slots from index 2 onward shift down over index 1, and the freed last slot
    // is cleared.
    std::move(slots_.begin() + number, slots_.end(), slots_.begin() + number - 1);
    slots_.back() = Placement{};
    --count_;
}

void MapSprites::ClearSprites() {
    std::fill(slots_.begin(), slots_.end(), Placement{});
    count_ = 0;
}

// Copies the current entry name and action name into each placement whose sprite still resolves,
// so DescriptionText can still write them after that sprite is gone.
void MapSprites::KeepNames(const Project& project) {
    for (int i = 0; i < count_; ++i) {
        Placement& p = slots_[static_cast<std::size_t>(i)];
        const SpriteData* s = SpriteOf(project, p.sprite);
        if (!s) continue;
        p.spriteName = project.File(p.sprite).Name;
        if (p.action >= 1 && p.action <= s->actionCount)
            p.actionName = s->actionNames[static_cast<std::size_t>(p.action - 1)];
    }
}

void MapSprites::Tick(const Project& project) {
    for (int i = 0; i < count_; ++i) {
        Placement& p = slots_[static_cast<std::size_t>(i)];
        const SpriteData* s = SpriteOf(project, p.sprite);
        // Placements whose sprite is missing, or whose current frame belongs to no action, stay on
        // their frame.
        if (!s || ActionAt(*s, p.currentFrame) == 0) continue;
        if (p.countdown > 1) {
            --p.countdown;
            continue;
        }
        // The countdown comes from the frame being left and is at least 1. A duration of 3 sets it
        // to 2, so the next tick only counts down and the one after advances.
        p.countdown = std::max(1, FrameAt(*s, p.currentFrame).duration - 1);
        p.currentFrame = NextFrameInAction(*s, p.action, p.firstFrame, p.currentFrame);
    }
}

const ProjectFile* MapSprites::ShownTile(const Project& project, int number) const {
    const Placement& p = At(number);
    const SpriteData* s = SpriteOf(project, p.sprite);
    // Also null when the current frame is no longer in the placement's action, for example after
    // that sprite's actions were edited.
    if (!s || ActionAt(*s, p.currentFrame) != p.action) return nullptr;
    return FrameTile(project, FrameAt(*s, p.currentFrame));
}

// Each placement becomes seven lines and a blank one: Sprite, its name, the sprite name, x, y, the
// action name, then True or False. Resolved sprites write their live names; the others write the
// kept ones.
std::string MapSprites::DescriptionText(const Project& project) const {
    std::string text;
    for (int i = 0; i < count_; ++i) {
        const Placement& p = slots_[static_cast<std::size_t>(i)];
        const SpriteData* s = SpriteOf(project, p.sprite);
        const std::string sprite = s ? project.File(p.sprite).Name : p.spriteName;
        const std::string action =
            s && p.action >= 1 && p.action <= s->actionCount
                ? s->actionNames[static_cast<std::size_t>(p.action - 1)].Str()
                : p.actionName.Str();
        text += "Sprite\r\n" + p.name.Str() + "\r\n" + sprite + "\r\n" + NumberLine(p.x) + "\r\n" +
                NumberLine(p.y) + "\r\n" + action + "\r\n" + (p.visible ? "True" : "False") +
                "\r\n\r\n";
    }
    // The text ends with a Bitmaps line, even when there are no placements.
    return text + "Bitmaps\r\n";
}

void MapSprites::Read(const Project& project, std::string_view text) {
    ClearSprites();
    const library::MapDescription d = library::ReadMapDescription(project, text);
    for (const library::SpritePlacement& r : d.placements) {
        // Placements past MaxMapPlacements are dropped without notice.
        if (count_ >= MaxMapPlacements) break;
        Placement& p = slots_[static_cast<std::size_t>(count_++)];
        p.name.Set(r.name);
        p.spriteName = r.spriteName;
        p.actionName.Set(r.actionName);
        p.sprite = r.spriteEntry;
        p.action = r.action;
        p.x = r.x;
        p.y = r.y;
        p.visible = r.visible;
        const SpriteData* s = SpriteOf(project, p.sprite);
        // An unresolved sprite leaves both firstFrame and currentFrame at 0.
        p.firstFrame = s ? FirstFrameOf(*s, p.action) : 0;
        p.currentFrame = p.firstFrame;
    }
}

std::string MapInfoText(const MapInfo& info) {
    return "MapInfo\r\nMapWidth\r\n" + NumberLine(info.width) + "\r\nMapHeight\r\n" +
           NumberLine(info.height) + "\r\nScrInitTop\r\n" + NumberLine(info.top) +
           "\r\nScrInitLeft\r\n" + NumberLine(info.left) + "\r\n\r\n";
}

MapInfo ReadMapInfo(std::string_view text) {
    // An empty Project is enough here because only the MapInfo block is taken from the parse.
    static const Project empty;  // MapInfo needs no sprite look-ups
    const library::MapDescription d = library::ReadMapDescription(empty, text);
    MapInfo info;
    if (!d.hasInfo) return info;
    // A stored width of 7 becomes 4 and a height of 0 becomes 1; the camera values pass through as
    // read.
    info.width = std::clamp(d.width, 1, 4);
    info.height = std::clamp(d.height, 1, 2);
    info.top = d.initTop;
    info.left = d.initLeft;
    return info;
}

std::string MapDescriptionText(const Project& project, const MapInfo& info,
                               const MapSprites& sprites) {
    return MapInfoText(info) + sprites.DescriptionText(project);
}

void StoreMap(Project& project, int fileNumber, const std::vector<int16_t>& grid,
              const MapInfo& info, const MapSprites& sprites) {
    ProjectFile& entry = project.File(fileNumber);
    // Ignored when the entry is free or no map. Otherwise the entry is marked modified without any
    // change check; MapDocument::Store makes that check before calling.
    if (entry.IsFree() || entry.Kind != FileKind::Map) return;
    graphics::WriteMapBlocks(project, entry.Link, grid);
    entry.Text = MapDescriptionText(project, info, sprites);
    entry.Modified = true;
}

}  // namespace qor::sprites
