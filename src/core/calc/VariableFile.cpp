// The single-variable file: signature, header fields, length word and checksum.
#include "core/calc/VariableFile.h"

#include <cctype>
#include <cstring>

namespace qor {
namespace {

// Bytes before the variable's big-endian length word, which the writer puts at 0x56 and the reader
// reads there.
constexpr std::size_t kHeaderSize = 0x56;  // up to the variable's length word

const char* SignatureText(FileSignature s) {
    return s == FileSignature::Ti89   ? "**TI89**"
           : s == FileSignature::V200 ? "**V200**"
                                      : "**TI92P*";
}

// Two bytes, high first: 0x1234 gives 12 34.
void PutWord(std::string& s, uint32_t w) {
    s.push_back(static_cast<char>(w >> 8 & 0xFF));
    s.push_back(static_cast<char>(w & 0xFF));
}

// The low bytes of v, least significant first: PutLittle(s, 0x52, 4) gives 52 00 00 00.
void PutLittle(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
}

uint32_t ReadLe32(const std::vector<uint8_t>& b, std::size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Stops at the first NUL, so the padding of an 8-byte field is dropped.
std::string FixedText(const std::vector<uint8_t>& b, std::size_t at, std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length && b[at + i] != 0; ++i)
        text.push_back(static_cast<char>(b[at + i]));
    return text;
}

}  // namespace

std::string WriteVariableFile(FileSignature signature, const VariableFileSpec& spec,
                              std::string_view contents) {
    const auto n = static_cast<uint32_t>(contents.size());
    std::string f;
    f.reserve(contents.size() + 90);
    f += SignatureText(signature);
    PutLittle(f, 1, 2);
    std::string folder = spec.folder.substr(0, 8);
    folder.resize(8, '\0');
    f += folder;
    f.append(40, '\0');
    PutLittle(f, 1, 2);     // one entry
    PutLittle(f, 0x52, 4);  // offset of its data
    std::string name = spec.name.substr(0, 8);
    name.resize(8, '\0');
    f += name;
    f += static_cast<char>(spec.type);
    PutLittle(f, 0, 3);
    // The whole file: 0x58 bytes up to the contents, the contents, then the two-byte checksum; 88
    // + n + 2 = n + 90.
    PutLittle(f, n + 90, 4);
    f += '\xA5';
    f += '\x5A';
    // The zero word at 0x52 and the high word at 0x54 put the low length word, the one the reader
    // takes as the length, at 0x56.
    PutWord(f, 0);
    PutWord(f, n >> 16);
    PutWord(f, n & 0xFFFF);
    f += contents;
    // The checksum covers the two bytes at 0x56 and the contents, is kept to 16 bits and is stored
    // low byte first: contents 01 02 F3 give 00 + 03 + 01 + 02 + F3 = 0xF9.
    uint32_t sum = (n >> 8 & 0xFF) + (n & 0xFF);
    for (unsigned char c : contents) sum += c;
    PutLittle(f, sum & 0xFFFF, 2);
    return f;
}

std::string AsmContents(std::string_view code) {
    std::string contents(code);
    // Example: 4 code bytes give 7 bytes of contents, with the tag last.
    contents.append(2, '\0');
    contents.push_back(static_cast<char>(kAsmTag));
    return contents;
}

Result<CalcVariable> ReadVariableFile(const std::vector<uint8_t>& file) {
    // 0x5A bytes cover the header, the length word and the checksum, so the fixed offsets read
    // below stay inside the file.
    if (file.size() < kHeaderSize + 4) return Error{"not a calculator file: too short"};
    CalcVariable v;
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
    // The size field counts the whole file, header and checksum included.
    if (ReadLe32(file, 0x4C) != file.size())
        return Error{"malformed file: size field does not match the file (truncated?)"};
    if (file[0x50] != 0xA5 || file[0x51] != 0x5A)
        return Error{"malformed file: missing A5 5A marker"};
    const std::size_t n = static_cast<std::size_t>(file[0x56]) << 8 | file[0x57];
    // A 3-byte variable needs a file of 0x56 + 2 + 3 + 2 = 93 bytes.
    if (kHeaderSize + 2 + n + 2 != file.size())
        return Error{"malformed file: variable length does not match the file"};
    unsigned sum = 0;
    // The same sum the writer makes, over the length word plus the contents, compared on its low
    // 16 bits with the little-endian stored value.
    for (std::size_t i = kHeaderSize; i < kHeaderSize + 2 + n; ++i) sum += file[i];
    const unsigned stored = file[file.size() - 2] | file[file.size() - 1] << 8;
    if ((sum & 0xFFFF) != stored) return Error{"corrupt file: checksum mismatch"};
    v.folder = FixedText(file, 0x0A, 8);
    v.name = FixedText(file, 0x40, 8);
    if (v.name.empty()) return Error{"malformed file: empty variable name"};
    // Lower-casing makes names read from files in either case compare equal.
    for (char& c : v.name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    v.type = file[0x48];
    v.image.assign(file.begin() + kHeaderSize,
                   file.begin() + static_cast<long>(kHeaderSize + 2 + n));
    if (v.type == kTypeAsm && (n < 3 || v.image.back() != kAsmTag)) {
        return Error{"malformed program: the variable does not end with the assembly tag F3"};
    }
    return v;
}

}  // namespace qor
