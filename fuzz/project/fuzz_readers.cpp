// Fuzzes the byte-level readers; whatever a reader accepts must write back and read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/project/ProjectIO.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace qor;
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 7) {
        case 0:
            if (auto tile = ReadTile(bytes)) {
                auto again = ReadTile(WriteTile(*tile));
                Check(again.Ok() && *again == *tile);
            }
            break;
        case 1:
            if (auto sprite = ReadSprite(bytes)) {
                auto again = ReadSprite(WriteSprite(*sprite));
                Check(again.Ok() && again->frames == sprite->frames &&
                      again->actionCount == sprite->actionCount);
            }
            break;
        case 2:
            if (auto bitmap = ReadTiBitmap(bytes)) {
                auto again = ReadTiBitmap(WriteTiBitmap(*bitmap));
                Check(again.Ok() && *again == *bitmap);
            }
            break;
        case 3:
            if (auto record = ReadAutomation(bytes))
                Check(WriteAutomation(*record) == bytes.substr(0, 80));
            break;
        case 4:
            if (auto map = ReadMap(bytes)) {
                auto again = ReadMap(WriteMap(map->text, map->blocks.data()));
                Check(again.Ok() && again->text == map->text && again->blocks == map->blocks);
            }
            break;
        case 5: {
            const std::string text = ReadModule(bytes);
            Check(ReadModule(WriteModule(text)) == text);
            break;
        }
        case 6:
            if (auto content = ParseProjectFile(bytes)) {
                for (const auto& m : content->members) (void)CheckMemberFileName(m.fileName);
            }
            break;
    }
    return 0;
}
