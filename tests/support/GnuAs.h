// GNU as (m68k-linux-gnu-as -m68000) as an independent second opinion: assembles a source text,
// optionally links it at an address, and reads back the bytes, symbols and relocations.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qor::test {

struct GnuReloc {
    uint32_t offset = 0;
    uint32_t addend = 0;
};

struct GnuObject {
    bool ok = false;
    std::string errors;  // the tools' messages when they failed
    std::string text;    // .text bytes; when linked, the whole image from the link address
    std::map<std::string, uint32_t> symbols;
    std::vector<GnuReloc> relocs;  // R_68K_32 against .text; objects only
    std::vector<uint8_t> Bytes() const { return {text.begin(), text.end()}; }
};

// True when the cross assembler and binutils are installed.
bool HaveGnuAs();
// An object: its .text bytes and, unless tables is false, its symbols and relocations. asFlags
// are added to "-m68000".
GnuObject GnuAssemble(const std::string& source, const std::string& asFlags = "",
                      bool tables = true);
// Linked with m68k-linux-gnu-ld at base (ldFlags before "-Ttext="): the whole image from base.
GnuObject GnuLink(const std::string& source, uint32_t base, const std::string& asFlags,
                  const std::string& ldFlags);

}  // namespace qor::test
