// qor asset: pictures in and out of a project, for users who draw in other editors.
//   qor asset import PROJECT.qpr FILE --tile NAME [--replace] | --bitmap NAME [...]
//   qor asset export PROJECT.qpr NAME -o FILE.png
// Exit status: 0 done, 1 refused (a picture that does not fit, a taken or bad name, a file that
// cannot be read or written; the message on standard error), 2 bad arguments or project file.
// Each kind of asset has one row in the tables below: its import option and its functions.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/AssetBitmap.h"
#include "cli/AssetFail.h"
#include "cli/AssetTile.h"
#include "cli/Command.h"
#include "cli/ProjectLoad.h"

namespace qor::cli {
namespace {

struct Importer {
    std::string_view option;  // names the kind: --tile NAME
    int (*run)(const std::string& projectPath, const std::string& file,
               const std::vector<std::string>& options);
    const char* usage;
};
const Importer kImporters[] = {
    {"--tile", ImportTileAsset, kTileImportUsage},
    {"--bitmap", ImportBitmapAsset, kBitmapImportUsage},
};

struct Exporter {
    FileKind kind;
    int (*run)(const Project& project, int fileNumber, const std::string& outPath);
};
const Exporter kExporters[] = {
    {FileKind::Tile, ExportTileAsset},
    {FileKind::TiBitmap, ExportBitmapAsset},
};

int Usage() {
    std::fprintf(stderr, "usage:\n");
    for (const Importer& im : kImporters) std::fprintf(stderr, "  qor %s\n", im.usage);
    std::fprintf(stderr, "  qor asset export PROJECT.qpr NAME -o FILE.png\n");
    return kBadUsage;
}

int Import(const std::vector<std::string>& args) {
    if (args.size() < 2) return Usage();
    const std::vector<std::string> options(args.begin() + 2, args.end());
    for (const std::string& o : options)
        for (const Importer& im : kImporters)
            if (o == im.option) return im.run(args[0], args[1], options);
    return Usage();
}

int Export(const std::vector<std::string>& args) {
    std::string outPath;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o" && i + 1 < args.size() && outPath.empty())
            outPath = args[++i];
        else if (!args[i].starts_with("-"))
            positional.push_back(args[i]);
        else
            return Usage();
    }
    if (outPath.empty() || positional.size() != 2) return Usage();
    std::string error;
    const auto project = LoadProject(positional[0], error);
    if (!project) return AssetFail(error, kBadUsage);
    const std::string& name = positional[1];
    const int n = project->FindByName(name);
    if (n == 0) return AssetFail("there is no file named " + name + " in the project", kRefused);
    for (const Exporter& ex : kExporters)
        if (project->File(n).Kind == ex.kind) return ex.run(*project, n, outPath);
    return AssetFail(name + " is a " + std::string(KindName(project->File(n).Kind)) +
                         "; only tiles and TiBitmaps are pictures",
                     kRefused);
}

int Asset(const std::vector<std::string>& args) {
    if (args.empty()) return Usage();
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "import") return Import(rest);
    if (args[0] == "export") return Export(rest);
    return Usage();
}

const CommandRegistrar kAsset(
    "asset",
    "asset import PROJECT.qpr FILE --tile NAME [--replace] | --bitmap NAME [...]\n"
    "  qor asset export PROJECT.qpr NAME -o FILE.png",
    Asset);

}  // namespace
}  // namespace qor::cli
