// Helpers shared by the assembler tests: line texts and byte dumps.
#pragma once

#include <string>
#include <string_view>

#include "core/assembler/Assembler.h"
#include "core/project/ScriptedUserInterface.h"
#include "support/Output.h"

namespace qor::test {

// Lines joined with CR LF, as the compiler writes them.
inline std::string Text(std::initializer_list<std::string_view> lines) {
    std::string t;
    for (auto l : lines) {
        t += l;
        t += "\r\n";
    }
    return t;
}

inline std::string Hex(std::string_view bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0 && i % 2 == 0) s += ' ';
        const auto b = static_cast<unsigned char>(bytes[i]);
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

}  // namespace qor::test
