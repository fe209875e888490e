// Walking a text line by line, the way the assembler reads its source.
#pragma once

#include <cstddef>
#include <string_view>

namespace qor {

// Calls fn for every line. Lines end at CR (its LF is skipped) or at a lone LF.
template <typename Fn>
void ForEachLine(std::string_view text, Fn&& fn) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
        fn(text.substr(start, end - start));
        if (end >= text.size()) break;
        start = end + 1;
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
}

}  // namespace qor
