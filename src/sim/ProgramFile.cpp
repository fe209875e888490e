// Single-variable file reader: signature, header fields, length word and checksum.
#include "sim/ProgramFile.h"

#include <cctype>
#include <cstring>

namespace qor::sim {
namespace {

constexpr size_t kHeaderSize = 0x56;  // up to the variable's length word

uint32_t ReadLe32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

std::string FixedText(const std::vector<uint8_t>& b, size_t at, size_t length) {
    std::string text;
    for (size_t i = 0; i < length && b[at + i] != 0; ++i) text.push_back(static_cast<char>(b[at + i]));
    return text;
}

}  // namespace

std::vector<uint8_t> BuildVariableFile(const std::vector<uint8_t>& contents, const std::string& name,
                                       uint8_t type, FileSignature signature) {
    const char* text = signature == FileSignature::Ti89 ? "**TI89**" : signature == FileSignature::V200 ? "**V200**" : "**TI92P*";
    std::vector<uint8_t> f(text, text + 8);
    auto put = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) f.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    put(1, 2);
    const char folder[8] = {'m', 'a', 'i', 'n', 0, 0, 0, 0};
    f.insert(f.end(), folder, folder + 8);
    f.resize(f.size() + 40, 0);
    put(1, 2);
    put(0x52, 4);
    for (size_t i = 0; i < 8; ++i) f.push_back(i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
    f.push_back(type);
    put(0, 3);
    put(static_cast<uint32_t>(contents.size() + 90), 4);
    f.push_back(0xA5);
    f.push_back(0x5A);
    put(0, 4);
    const size_t image = f.size();
    f.push_back(static_cast<uint8_t>(contents.size() >> 8));
    f.push_back(static_cast<uint8_t>(contents.size()));
    f.insert(f.end(), contents.begin(), contents.end());
    unsigned sum = 0;
    for (size_t i = image; i < f.size(); ++i) sum += f[i];
    put(sum & 0xFFFF, 2);
    return f;
}

std::vector<uint8_t> AsmContents(const std::vector<uint8_t>& code) {
    std::vector<uint8_t> contents = code;
    contents.push_back(0);
    contents.push_back(0);
    contents.push_back(kAsmTag);
    return contents;
}

Result<VariableFile> ReadVariableFile(const std::vector<uint8_t>& file) {
    if (file.size() < kHeaderSize + 4) return Error{"not a calculator file: too short"};
    VariableFile v;
    if (std::memcmp(file.data(), "**TI89**", 8) == 0) {
        v.signature = FileSignature::Ti89;
    } else if (std::memcmp(file.data(), "**TI92P*", 8) == 0) {
        v.signature = FileSignature::Ti92Plus;
    } else if (std::memcmp(file.data(), "**V200**", 8) == 0) {
        v.signature = FileSignature::V200;
    } else {
        return Error{"not a TI-89 / TI-92 Plus file: unknown signature"};
    }
    const unsigned entries = file[0x3A] | file[0x3B] << 8;
    if (entries != 1) return Error{"only single-variable files can be loaded"};
    if (ReadLe32(file, 0x3C) != 0x52) return Error{"malformed file: bad data offset"};
    if (ReadLe32(file, 0x4C) != file.size()) return Error{"malformed file: size field does not match the file (truncated?)"};
    if (file[0x50] != 0xA5 || file[0x51] != 0x5A) return Error{"malformed file: missing A5 5A marker"};
    const size_t n = static_cast<size_t>(file[0x56]) << 8 | file[0x57];
    if (kHeaderSize + 2 + n + 2 != file.size()) return Error{"malformed file: variable length does not match the file"};
    unsigned sum = 0;
    for (size_t i = kHeaderSize; i < kHeaderSize + 2 + n; ++i) sum += file[i];
    const unsigned stored = file[file.size() - 2] | file[file.size() - 1] << 8;
    if ((sum & 0xFFFF) != stored) return Error{"corrupt file: checksum mismatch"};
    v.folder = FixedText(file, 0x0A, 8);
    v.name = FixedText(file, 0x40, 8);
    if (v.name.empty()) return Error{"malformed file: empty variable name"};
    for (char& c : v.name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    v.type = file[0x48];
    v.image.assign(file.begin() + kHeaderSize, file.begin() + static_cast<long>(kHeaderSize + 2 + n));
    if (v.type == kTypeAsm && (n < 3 || v.image.back() != kAsmTag)) {
        return Error{"malformed program: the variable does not end with the assembly tag F3"};
    }
    return v;
}

}  // namespace qor::sim
