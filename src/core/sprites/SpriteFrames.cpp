// Frame-list operations of the sprite editor, on the plain SpriteData record.
#include "core/sprites/SpriteFrames.h"

namespace qor::sprites {
namespace {

// Frame positions run from 1 to MaxSpriteFrames.
bool InList(int position) { return position >= 1 && position <= MaxSpriteFrames; }

void MakePlaceholder(SpriteFrame& f, int action) {
    f.action = static_cast<int16_t>(action);
    f.tileName.Set("???");
    f.tileNumber = 0;
    // A frame that is shown for no tick would stop the game's animation counter.
    if (f.duration < 1) f.duration = 1;
}

bool IsTile(const Project& project, int n) {
    // Out-of-range numbers are rejected before File is called, so a frame's stored number can be
    // checked as it is.
    if (n < 1 || n > MaxFiles) return false;
    const ProjectFile& f = project.File(n);
    return !f.IsFree() && f.Kind == FileKind::Tile;
}

}  // namespace

SpriteFrame& FrameAt(SpriteData& sprite, int position) {
    // 1-based, with no range check, so the position must lie in 1..MaxSpriteFrames.
    return sprite.frames[static_cast<std::size_t>(position - 1)];
}

const SpriteFrame& FrameAt(const SpriteData& sprite, int position) {
    return sprite.frames[static_cast<std::size_t>(position - 1)];
}

int ActionAt(const SpriteData& sprite, int position) {
    // Positions outside the list give action 0, so walks like LastFrameOf and UsedFrames stop at
    // the list's ends.
    return InList(position) ? FrameAt(sprite, position).action : 0;
}

int FirstFrameOf(const SpriteData& sprite, int action) {
    if (action < 1) return 0;
    for (int p = 1; p <= MaxSpriteFrames; ++p)
        if (ActionAt(sprite, p) == action) return p;
    return 0;
}

int LastFrameOf(const SpriteData& sprite, int action) {
    int p = FirstFrameOf(sprite, action);
    if (p == 0) return 0;
    while (ActionAt(sprite, p + 1) == action) ++p;
    return p;
}

int UsedFrames(const SpriteData& sprite) {
    int p = 0;
    while (ActionAt(sprite, p + 1) != 0) ++p;
    return p;
}

FixedText<20> FrameTileName(std::string_view name) { return FixedText<20>(name); }

int ResolveFrameTile(const Project& project, SpriteFrame& frame) {
    // A tile whose 20-character name matches wins, the lowest-numbered first. A tile renamed since
    // is then found by its old number, and the frame takes its new name.
    for (int n = 1; n <= MaxFiles; ++n) {
        if (IsTile(project, n) && FrameTileName(project.File(n).Name) == frame.tileName) {
            frame.tileNumber = static_cast<int16_t>(n);
            return n;
        }
    }
    if (IsTile(project, frame.tileNumber)) {
        frame.tileName.Set(project.File(frame.tileNumber).Name);
        return frame.tileNumber;
    }
    // No tile by name or number leaves the frame unresolved.
    frame.tileNumber = 0;
    return 0;
}

const ProjectFile* FrameTile(const Project& project, const SpriteFrame& frame) {
    return IsTile(project, frame.tileNumber) ? &project.File(frame.tileNumber) : nullptr;
}

void ResolveAllFrames(const Project& project, SpriteData& sprite) {
    for (auto& f : sprite.frames) {
        // Only the used part of the list is resolved.
        if (f.action == 0) break;
        ResolveFrameTile(project, f);
    }
}

int ActionStart(const SpriteData& sprite, int action) {
    const int first = FirstFrameOf(sprite, action);
    if (first != 0) return first;
    const int used = UsedFrames(sprite);
    int start = 1;
    // An action without frames starts after the last frame of any lower-numbered action. With
    // action 1 at 1..3 and action 3 at 4..6, action 2 starts at 4.
    for (int p = 1; p <= used; ++p)
        if (ActionAt(sprite, p) < action) start = p + 1;
    return start;
}

int FramesAddedByDrop(const SpriteData& sprite, int action, int n) {
    if (ActionAt(sprite, n) == action) return 0;
    const int first = FirstFrameOf(sprite, action);
    const int last = first != 0 ? LastFrameOf(sprite, action) : ActionStart(sprite, action) - 1;
    // With frames 5..8, a drop at 11 adds 3 frames: placeholders at 9 and 10 and the tile at 11.
    // For an empty action starting at 4, a drop at 4 adds 1.
    return n - last;
}

bool DropTile(SpriteData& sprite, int action, int n, std::string_view tileName) {
    if (!InList(n) || action < 1 || n < ActionStart(sprite, action)) return false;
    const int c = FramesAddedByDrop(sprite, action, n);
    if (c > 0) {
        if (UsedFrames(sprite) + c > MaxSpriteFrames) return false;
        const int m = n - c;
        // The frames from n on are moved c places toward the end. The count was checked above, so
        // no used frame falls off the list.
        for (int p = MaxSpriteFrames; p > n; --p) FrameAt(sprite, p) = FrameAt(sprite, p - c);
        // The gap between the action's old end and n is filled with one-tick placeholders.
        for (int p = m + 1; p < n; ++p) {
            FrameAt(sprite, p).duration = 1;
            MakePlaceholder(FrameAt(sprite, p), action);
        }
    }
    SpriteFrame& f = FrameAt(sprite, n);
    f.action = static_cast<int16_t>(action);
    f.tileName = FrameTileName(tileName);
    f.tileNumber = 0;
    // A dropped tile always starts with duration 1, even when it replaces an existing frame.
    f.duration = 1;
    return true;
}

int InsertFrame(SpriteData& sprite, int action, int current) {
    const bool empty = FirstFrameOf(sprite, action) == 0;
    const int at = empty ? ActionStart(sprite, action) : current;
    if (action < 1 || !InList(at) || (!empty && ActionAt(sprite, at) != action) ||
        UsedFrames(sprite) >= MaxSpriteFrames)
        return 0;
    // Everything from at is moved one place down. The copy left at at keeps the current frame's
    // action and duration and loses its tile, so the new frame goes before the current one.
    for (int p = MaxSpriteFrames; p > at; --p) FrameAt(sprite, p) = FrameAt(sprite, p - 1);
    SpriteFrame& f = FrameAt(sprite, at);
    if (empty) {
        f.duration = 1;
        MakePlaceholder(f, action);
    }
    f.tileName.Set("???");
    f.tileNumber = 0;
    return at;
}

int RemoveFrame(SpriteData& sprite, int action, int current) {
    if (ActionAt(sprite, current) != action) return current;
    const int first = FirstFrameOf(sprite, action);
    // An action's only frame becomes a placeholder instead of being removed, so every action keeps
    // at least one frame.
    if (current == first && ActionAt(sprite, current + 1) != action) {
        MakePlaceholder(FrameAt(sprite, current), action);
        return current;
    }
    const int used = UsedFrames(sprite);
    for (int p = current; p < used; ++p) FrameAt(sprite, p) = FrameAt(sprite, p + 1);
    // The freed last frame is cleared, so the used part shrinks by one.
    FrameAt(sprite, used) = SpriteFrame{};
    // When the removed frame was the action's last, the new last frame, the one before it, is
    // returned.
    if (ActionAt(sprite, current) != action && current > 1) return current - 1;
    return current;
}

bool AddAction(SpriteData& sprite, std::string_view name) {
    const int used = UsedFrames(sprite);
    // The action count and the frame count are both checked, because the new action needs one
    // frame.
    if (sprite.actionCount >= MaxSpriteActions || used >= MaxSpriteFrames) return false;
    sprite.actionCount = static_cast<int16_t>(sprite.actionCount + 1);
    sprite.actionNames[static_cast<std::size_t>(sprite.actionCount - 1)].Set(name);
    // The new action's placeholder goes after all used frames, since its number is higher than
    // every other action's.
    SpriteFrame& f = FrameAt(sprite, used + 1);
    f.duration = 1;
    MakePlaceholder(f, sprite.actionCount);
    return true;
}

void DeleteAction(SpriteData& sprite, int action) {
    if (action < 1 || action > sprite.actionCount) return;
    const int used = UsedFrames(sprite);
    int out = 0;
    for (int p = 1; p <= used; ++p) {
        SpriteFrame f = FrameAt(sprite, p);
        if (f.action == action) continue;
        // Frames of higher-numbered actions move down one number, matching the names shifted
        // below.
        if (f.action > action) f.action = static_cast<int16_t>(f.action - 1);
        FrameAt(sprite, ++out) = f;
    }
    for (int p = out + 1; p <= used; ++p) FrameAt(sprite, p) = SpriteFrame{};
    for (int a = action; a < sprite.actionCount; ++a)
        sprite.actionNames[static_cast<std::size_t>(a - 1)] =
            sprite.actionNames[static_cast<std::size_t>(a)];
    sprite.actionNames[static_cast<std::size_t>(sprite.actionCount - 1)] = FixedText<20>();
    sprite.actionCount = static_cast<int16_t>(sprite.actionCount - 1);
}

int NextFrameInAction(const SpriteData& sprite, int action, int first, int pos) {
    // After the action's last frame the animation wraps to first.
    return ActionAt(sprite, pos + 1) == action ? pos + 1 : first;
}

}  // namespace qor::sprites
