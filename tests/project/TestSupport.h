// Helpers of the project tests: temporary folders, file bytes, recording hooks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/project/ProjectIO.h"
#include "core/project/ScriptedUserInterface.h"
#include "support/Files.h"

namespace qor::testing {

namespace fs = std::filesystem;

using TempDir = test::TempDir;

// These wrap test::ReadFile and test::WriteFile, with bytes held in a std::string.
inline std::string ReadBytes(const std::string& path) { return test::ReadFile(path); }

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    test::WriteFile(path, bytes);
}

// The path joins QOR_TEST_DATA_DIR and name with "/".
inline std::string DataFile(const std::string& name) {
    return std::string(QOR_TEST_DATA_DIR) + "/" + name;
}

// This reads a little-endian signed 16-bit value, low byte first; bytes FE FF give -2. offset + 1
// must lie inside bytes.
inline int16_t I16At(const std::string& bytes, std::size_t offset) {
    return static_cast<int16_t>(static_cast<uint8_t>(bytes[offset]) |
                                (static_cast<uint8_t>(bytes[offset + 1]) << 8));
}

// This is the inverse of I16At: -2 becomes 0xFFFE and is written as FE then FF. Values outside the
// int16 range wrap.
inline std::string I16(int v) {
    const auto u = static_cast<uint16_t>(static_cast<int16_t>(v));
    return std::string{static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
}

// Records every hook call as a short line.
class RecordingHooks : public WorkspaceHooks {
public:
    // Hook calls are kept in the order made, e.g. "store 2", "module 3", "rename a b".
    std::vector<std::string> calls;
    void CloseAllChildWindows() override { calls.push_back("close"); }
    void RefreshExplorer() override { calls.push_back("explorer"); }
    void RefreshTileLists() override { calls.push_back("tiles"); }
    void OpenModuleEditor(int n) override { calls.push_back("module " + std::to_string(n)); }
    void OpenScreenWindow(int n) override { calls.push_back("screen " + std::to_string(n)); }
    void StoreEditorText(int n) override { calls.push_back("store " + std::to_string(n)); }
    void RenameWindows(const std::string& from, const std::string& to) override {
        calls.push_back("rename " + from + " " + to);
    }
};

// A map description as the map editor writes it, with the given sprite placements.
inline std::string MapText(const std::vector<std::string>& spriteNames = {}) {
    // The header gives a map 2 wide and 1 high, starting at top 0 and left 8, with CRLF line ends.
    std::string t =
        "MapInfo\r\nMapWidth\r\n 2\r\nMapHeight\r\n 1\r\nScrInitTop\r\n 0\r\nScrInitLeft\r\n "
        "8\r\n\r\n";
    // Each placement is named "p" + s, uses sprite s at 10, 20 with action Action_1, and both
    // names are padded by FixedText<20>.
    for (const auto& s : spriteNames)
        t += "Sprite\r\n" + FixedText<20>("p" + s).Str() + "\r\n" + s + "\r\n 10\r\n 20\r\n" +
             FixedText<20>("Action_1").Str() + "\r\nTrue\r\n\r\n";
    return t + "Bitmaps\r\n";
}

// Each of the MapBlocks blocks is 240 x 128 and gets one pixel at (k, 2k) set to 1 + k % 4; block
// 5 gets 2 at (5, 10). The distinct spots show which block ended up where.
inline std::vector<TiBitmapData> MapBlocksFilled() {
    std::vector<TiBitmapData> blocks(MapBlocks);
    for (int k = 0; k < MapBlocks; ++k) {
        blocks[static_cast<std::size_t>(k)].width = 240;
        blocks[static_cast<std::size_t>(k)].height = 128;
        blocks[static_cast<std::size_t>(k)].At(k, 2 * k) = static_cast<int16_t>(1 + k % 4);
    }
    return blocks;
}

}  // namespace qor::testing
