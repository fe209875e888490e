// The single-variable calculator file (.89z / .9xz): one writer and one checked reader, used by
// the build, the simulator and the tests. Layout: docs/formats/program-file.md.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Result.h"
#include "core/calc/Model.h"

namespace qor {

enum class FileSignature { Ti89, Ti92Plus, V200 };

// The model a file's signature is for (a V200 runs TI-92 Plus programs).
constexpr CalcModel ModelOf(FileSignature s) {
    return s == FileSignature::Ti89 ? CalcModel::Ti89 : CalcModel::Ti92Plus;
}
constexpr FileSignature SignatureOf(CalcModel m) {
    return m == CalcModel::Ti89 ? FileSignature::Ti89 : FileSignature::Ti92Plus;
}

inline constexpr uint8_t kTypeAsm = 0x21;   // assembly program
inline constexpr uint8_t kTypeUser = 0x1C;  // user-defined type (map data)
inline constexpr uint8_t kAsmTag = 0xF3;    // last byte of a program variable

struct VariableFileSpec {
    std::string name;  // cut to 8 bytes
    uint8_t type = kTypeAsm;
    std::string folder{"main\0\0\0\0", 8};  // 8 bytes
};

// A single-variable file around contents (the variable's bytes after its length word).
std::string WriteVariableFile(FileSignature signature, const VariableFileSpec& spec,
                              std::string_view contents);
inline std::string WriteVariableFile(CalcModel model, const VariableFileSpec& spec,
                                     std::string_view contents) {
    return WriteVariableFile(SignatureOf(model), spec, contents);
}

// Program contents without relocations: code, 00 00, kAsmTag.
std::string AsmContents(std::string_view code);

// What the reader found in a file.
struct CalcVariable {
    FileSignature signature = FileSignature::Ti89;
    std::string folder;  // default folder of the file
    std::string name;    // variable name as stored on the calculator (lower case)
    uint8_t type = 0;    // link type: kTypeAsm, kTypeUser, ...
    // The variable as the calculator stores it: big-endian size word N, then N bytes.
    std::vector<uint8_t> image;
};

// Checks every field before use; a short, malformed or corrupt file gives a message.
Result<CalcVariable> ReadVariableFile(const std::vector<uint8_t>& file);

}  // namespace qor
