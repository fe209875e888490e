// qor asset for TiBitmaps: QImage reads the picture, the import window's own conversion turns it
// into the four greys, the project's writers save it.
#include "cli/AssetBitmap.h"

#include <QImage>
#include <QString>

#include <charconv>
#include <cstdio>

#include "cli/AssetFail.h"
#include "cli/PictureFile.h"
#include "cli/ProjectLoad.h"
#include "core/graphics/BitmapImport.h"
#include "core/project/ProjectIO.h"
#include "core/project/ScriptedUserInterface.h"
#include "sim/Png.h"

namespace qor::cli {
namespace {

// Succeeds only when from_chars consumes the whole text and the value lies in low..high, so "12x"
// and "" fail while "256" passes for 0..256; out may hold a parsed value even when the result is
// false.
bool ReadInt(const std::string& text, int low, int high, int& out) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && out >= low && out <= high;
}

// The import settings and name from the options; an empty error when they are good.
std::string ReadOptions(const std::vector<std::string>& options, graphics::ImportSettings& s,
                        std::string& name) {
    // Options may come in any order and may repeat, so a later --bitmap or --model overwrites an
    // earlier one.
    for (size_t i = 0; i < options.size(); ++i) {
        const std::string& o = options[i];
        if (o == "--no-stretch") {
            s.stretch = false;
            continue;
        }
        // Every option except --no-stretch takes the next argument as its value and skips past it;
        // one left with nothing after it ends the scan here.
        if (i + 1 >= options.size()) return o + " needs a value";
        const std::string& v = options[++i];
        if (o == "--bitmap")
            name = v;
        else if (o == "--model" && (v == "89" || v == "92p"))
            s.model = v == "89" ? graphics::ImportTi89 : graphics::ImportTi92;
        else if (o == "--model")
            return "--model takes 89 or 92p";
        else if (o == "--darkness") {
            if (!ReadInt(v, 0, 256, s.darkness)) return "--darkness takes 0 to 256";
        } else if (o == "--contrast") {
            if (!ReadInt(v, -64, 64, s.contrast)) return "--contrast takes -64 to 64";
        } else
            return "unknown option " + o;
    }
    // Even when every option parsed, there is no success without a --bitmap name.
    return name.empty() ? "--bitmap needs a name" : std::string();
}

graphics::RgbPicture ReadPicture(const QImage& image) {
    // Converting to RGB32 first lets every source format be read pixel by pixel the same way.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    graphics::RgbPicture p;
    p.width = rgb.width();
    p.height = rgb.height();
    p.rgb.reserve(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
    // Row-major, y outer, so pixel (x, y) lands at index y × width + x, e.g. (3, 1) of a 10-wide
    // picture at 13; the mask drops the top byte of each pixel.
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) p.rgb.push_back(rgb.pixel(x, y) & 0xFFFFFF);
    return p;
}

}  // namespace

int ImportBitmapAsset(const std::string& projectPath, const std::string& file,
                      const std::vector<std::string>& options) {
    graphics::ImportSettings settings;
    std::string name;
    // Options are checked before the project is opened, so bad arguments exit with kBadUsage
    // without loading anything.
    if (const std::string bad = ReadOptions(options, settings, name); !bad.empty())
        return AssetFail(bad + "\nusage: qor " + kBitmapImportUsage, kBadUsage);
    std::string error;
    const auto project = LoadProject(projectPath, error);
    if (!project) return AssetFail(error, kBadUsage);
    // The name is checked only once the project has loaded, and a bad name is refused with
    // kRefused rather than counted as a usage error.
    if (const Status ok = CheckMemberFileName(name); !ok) return AssetFail(ok.Message(), kRefused);
    const Result<QImage> image = ReadPictureFile(file);
    if (!image) return AssetFail(image.Message(), kRefused);

    const TiBitmapData picture = graphics::ConvertPicture(ReadPicture(*image), settings);
    ScriptedUserInterface ui;
    const int entry = graphics::AddImportedBitmap(*project, ui, name, picture, settings.model);
    // The import's messages are printed whether it succeeded or not, so a refusal explains itself
    // before the exit status.
    for (const auto& m : ui.messages) std::fprintf(stderr, "%s\n", m.text.c_str());
    if (entry == 0) return kRefused;
    Workspace ws{ui};
    // The .tbp path in the project folder is queued on ui before SaveProject, which saves through
    // ws and therefore through ui.
    ui.savePaths.push_back(project->Settings.ProjectFolder() + name + ".tbp");
    // Any outcome other than Saved counts as failure; the collected messages are printed before
    // the failure line.
    if (SaveProject(*project, ws) != SaveOutcome::Saved) {
        for (const auto& m : ui.messages) std::fprintf(stderr, "%s\n", m.text.c_str());
        return AssetFail("the project was not saved", kRefused);
    }
    // The size reported is the model's import size, not the size of the source picture.
    std::printf("%s: TiBitmap %d x %d\n", name.c_str(), graphics::ImportWidth(settings.model),
                graphics::ImportHeight(settings.model));
    return kDone;
}

int ExportBitmapAsset(const Project& project, int fileNumber, const std::string& outPath) {
    const ProjectFile& f = project.File(fileNumber);
    // Link is checked against 1..MaxBitmaps before Bitmap(f.Link) is called, and a free slot
    // counts as having no picture.
    if (f.Link < 1 || f.Link > MaxBitmaps || project.Bitmap(f.Link).IsFree())
        return AssetFail(f.Name + " has no picture", kRefused);
    const TiBitmapData& b = project.Bitmap(f.Link);
    const Status written = sim::WriteGreyPng(outPath, graphics::BitmapGreys(b), b.width, b.height);
    if (!written) return AssetFail(written.Message(), kRefused);
    return kDone;
}

}  // namespace qor::cli
