// Reading of a map's description text: its size, camera start and the sprites placed on it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/project/Project.h"

namespace qor::library {

constexpr int MaxPlacements = 300;

struct SpritePlacement {
    std::string name;        // the placement's name without trailing blanks: names its variables
    std::string spriteName;  // Name of the sprite file
    int spriteEntry = 0;     // FileNumber of that sprite, 0 when the project has none of that name
    int x = 0, y = 0;
    std::string actionName;  // without trailing blanks
    int action = 0;  // 1..actionCount, or actionCount + 1 when the sprite has no such action
    bool visible = false;
};

struct MapDescription {
    bool hasInfo = false;  // a complete MapInfo block was read
    int width = 0;         // in screens of 240 x 128
    int height = 0;
    int initTop = 0;                          // initial cam.y
    int initLeft = 0;                         // initial cam.x
    std::vector<SpritePlacement> placements;  // in text order, at most MaxPlacements
    bool tooManyPlacements = false;
};

// Reads the description text (lines ended by CR LF). Sprite files are looked up in project.
MapDescription ReadMapDescription(const Project& project, std::string_view text);

// Numeric value of a description line, rounded to the nearest integer (halves to even).
int LineValue(std::string_view line);

// The name of the map's data variable on the calculator: the map's Name cut to 8 characters, as
// the map data file stores it, in lower case because the calculator keeps variable names in lower
// case. The program looks the variable up by this name.
std::string MapVariableName(std::string_view mapName);

}  // namespace qor::library
