// GNU as runner: one temporary folder per call, the tools' messages kept on failure.
#include "support/GnuAs.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "support/Files.h"

namespace qor::test {
namespace {

// std::system hands back the shell's status, so 0 means every command joined by && in the chain
// succeeded.
int Run(const std::string& command) { return std::system(command.c_str()); }

// Lower-case hex with a 0x prefix; for example, 16384 gives "0x4000". The widest value,
// "0xffffffff", fits in the 16-byte buffer.
std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

// "value type name" lines of nm; undefined symbols (no value) are skipped.
std::map<std::string, uint32_t> Symbols(const std::string& nm) {
    // A line only counts when it yields three words. Undefined symbols print just a type and a
    // name, so they fail the extraction and are skipped. Values are read as hex, and a repeated
    // name keeps its last value.
    std::map<std::string, uint32_t> symbols;
    std::istringstream in(nm);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        std::string value, type, name;
        if (l >> value >> type >> name)
            symbols[name] = static_cast<uint32_t>(std::stoul(value, nullptr, 16));
    }
    return symbols;
}

// Only R_68K_32 lines are read, as offset, info, type, symbol value, name, then "+" and the
// addend. The symbol's name is not kept, and without a "+" word the addend is 0.
std::vector<GnuReloc> Relocations(const std::string& readelf) {
    std::vector<GnuReloc> relocs;
    std::istringstream in(readelf);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("R_68K_32") == std::string::npos) continue;
        std::istringstream l(line);
        std::string offset, info, type, value, name, plus, addend;
        l >> offset >> info >> type >> value >> name >> plus >> addend;
        GnuReloc r;
        r.offset = static_cast<uint32_t>(std::stoul(offset, nullptr, 16));
        r.addend = plus == "+" ? static_cast<uint32_t>(std::stoul(addend, nullptr, 16)) : 0;
        relocs.push_back(r);
    }
    return relocs;
}

}  // namespace

// Probed once per process. Only the assembler and objcopy are asked for their versions.
bool HaveGnuAs() {
    static const bool have = Run("m68k-linux-gnu-as --version > /dev/null 2>&1") == 0 &&
                             Run("m68k-linux-gnu-objcopy --version > /dev/null 2>&1") == 0;
    return have;
}

namespace {

// link: link at base with ldFlags; else the object's .text. tables: read symbols (and, for an
// object, relocations) too.
GnuObject Build(const std::string& source, const std::string& asFlags, bool link, uint32_t base,
                const std::string& ldFlags, bool tables) {
    GnuObject o;
    // Every file lives in this folder and is removed when Build returns, so all results are read
    // before then.
    const TempDir dir("qor-gas");
    const std::string in = dir / "in.s", obj = dir / "in.o", elf = dir / "in.elf",
                      bin = dir / "in.bin", log = dir / "log.txt";
    WriteFile(in, source);
    // One shell for the whole chain: starting processes is most of the cost.
    const std::string quiet = " 2>> " + log;
    // The file objcopy and nm read: the linked image, or else the object.
    const std::string linked = link ? elf : obj;
    std::string chain = "m68k-linux-gnu-as -m68000 " + asFlags + " -o " + obj + " " + in + quiet;
    if (link)
        chain += " && m68k-linux-gnu-ld " + ldFlags + " -Ttext=" + Hex(base) + " -o " + elf + " " +
                 obj + quiet;
    chain += " && m68k-linux-gnu-objcopy -O binary " + std::string(link ? "" : "-j .text ") +
             linked + " " + bin + quiet;
    if (tables) chain += " && m68k-linux-gnu-nm " + linked + " > " + (dir / "nm.txt") + quiet;
    if (tables && !link)
        chain += " && m68k-linux-gnu-readelf -rW " + obj + " > " + (dir / "rel.txt") + quiet;
    // The && chain stops at the first tool that fails. A tool that failed without a message still
    // leaves a non-empty errors.
    if (Run(chain) != 0) {
        o.errors = ReadFile(log);
        if (o.errors.empty()) o.errors = "GNU as failed";
        return o;
    }
    o.text = ReadFile(bin);
    if (tables) o.symbols = Symbols(ReadFile(dir / "nm.txt"));
    if (tables && !link) o.relocs = Relocations(ReadFile(dir / "rel.txt"));
    // ok is set only after the bytes and tables have been read.
    o.ok = true;
    return o;
}

}  // namespace

GnuObject GnuAssemble(const std::string& source, const std::string& asFlags, bool tables) {
    return Build(source, asFlags, false, 0, "", tables);
}

GnuObject GnuLink(const std::string& source, uint32_t base, const std::string& asFlags,
                  const std::string& ldFlags) {
    return Build(source, asFlags, true, base, ldFlags, true);
}

}  // namespace qor::test
