// The linker: code, data, padding, runtime libraries, relocation table and tag.
#include <string>

#include "core/assembler/Assembler.h"

namespace qor {
namespace {

// Appends the low 16 bits of w with the high byte first, so each word lands big-endian in the
// image.
void PutWord(std::string& s, uint32_t w) {
    s.push_back(static_cast<char>(w >> 8 & 0xFF));
    s.push_back(static_cast<char>(w & 0xFF));
}

}  // namespace

LinkResult LinkProgram(const Assembly& a) {
    LinkResult r;
    std::string& s = r.contents;
    s.reserve(a.code.size() + a.data.size() + 1000 + a.fixups.size() * 4);
    s = a.code;
    s += a.data;
    // Pads code plus data to an even length, then adds one filler word when the length is still
    // not a multiple of four; for example, 9 bytes become 10 and then 12.
    if (s.size() & 1) s.push_back('\0');
    if (s.size() % 4 != 0) PutWord(s, 0x4E71);
    if (a.randomUsed) s += RandomLibrary();
    if (a.grayscaleUsed) s += GrayscaleLibrary();
    PutWord(s, 0);
    // Relocation pairs go out last fixup first, each as label address then field offset; PutWord
    // keeps only the low 16 bits of each.
    for (auto it = a.fixups.rbegin(); it != a.fixups.rend(); ++it) {
        PutWord(s, static_cast<uint32_t>(it->labelAddress));
        PutWord(s, static_cast<uint32_t>(it->fieldOffset));
    }
    s.push_back(static_cast<char>(0xF3));
    // An oversized image is still returned in contents; only ok and error mark the failure.
    if (s.size() > MaxProgramBytes) {
        r.ok = false;
        r.error = "Program too large: " + std::to_string(s.size()) +
                  " bytes; a program on the calculator holds at most " +
                  std::to_string(MaxProgramBytes) + " bytes";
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
    // Any assembler message, whatever its kind, makes ok false, as does a link error.
    image.ok = image.messages.empty();
    return image;
}

}  // namespace qor
