// Byte-string comparisons shared by every layer (ASCII case folding, as the project's files use).
#pragma once

#include <cctype>
#include <string_view>

namespace qor {

inline bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

inline bool EndsWith(std::string_view text, std::string_view suffix, bool ignoreCase = false) {
    if (text.size() < suffix.size()) return false;
    const std::string_view tail = text.substr(text.size() - suffix.size());
    return ignoreCase ? EqualsIgnoreCase(tail, suffix) : tail == suffix;
}

}  // namespace qor
