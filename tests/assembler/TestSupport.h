// Helpers shared by the assembler tests: a recording build output and single-line encoding.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/assembler/Assembler.h"

namespace qor::test {

struct RecordingOutput : BuildOutput {
    std::vector<std::pair<std::string, int>> lines;
    std::vector<std::pair<int, std::string>> status;
    void Clear() override { lines.clear(); }
    void Ekle(const std::string& text, int kind, const SourceRef&) override {
        lines.emplace_back(text, kind);
    }
    void Status(int panel, const std::string& text) override { status.emplace_back(panel, text); }
    int Count(const std::string& text) const {
        int n = 0;
        for (const auto& l : lines) n += l.first == text;
        return n;
    }
    int Errors() const {
        int n = 0;
        for (const auto& l : lines) n += l.second == KindError;
        return n;
    }
};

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
