// Reading the single-variable calculator files (.89z/.9xz programs, map data files).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Result.h"

namespace qor::sim {

enum class FileSignature { Ti89, Ti92Plus, V200 };

struct VariableFile {
    FileSignature signature = FileSignature::Ti89;
    std::string folder;  // default folder of the file
    std::string name;    // variable name as stored on the calculator (lower case)
    uint8_t type = 0;    // link type: $21 assembly program, $1C user-defined, ...
    // The variable as the calculator stores it: big-endian size word N, then N bytes.
    std::vector<uint8_t> image;
};

inline constexpr uint8_t kTypeAsm = 0x21;
inline constexpr uint8_t kAsmTag = 0xF3;

// A single-variable file around `contents` (the variable without its length word).
std::vector<uint8_t> BuildVariableFile(const std::vector<uint8_t>& contents, const std::string& name,
                                       uint8_t type, FileSignature signature);
// Program contents: code, 00 00 (no relocations), F3.
std::vector<uint8_t> AsmContents(const std::vector<uint8_t>& code);

// Checks every field before use; a short, malformed or corrupt file gives a message.
Result<VariableFile> ReadVariableFile(const std::vector<uint8_t>& file);

}  // namespace qor::sim
