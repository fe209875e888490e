// A small project for the sprite and map tests: three tiles, a sprite Hero, a map.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/project/Project.h"
#include "core/sprites/SpriteFrames.h"

namespace qor::testing {

// Only pixel (0, 0) gets the colour. The tile name is set on both the file and the tile, and the
// entry's index is returned.
inline int AddTile(Project& p, const std::string& name, int size = 8, int16_t color = ColorBlack) {
    const int n = p.FreeEntry();
    ProjectFile& f = p.File(n);
    f.Name = name;
    f.Kind = FileKind::Tile;
    f.Tile.name = name;
    f.Tile.size = static_cast<int16_t>(size);
    f.Tile.At(0, 0) = color;
    return n;
}

struct FrameSpec {
    int action;
    const char* tile;
    int duration = 1;
};

// Action names fill slots from 0 in list order, and actionCount is their number. Frames fill slots
// from 0 in list order. ResolveAllFrames runs once, after every frame is set.
inline int AddSprite(Project& p, const std::string& name,
                     std::initializer_list<const char*> actions,
                     std::initializer_list<FrameSpec> frames) {
    const int n = p.FreeEntry();
    ProjectFile& f = p.File(n);
    f.Name = name;
    f.Kind = FileKind::Sprite;
    f.Sprite = SpriteData::New(name);
    f.Sprite.frames[0] = SpriteFrame{};
    int a = 0;
    for (const char* act : actions) f.Sprite.actionNames[static_cast<std::size_t>(a++)].Set(act);
    f.Sprite.actionCount = static_cast<int16_t>(a);
    int i = 0;
    for (const FrameSpec& s : frames) {
        SpriteFrame& fr = f.Sprite.frames[static_cast<std::size_t>(i++)];
        fr.action = static_cast<int16_t>(s.action);
        fr.tileName.Set(s.tile);
        fr.duration = static_cast<int16_t>(s.duration);
    }
    sprites::ResolveAllFrames(p, f.Sprite);
    return n;
}

// FreeMapRun supplies the first of a run of bitmaps, stored in Link. Each of the MapBlocks bitmaps
// from there is sized to the screen.
inline int AddMap(Project& p, const std::string& name, const std::string& text = {}) {
    const int n = p.FreeEntry();
    ProjectFile& f = p.File(n);
    f.Name = name;
    f.Kind = FileKind::Map;
    f.Text = text;
    f.Link = static_cast<int16_t>(p.FreeMapRun());
    for (int k = 0; k < MapBlocks; ++k) {
        p.Bitmap(f.Link + k).width = ScreenWidth;
        p.Bitmap(f.Link + k).height = ScreenHeight;
    }
    return n;
}

// The frames in use as "action:tile" words, e.g. "1:A 1:??? 2:B".
inline std::string FrameList(const SpriteData& s) {
    std::string out;
    for (const auto& f : s.frames) {
        if (f.action == 0) break;
        if (!out.empty()) out += ' ';
        out += std::to_string(f.action) + ":" + f.tileName.Trimmed();
    }
    return out;
}

}  // namespace qor::testing
