// Small helpers that write lines of the assembly text in the form the assembler reads.
#pragma once

#include <string>
#include <string_view>

namespace qor::library::asmtext {

inline constexpr std::string_view Eol = "\r\n";

// TAB, mnemonic, TAB, operands, CR LF. Without operands: TAB, mnemonic, CR LF.
inline std::string Ins(std::string_view mnemonic, std::string_view operands = {}) {
    std::string line = "\t";
    line += mnemonic;
    if (!operands.empty()) {
        line += '\t';
        line += operands;
    }
    line += Eol;
    return line;
}

// TAB, mnemonic, one blank, operands, CR LF: the form of the screen save and restore code.
inline std::string InsSpace(std::string_view mnemonic, std::string_view operands) {
    std::string line = "\t";
    line += mnemonic;
    line += ' ';
    line += operands;
    line += Eol;
    return line;
}

// A label alone at column 1.
inline std::string Label(std::string_view name) {
    std::string line(name);
    line += ':';
    line += Eol;
    return line;
}

// A label family followed by its number.
inline std::string Name(std::string_view family, long n) {
    return std::string(family) + std::to_string(n);
}

inline std::string RomCall(std::string_view routine) { return Ins("ROM_CALL", routine); }

}  // namespace qor::library::asmtext
