// The linker: code, data, padding, runtime libraries, relocation table and tag; the
// single-variable calculator files around it.
#include <string>

#include "core/assembler/Assembler.h"

namespace qor {
namespace {

void PutWord(std::string& s, uint32_t w) {
    s.push_back(static_cast<char>(w >> 8 & 0xFF));
    s.push_back(static_cast<char>(w & 0xFF));
}

void PutLittle(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
}

}  // namespace

LinkResult LinkProgram(const Assembly& a) {
    LinkResult r;
    std::string& s = r.contents;
    s.reserve(a.code.size() + a.data.size() + 1000 + a.fixups.size() * 4);
    s = a.code;
    s += a.data;
    if (s.size() & 1) s.push_back('\0');
    if (s.size() % 4 != 0) PutWord(s, 0x4E71);
    if (a.randomUsed) s += RandomLibrary();
    if (a.grayscaleUsed) s += GrayscaleLibrary();
    PutWord(s, 0);
    for (auto it = a.fixups.rbegin(); it != a.fixups.rend(); ++it) {
        PutWord(s, static_cast<uint32_t>(it->labelAddress));
        PutWord(s, static_cast<uint32_t>(it->fieldOffset));
    }
    s.push_back(static_cast<char>(0xF3));
    if (s.size() > 0xFFFF) {
        r.ok = false;
        r.error = "Program too large: " + std::to_string(s.size()) +
                  " bytes, a calculator variable holds at most 65535";
    }
    return r;
}

ProgramImage AssembleProgram(std::string_view text) {
    Assembly a;
    a.Run(text);
    LinkResult link = LinkProgram(a);
    ProgramImage image;
    image.contents = std::move(link.contents);
    image.messages = std::move(a.messages);
    if (!link.ok) image.messages.push_back({link.error, KindError});
    image.ok = image.messages.empty();
    return image;
}

std::string VariableFile(CalcTarget target, const VariableFileSpec& spec,
                         std::string_view contents) {
    const auto n = static_cast<uint32_t>(contents.size());
    std::string f;
    f.reserve(contents.size() + 90);
    f += target == CalcTarget::Ti89 ? "**TI89**" : "**TI92P*";
    f += '\x01';
    f += '\0';
    std::string folder = spec.folder.substr(0, 8);
    folder.resize(8, '\0');
    f += folder;
    f.append(40, '\0');
    PutLittle(f, 1, 2);
    PutLittle(f, 0x52, 4);
    std::string name = spec.name.substr(0, 8);
    name.resize(8, '\0');
    f += name;
    f += static_cast<char>(spec.type);
    f += '\0';
    PutLittle(f, 0, 2);
    PutLittle(f, n + 90, 4);
    f += '\xA5';
    f += '\x5A';
    PutWord(f, 0);
    PutWord(f, n >> 16);
    PutWord(f, n & 0xFFFF);
    f += contents;
    uint32_t sum = (n >> 8 & 0xFF) + (n & 0xFF);
    for (unsigned char c : contents) sum += c;
    PutLittle(f, sum & 0xFFFF, 2);
    return f;
}

}  // namespace qor
