// Runs GNU as (m68k-linux-gnu-as -m68000) on a source text and reads back the bytes, symbols and
// relocations of its .text section. Tests skip themselves when the cross tools are missing.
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
    std::string errors;  // the assembler's messages when it failed
    std::string text;    // .text bytes
    std::map<std::string, uint32_t> symbols;
    std::vector<GnuReloc> relocs;  // R_68K_32 against .text
};

bool HaveGnuAs();
// Assembles source (GNU syntax); extraFlags are added to "-m68000".
GnuObject GnuAssemble(const std::string& source, const std::string& extraFlags = "");

}  // namespace qor::test
