// The sprites placed on a map: up to 300 placements, their animation in the editor, and the
// map description text they are written to and read back from.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/project/Project.h"

namespace qor::sprites {

constexpr int MaxMapPlacements = 300;

struct Placement {
    FixedText<20> name;
    int sprite = 0;  // FileNumber of the Sprite entry; 0 = unused slot or sprite not in the project
    int x = 0, y = 0;
    int action = 0;
    int countdown = 0;
    int currentFrame = 0;
    int firstFrame = 0;
    bool visible = true;
    // The description's own texts, written back when the sprite or its action is not in the
    // project, so that a map read and stored again loses nothing.
    std::string spriteName;
    FixedText<20> actionName;
};

// The map's size in screens and its camera start, as the MapInfo block holds them.
struct MapInfo {
    int width = 4;   // 1..4 screens of 240
    int height = 2;  // 1..2 screens of 128
    int top = 10;
    int left = 10;
};

class MapSprites {
public:
    MapSprites();

    int Count() const { return count_; }
    void SetCount(int count);
    // Placement 1..MaxMapPlacements.
    const Placement& At(int number) const { return slots_[static_cast<std::size_t>(number - 1)]; }

    // Restarts every placement's animation and appends one; false when 300 are placed.
    bool AddSprite(std::string_view name, int sprite, int action, int currentFrame, int firstFrame,
                   int x, int y, bool visible);
    // Sets name, sprite and action; when the action has a first frame also the frames, x, y and
    // visible (otherwise those keep their values).
    void ModifiySprite(const Project& project, int number, std::string_view name, int sprite,
                       int action, int x, int y, bool visible);
    void removeSprite(int number);
    void ClearSprites();
    // Each placement whose sprite is in the project remembers its sprite's and action's names,
    // so its lines stay when the sprite is removed later.
    void KeepNames(const Project& project);

    // One tick of the sprite timer for every placement.
    void Tick(const Project& project);
    // The Tile entry the placement shows now, or null.
    const ProjectFile* ShownTile(const Project& project, int number) const;

    // MapKaydet's text: one block per placement, then "Bitmaps".
    std::string DescriptionText(const Project& project) const;
    // Reads the placements of a description as the map window does (Sprite blocks, rows applied).
    void Read(const Project& project, std::string_view text);

private:
    std::vector<Placement> slots_;
    int count_ = 0;
};

// "MapInfo" and its four values, each line ended by CR LF, and the empty line after them.
std::string MapInfoText(const MapInfo& info);
// The MapInfo block of a description, or the opening values when it has none.
MapInfo ReadMapInfo(std::string_view text);
// The whole description as the map window stores it in the entry's Text.
std::string MapDescriptionText(const Project& project, const MapInfo& info,
                               const MapSprites& sprites);
// MapKaydet with the MapInfo block in front: the picture grid (960 x 256, column after column)
// into the entry's 8 blocks and the description into its Text.
void StoreMap(Project& project, int fileNumber, const std::vector<int16_t>& grid,
              const MapInfo& info, const MapSprites& sprites);
// A number as description lines hold it: a leading space when not negative.
std::string NumberLine(int value);

}  // namespace qor::sprites
