// The quoting of texts in trace lines, shared by the simulator and the reference interpreter so
// their traces compare byte for byte.
#pragma once

#include <string>
#include <string_view>

namespace qor {

// Printable ASCII as is; everything else and '"' '\' as \xNN; the whole in double quotes.
std::string QuoteTraceText(std::string_view text);

}  // namespace qor
