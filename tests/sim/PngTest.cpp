// The PNG writer: chunk layout, CRCs, and stored deflate blocks that give back the pixels.
#include <gtest/gtest.h>

#include <cstring>

#include "sim/Png.h"

namespace qor::sim {
namespace {

// Reads a big-endian 32-bit value, as PNG stores chunk lengths, CRCs and IHDR sizes.
uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

// Standard bitwise CRC-32 with the reflected polynomial 0xEDB88320, computed independently so the
// writer's chunk CRCs can be checked against it.
uint32_t Crc(const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

TEST(Png, EncodesGreyPixelsInStoredBlocks) {
    // 3x2 is the smallest useful case. 240x300 gives 241 * 300 = 72300 filtered bytes, more than
    // one stored block's 65535-byte limit, so the writer must split it into several blocks.
    for (const auto& [width, height] : {std::pair{3, 2}, std::pair{240, 300}}) {
        SCOPED_TRACE(width * height);
        std::vector<uint8_t> pixels(static_cast<size_t>(width * height));
        // i * 7 wraps modulo 256, so the pixels cover many grey levels.
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
        const std::vector<uint8_t> png = EncodeGreyPng(pixels, width, height);
        ASSERT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
        size_t at = 8;
        std::vector<uint8_t> zlib;
        std::vector<std::string> chunks;
        // Each chunk needs at least 12 bytes: length, type and CRC around its data.
        while (at + 12 <= png.size()) {
            const uint32_t length = Be32(png, at);
            const std::string type(png.begin() + static_cast<long>(at + 4),
                                   png.begin() + static_cast<long>(at + 8));
            chunks.push_back(type);
            // A chunk's CRC covers its type and data, which is length + 4 bytes starting after the
            // length field.
            EXPECT_EQ(Be32(png, at + 8 + length), Crc(&png[at + 4], length + 4)) << type;
            if (type == "IHDR") {
                EXPECT_EQ(Be32(png, at + 8), static_cast<uint32_t>(width));
                EXPECT_EQ(Be32(png, at + 12), static_cast<uint32_t>(height));
                EXPECT_EQ(png[at + 16], 8);  // bit depth
                EXPECT_EQ(png[at + 17], 0);  // greyscale
            }
            if (type == "IDAT")
                zlib.insert(zlib.end(), png.begin() + static_cast<long>(at + 8),
                            png.begin() + static_cast<long>(at + 8 + length));
            at += 12 + length;
        }
        EXPECT_EQ(chunks, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
        // Inflate the stored blocks by hand and compare the rows.
        std::vector<uint8_t> raw;
        // Skips the two-byte zlib header to reach the first deflate block.
        size_t z = 2;
        bool last = false;
        while (!last && z + 5 <= zlib.size()) {
            // Bit 0 of a block header marks the final block. Bits 1-2 give the block type, and 0
            // means stored.
            last = zlib[z] & 1;
            EXPECT_EQ(zlib[z] & 6, 0);  // stored
            // LEN is little-endian and is followed by NLEN, its ones' complement. A mismatch means
            // a corrupt block.
            const size_t len = zlib[z + 1] | zlib[z + 2] << 8;
            EXPECT_EQ(len ^ 0xFFFF, static_cast<size_t>(zlib[z + 3] | zlib[z + 4] << 8));
            raw.insert(raw.end(), zlib.begin() + static_cast<long>(z + 5),
                       zlib.begin() + static_cast<long>(z + 5 + len));
            z += 5 + len;
        }
        // Each row is preceded by a filter-type byte, so 3x2 gives (3 + 1) * 2 = 8 bytes.
        ASSERT_EQ(raw.size(), static_cast<size_t>((width + 1) * height));
        // Adler-32 over the inflated bytes, modulo 65521. The writer must store it big-endian
        // right after the last block.
        uint32_t a = 1, b = 0;
        for (uint8_t byte : raw) {
            a = (a + byte) % 65521;
            b = (b + a) % 65521;
        }
        EXPECT_EQ(Be32(zlib, z), b << 16 | a);
        for (int y = 0; y < height; ++y) {
            // Filter byte 0 means the row is stored unfiltered, so it must match the pixels
            // exactly.
            EXPECT_EQ(raw[static_cast<size_t>(y * (width + 1))], 0);
            EXPECT_TRUE(std::equal(pixels.begin() + y * width, pixels.begin() + (y + 1) * width,
                                   raw.begin() + y * (width + 1) + 1));
        }
    }
}

}  // namespace
}  // namespace qor::sim
