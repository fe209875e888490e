// Helpers of the end-to-end tests: the qor command on a copy of an example project, screenshots.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdlib>

#include "TestSupport.h"

namespace qor::testing {

// Outcome of one qor run: the exit code, or -1 when the process did not exit normally, and
// everything it wrote to standard output and standard error.
struct QorRun {
    int status;
    std::string out, err;
};

// Runs the built qor command through the shell with both streams redirected into files of dir,
// then reads them back. Arguments go into the shell line as they are, so callers quote paths
// themselves, as Project() does.
inline QorRun RunQor(const std::string& args, const TempDir& dir) {
    const std::string out = dir / "out.txt", err = dir / "err.txt";
    const std::string command =
        std::string(QOR_BINARY_DIR) + "/src/cli/qor " + args + " >'" + out + "' 2>'" + err + "'";
    const int raw = std::system(command.c_str());
    return QorRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadBytes(out), ReadBytes(err)};
}

// A copy of an example project in a temporary folder.
class ExampleRun : public ::testing::Test {
protected:
    void Copy(const std::string& example, const std::string& projectFile) {
        for (const auto& e :
             fs::directory_iterator(std::string(QOR_SOURCE_DIR) + "/examples/" + example))
            fs::copy_file(e.path(), dir_.Path() / e.path().filename());
        project_ = projectFile;
    }
    // Single quotes keep a path with spaces as one word in the shell line that RunQor builds.
    std::string Project() const { return "'" + (dir_ / project_) + "'"; }
    void SetMain(const std::string& text) { WriteBytes(dir_ / "Main.qor", text); }
    std::vector<std::string> TraceLines(const std::string& out) const {
        std::vector<std::string> lines;
        std::istringstream in(out);
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
    TempDir dir_;
    std::string project_;
};

// Decodes the simulator's screenshots: 8-bit grey PNGs whose zlib stream holds stored blocks.
inline std::vector<uint8_t> ReadGreyPng(const std::string& bytes, int& width, int& height) {
    std::string idat;
    // Each PNG chunk after the 8-byte signature is a big-endian length, a 4-byte type, the data
    // and a 4-byte CRC, hence the step of 12 + length. IHDR holds width and height as its first
    // two words, and all IDAT data is joined in order.
    for (size_t p = 8; p + 8 <= bytes.size();) {
        const auto u32 = [&](size_t at) {
            return static_cast<uint32_t>(
                static_cast<uint8_t>(bytes[at]) << 24 | static_cast<uint8_t>(bytes[at + 1]) << 16 |
                static_cast<uint8_t>(bytes[at + 2]) << 8 | static_cast<uint8_t>(bytes[at + 3]));
        };
        const uint32_t length = u32(p);
        const std::string type = bytes.substr(p + 4, 4);
        if (type == "IHDR")
            width = static_cast<int>(u32(p + 8)), height = static_cast<int>(u32(p + 12));
        if (type == "IDAT") idat += bytes.substr(p + 8, length);
        p += 12 + length;
    }
    std::string raw;
    // Skips the 2-byte zlib header. A stored block is one header byte (bit 0 marks the last block,
    // bits 1 and 2 give the type) followed by little-endian LEN and NLEN, so its data starts 5
    // bytes in.
    for (size_t p = 2; p + 5 <= idat.size();) {
        const bool last = idat[p] & 1;
        EXPECT_EQ((idat[p] >> 1) & 3, 0) << "stored blocks expected";
        const size_t len = static_cast<uint8_t>(idat[p + 1]) | static_cast<uint8_t>(idat[p + 2])
                                                                   << 8;
        raw += idat.substr(p + 5, len);
        p += 5 + len;
        if (last) break;
    }
    std::vector<uint8_t> pixels;
    // Each scanline is a filter byte, which must be 0, followed by width grey bytes: with width
    // 160, row 2 starts at byte 322 and its pixels are bytes 323 to 482. Any other filter byte
    // gives an empty vector.
    for (int y = 0; y < height; ++y) {
        const size_t row = static_cast<size_t>(y) * (width + 1);
        if (row + width >= raw.size() + 1 || raw[row] != 0) return {};
        pixels.insert(pixels.end(), raw.begin() + row + 1, raw.begin() + row + 1 + width);
    }
    return pixels;
}

}  // namespace qor::testing
