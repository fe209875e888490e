// Trace-line quoting shared by the simulator and the reference interpreter.
#include "core/TraceText.h"

#include <cstdio>

namespace qor {

std::string QuoteTraceText(std::string_view text) {
    std::string quoted = "\"";
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte < 32 || byte > 126 || ch == '"' || ch == '\\') {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            quoted += escape;
        } else {
            quoted += ch;
        }
    }
    return quoted + "\"";
}

}  // namespace qor
