// Fuzzes opening a project: the input is the project file, in a folder that also holds one
// good member of every kind and one member file made of the input itself.
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/project/ProjectIO.h"
#include "core/project/ScriptedUserInterface.h"

namespace {

namespace fs = std::filesystem;

void Put(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A folder with good members named A (module), T (tile), S (sprite), B (bitmap), M (map),
// Auto (automation of M); made once per process.
const fs::path& Folder() {
    static const fs::path folder = [] {
        using namespace qor;
        const fs::path dir =
            fs::temp_directory_path() / ("qor-fuzz-open-" + std::to_string(getpid()));
        fs::create_directories(dir);
        Put(dir / "A.qor", WriteModule("Procedure MAIN:\r\n\tWaitKey"));
        TileData tile;
        tile.size = 16;
        tile.At(3, 4) = ColorBlack;
        Put(dir / "T.til", WriteTile(tile));
        SpriteData sprite = SpriteData::New("");
        sprite.frames[0].tileName.Set("T");
        Put(dir / "S.spr", WriteSprite(sprite));
        TiBitmapData bitmap;
        bitmap.width = 160;
        bitmap.height = 100;
        Put(dir / "B.tbp", WriteTiBitmap(bitmap));
        std::vector<TiBitmapData> blocks(MapBlocks);
        for (auto& b : blocks) b.width = 240, b.height = 128;
        Put(dir / "M.map",
            WriteMap("MapInfo\r\nMapWidth\r\n 1\r\nMapHeight\r\n 1\r\nScrInitTop\r\n 0\r\n"
                     "ScrInitLeft\r\n 0\r\n\r\nBitmaps\r\n",
                     blocks.data()));
        AutomationRecord record;
        record.name.Set("Auto");
        record.kind.Set("AutomationInit");
        record.mapName.Set("M");
        Put(dir / "Auto.aut", WriteAutomation(record));
        return dir;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace qor;
    static auto project = std::make_unique<Project>();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const fs::path& dir = Folder();
    // The input also stands as a member file of every kind, named X.
    for (const char* ext : {".qor", ".til", ".spr", ".tbp", ".map", ".aut"})
        Put(dir / (std::string("X") + ext), input);
    Put(dir / "fuzz.qpr", input);
    ScriptedUserInterface ui;
    Workspace ws(ui);
    (void)OpenProject(*project, ws, (dir / "fuzz.qpr").string(), "fuzz.qpr");
    const Project& view = *project;
    for (int n = 1; n <= MaxFiles; ++n) {
        const ProjectFile& f = view.File(n);
        if (f.IsFree()) continue;
        // No half-filled entry: every used entry has a kind, and its pool slots are taken.
        if (f.Kind.empty()) __builtin_trap();
        if (f.Kind == kinds::TiBitmap && view.Bitmap(f.Link).IsFree()) __builtin_trap();
        if (f.Kind == kinds::Map)
            for (int k = 0; k < MapBlocks; ++k)
                if (view.Bitmap(f.Link + k).IsFree()) __builtin_trap();
    }
    return 0;
}
