// Picture files for qor asset import.
#include "cli/PictureFile.h"

#include <cstdint>
#include <cstdlib>

#include "core/project/FileIO.h"

namespace qor::cli {
namespace {

// No picture a calculator can show needs more; a larger file is surely something else.
constexpr std::size_t kMaxPictureBytes = 64u << 20;

// Little-endian read of four bytes starting at at, so bytes 01 02 03 04 give 0x04030201; the
// caller keeps at + 3 inside b.
uint32_t U32(const std::string& b, std::size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

// Little-endian read of two bytes, so 0x34 0x12 gives 0x1234; the caller keeps at + 1 inside b.
uint16_t U16(const std::string& b, std::size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1])
                                                                   << 8);
}

}  // namespace

std::string BmpShortfall(const std::string& bytes) {
    // Bytes without the BM signature are not judged here; the empty result leaves them to Qt.
    if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') return {};
    constexpr std::size_t kFileHeader = 14;
    // Reading the DIB header size at offset 14 needs 18 bytes.
    if (bytes.size() < kFileHeader + 4) return "its header is cut short";
    const uint32_t dibSize = U32(bytes, kFileHeader);
    const std::size_t headers = kFileHeader + dibSize;
    // Requiring the whole DIB header keeps every field read below inside the file: the 12-byte
    // header ends at 26 and its last read ends at 25, and compression at 30 is read only when
    // dibSize is at least 20.
    if (dibSize < 12 || bytes.size() < headers) return "its header is cut short";
    int64_t width = 0, height = 0;
    uint32_t bits = 0, compression = 0;
    if (dibSize == 12) {  // the old OS/2 header
        width = U16(bytes, 18);
        // Height is signed because a negative value marks a top-down picture; only its absolute
        // value counts rows below.
        height = static_cast<int16_t>(U16(bytes, 20));
        bits = U16(bytes, 24);
    } else {
        width = static_cast<int32_t>(U32(bytes, 18));
        height = static_cast<int32_t>(U32(bytes, 22));
        bits = U16(bytes, 28);
        compression = dibSize >= 20 ? U32(bytes, 30) : 0;
    }
    // Run-length and embedded JPEG or PNG data have no fixed length to check.
    if (compression != 0 && compression != 3 && compression != 6) return {};
    // Rows are padded to 4 bytes, so 10 pixels at 24 bits give (240 + 31) / 32 × 4 = 32 bytes.
    const int64_t stride = (width * bits + 31) / 32 * 4;
    // Pixel data starts at the offset stored at byte 10, so offset 54, stride 32 and height -5
    // need 54 + 160 = 214 bytes.
    const int64_t needed = int64_t{U32(bytes, 10)} + stride * std::llabs(height);
    // A width or total that is not positive comes from odd header values and is left for Qt to
    // judge rather than reported.
    if (width <= 0 || needed <= 0 || static_cast<int64_t>(bytes.size()) >= needed) return {};
    return "its pixels need " + std::to_string(needed) + " bytes and the file holds " +
           std::to_string(bytes.size());
}

Result<QImage> ReadPictureFile(const std::string& path) {
    // The read is capped at kMaxPictureBytes, so an oversized file fails here before any decoding.
    const Result<std::string> bytes = ReadWholeFile(path, kMaxPictureBytes);
    if (!bytes)
        return Error{"cannot read the picture " + path +
                     (bytes.Message() == "file not found" ? "" : ": " + bytes.Message())};
    if (const std::string shortfall = BmpShortfall(*bytes); !shortfall.empty())
        return Error{"the picture " + path + " is cut short: " + shortfall};
    QImage image;
    // The 64 MiB cap keeps the size within the int that loadFromData takes.
    if (!image.loadFromData(reinterpret_cast<const uchar*>(bytes->data()),
                            static_cast<int>(bytes->size())))
        return Error{"cannot read the picture " + path};
    return image;
}

}  // namespace qor::cli
