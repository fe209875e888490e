// qor asset for tiles: QImage reads and writes the PNG, the tile model converts the pixels, the
// tile file is written beside the project and the project file gains the member line.
#include "cli/AssetTile.h"

#include <QBuffer>
#include <QImage>
#include <QString>

#include <cstdio>
#include <cstring>

#include "cli/AssetFail.h"
#include "cli/PictureFile.h"
#include "cli/ProjectLoad.h"
#include "core/graphics/TileImage.h"
#include "core/project/FileIO.h"
#include "core/project/ProjectIO.h"

namespace qor::cli {
namespace {

graphics::RgbaPicture ReadRgba(const QImage& image) {
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    graphics::RgbaPicture p;
    p.width = rgba.width();
    p.height = rgba.height();
    p.bytes.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 4);
    for (int y = 0; y < p.height; ++y)
        std::memcpy(&p.bytes[static_cast<size_t>(y) * static_cast<size_t>(p.width) * 4],
                    rgba.constScanLine(y), static_cast<size_t>(p.width) * 4);
    return p;
}

// Adds the member line to the project file, keeping the members it lists now (also those that
// did not load) in their order; nothing else in the folder is rewritten.
Status AddMemberLine(const Project& project, const std::string& name, const std::string& fileName) {
    const std::string& path = project.Settings.ProjectPath;
    const Result<std::string> text = ReadWholeFile(path);
    if (!text) return Error{text.Message()};
    const Result<ProjectFileContent> content = ParseProjectFile(*text);
    if (!content) return Error{path + ": " + content.Message()};
    std::vector<ProjectFileMember> members = content->members;
    members.push_back({name, fileName, true});
    if (auto error = WriteFileAtomic(path, WriteProjectFile(project.Settings, members), true))
        return Error{path + ": " + error->description};
    return Status::Success();
}

// The entry that takes the tile: with replace the existing Tile of that name, else a new one.
Result<int> TargetEntry(Project& project, const std::string& name, bool replace) {
    if (const int n = project.FindByName(name); n != 0 && replace) {
        if (project.File(n).Kind != FileKind::Tile)
            return Error{name + " is a " + std::string(KindName(project.File(n).Kind)) +
                         ", not a Tile: it cannot be replaced by a tile"};
        return n;
    }
    return project.AddEntry(FileKind::Tile, name);
}

}  // namespace

int ImportTileAsset(const std::string& projectPath, const std::string& file,
                    const std::vector<std::string>& options) {
    std::string name;
    bool replace = false;
    for (size_t i = 0; i < options.size(); ++i) {
        if (options[i] == "--tile" && i + 1 < options.size() && name.empty())
            name = options[++i];
        else if (options[i] == "--replace")
            replace = true;
        else
            return AssetFail("unknown option " + options[i] + "\nusage: qor " + kTileImportUsage,
                             kBadUsage);
    }
    if (name.empty())
        return AssetFail(std::string("--tile needs a name\nusage: qor ") + kTileImportUsage,
                         kBadUsage);
    std::string error;
    const auto project = LoadProject(projectPath, error);
    if (!project) return AssetFail(error, kBadUsage);

    const Result<QImage> image = ReadPictureFile(file);
    if (!image) return AssetFail(image.Message(), kRefused);
    const Result<TileData> tile = graphics::TileFromPicture(ReadRgba(*image));
    if (!tile) return AssetFail(file + ": " + tile.Message(), kRefused);
    const Result<int> target = TargetEntry(*project, name, replace);
    if (!target) return AssetFail(target.Message(), kRefused);

    ProjectFile& entry = project->File(*target);
    const bool added = entry.FileName.empty();
    if (added) entry.FileName = name + std::string(KindExtension(FileKind::Tile));
    // Every member file lives in the project folder, as a save in the studio would put it.
    const std::string filePath = project->Settings.ProjectFolder() + entry.FileName;
    if (auto written = WriteFileAtomic(filePath, WriteTile(*tile), true))
        return AssetFail(filePath + ": " + written->description, kRefused);
    if (added) {
        if (const Status s = AddMemberLine(*project, entry.Name, entry.FileName); !s)
            return AssetFail(s.Message(), kRefused);
    }
    std::printf("%s: Tile %d x %d%s\n", name.c_str(), tile->size, tile->size,
                added ? "" : " (replaced)");
    return kDone;
}

int ExportTileAsset(const Project& project, int fileNumber, const std::string& outPath) {
    const graphics::RgbaPicture p = graphics::PictureOfTile(project.File(fileNumber).Tile);
    QImage image(p.width, p.height, QImage::Format_RGBA8888);
    for (int y = 0; y < p.height; ++y)
        std::memcpy(image.scanLine(y),
                    &p.bytes[static_cast<size_t>(y) * static_cast<size_t>(p.width) * 4],
                    static_cast<size_t>(p.width) * 4);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return AssetFail("cannot encode " + outPath, kRefused);
    if (auto error = WriteFileAtomic(outPath, bytes.toStdString()))
        return AssetFail(outPath + ": " + error->description, kRefused);
    return kDone;
}

}  // namespace qor::cli
