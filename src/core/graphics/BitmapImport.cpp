// Bitmap import: brightness bands, sampling, and the new TiBitmap entry.
#include "core/graphics/BitmapImport.h"

#include <cmath>

#include "core/graphics/TileImage.h"
#include "core/project/ProjectIO.h"

namespace qor::graphics {

// ImportTi92 gives 240 by 128; any other model gets 160 by 100.
int ImportWidth(int model) { return model == ImportTi92 ? 240 : 160; }
int ImportHeight(int model) { return model == ImportTi92 ? 128 : 100; }

int ImportBrightness(uint32_t rgb) {
    const int sum = static_cast<int>(((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF));
    // The channel sum over √3 is rounded: white, 765, gives 442 and black gives 0.
    return static_cast<int>(std::lround(sum / std::sqrt(3.0)));
}

int16_t ImportColorCode(int brightness, int darkness, int contrast) {
    // Thresholds are tested in order: with darkness 100 and contrast 20, below 100 is black, below
    // 220 dark grey, below 280 light grey, and 280 or more white.
    if (brightness < darkness) return ColorBlack;
    if (brightness < contrast + 2 * darkness) return ColorDarkGrey;
    if (brightness < 3 * darkness - contrast) return ColorLightGrey;
    return ColorWhite;
}

TiBitmapData ConvertPicture(const RgbPicture& source, const ImportSettings& settings,
                            const ImportProgress& progress) {
    TiBitmapData out;
    // The result has the screen's full size; only the model's w by h area is filled below.
    out.width = ScreenWidth;
    out.height = ScreenHeight;
    const int w = ImportWidth(settings.model);
    const int h = ImportHeight(settings.model);
    // Stretched, the whole picture fills the model's screen (nearest pixel, so a picture of the
    // screen's size maps one to one); otherwise it is placed at the top-left corner as it is.
    const bool stretch = settings.stretch && source.width > 0 && source.height > 0;
    for (int x = 0; x < w; ++x) {
        // Nearest-pixel scaling in 64 bits keeps x * source.width from overflowing: a 320-wide
        // source on 160 columns reads column 2x.
        const int column = stretch ? static_cast<int>(int64_t{x} * source.width / w) : x;
        for (int y = 0; y < h; ++y) {
            const int row = stretch ? static_cast<int>(int64_t{y} * source.height / h) : y;
            const int l = ImportBrightness(source.At(column, row));
            out.At(x, y) = ImportColorCode(l, settings.darkness, settings.contrast);
        }
        // Progress, when set, is reported after each finished column as (done, total).
        if (progress) progress(x + 1, w);
    }
    return out;
}

int AddImportedBitmap(Project& project, UserInterface& ui, const std::string& name,
                      const TiBitmapData& picture, int model) {
    // A name clash adds nothing and returns 0, as does a failed AddEntry after showing its
    // message.
    if (project.FindByName(name) != 0) {
        ui.MsgBox("There is another file named " + name +
                  " in the current project. Please change its name to add it in the project.");
        return 0;
    }
    const Result<int> n = project.AddEntry(FileKind::TiBitmap, name);
    if (!n) {
        ui.MsgBox(n.Message());
        return 0;
    }
    // The new file's Link selects its bitmap record; the pixels are copied and the size is set to
    // the model's, not the screen's.
    TiBitmapData& b = project.Bitmap(project.File(*n).Link);
    b.pixels = picture.pixels;
    b.width = static_cast<int16_t>(ImportWidth(model));
    b.height = static_cast<int16_t>(ImportHeight(model));
    return *n;
}

std::vector<uint8_t> BitmapGreys(const TiBitmapData& bitmap) {
    const int w = bitmap.width, h = bitmap.height;
    // Greys are row-major at y * w + x; every cell is overwritten, so the 255 fill only sizes the
    // vector.
    std::vector<uint8_t> greys(static_cast<size_t>(w * h), 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            greys[static_cast<size_t>(y * w + x)] = ScreenGrey(bitmap.At(x, y));
    return greys;
}

}  // namespace qor::graphics
