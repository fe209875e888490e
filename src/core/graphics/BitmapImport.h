// Turning a PC picture into a four-grey calculator picture, and adding it to the project as a
// TiBitmap entry. Pure functions: the studio's import window and `qor asset` share them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/project/Project.h"
#include "core/project/UserInterface.h"

namespace qor::graphics {

// A decoded picture, row after row, each pixel 0xRRGGBB.
struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb;

    // White outside the picture, as the paper around it.
    uint32_t At(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFF;
        return rgb[static_cast<size_t>(y * width + x)];
    }
};

enum ImportModel : int { ImportTi89 = 0, ImportTi92 = 1 };

struct ImportSettings {
    int model = ImportTi89;
    int darkness = 128;  // 0 .. 256
    int contrast = 0;    // -64 .. 64
    bool stretch = true;
};

// Target width and height of a model: 160 x 100 or 240 x 128.
int ImportWidth(int model);
int ImportHeight(int model);

// (R + G + B) / sqrt(3), rounded: 0 .. 442.
int ImportBrightness(uint32_t rgb);
// Black below D, dark grey below C + 2D, light grey below 3D - C, white above.
int16_t ImportColorCode(int brightness, int darkness, int contrast);

// The whole 240 x 128 grid (width and height 240 x 128 as the scratch picture): the model's
// area converted, the rest 0. progress, when given, gets the columns done and the total.
using ImportProgress = std::function<void(int done, int total)>;
TiBitmapData ConvertPicture(const RgbPicture& source, const ImportSettings& settings,
                            const ImportProgress& progress = {});

// Save TiBitmap: a new TiBitmap entry named `name` holding `picture` at the model's size.
// Shows the bad-name, duplicate-name or full-pool message and returns 0 when it cannot.
int AddImportedBitmap(Project& project, UserInterface& ui, const std::string& name,
                      const TiBitmapData& picture, int model);

// A picture as the calculator's screen shows it (ScreenGrey): width x height bytes, 255 white.
std::vector<uint8_t> BitmapGreys(const TiBitmapData& bitmap);

}  // namespace qor::graphics
