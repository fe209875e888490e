// GNU as runner for the byte-for-byte checks of the encoder and the runtime libraries.
#include "GnuAs.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qor::test {
namespace {

std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

int Run(const std::string& command) { return std::system(command.c_str()); }

}  // namespace

bool HaveGnuAs() {
    static const bool have = Run("m68k-linux-gnu-as --version > /dev/null 2>&1") == 0 &&
                             Run("m68k-linux-gnu-objcopy --version > /dev/null 2>&1") == 0;
    return have;
}

GnuObject GnuAssemble(const std::string& source, const std::string& extraFlags) {
    GnuObject o;
    static int counter = 0;
    const auto dir = std::filesystem::temp_directory_path() /
                     ("qor-gas-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir);
    const std::string d = dir.string();
    std::ofstream(dir / "in.s") << source;
    const std::string quiet = " 2> " + d + "/err.txt";
    if (Run("m68k-linux-gnu-as -m68000 " + extraFlags + " " + d + "/in.s -o " + d + "/in.o" +
            quiet) != 0) {
        o.errors = ReadAll(dir / "err.txt");
        std::filesystem::remove_all(dir);
        return o;
    }
    Run("m68k-linux-gnu-objcopy -O binary -j .text " + d + "/in.o " + d + "/in.bin");
    Run("m68k-linux-gnu-nm " + d + "/in.o > " + d + "/nm.txt");
    Run("m68k-linux-gnu-readelf -rW " + d + "/in.o > " + d + "/rel.txt");
    o.text = ReadAll(dir / "in.bin");
    std::istringstream nm(ReadAll(dir / "nm.txt"));
    std::string line;
    while (std::getline(nm, line)) {
        std::istringstream l(line);
        std::string value, type, name;
        if (l >> value >> type >> name)
            o.symbols[name] = static_cast<uint32_t>(std::stoul(value, nullptr, 16));
    }
    std::istringstream rel(ReadAll(dir / "rel.txt"));
    while (std::getline(rel, line)) {
        if (line.find("R_68K_32") == std::string::npos) continue;
        std::istringstream l(line);
        std::string offset, info, type, value, name, plus, addend;
        l >> offset >> info >> type >> value >> name >> plus >> addend;
        GnuReloc r;
        r.offset = static_cast<uint32_t>(std::stoul(offset, nullptr, 16));
        r.addend = plus == "+" ? static_cast<uint32_t>(std::stoul(addend, nullptr, 16)) : 0;
        o.relocs.push_back(r);
    }
    o.ok = true;
    std::filesystem::remove_all(dir);
    return o;
}

}  // namespace qor::test
