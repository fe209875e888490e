// The lines `qor run --profile` prints at the end of a run: where the calculator's cycles went.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/build/LineTable.h"
#include "sim/Calculator.h"

namespace qor::cli {

// Tab-separated lines, most expensive first within each kind: the totals ("profile"), then
// "procedure", "line" (with a line table) and "routine" rows. frames < 0: no display macro.
std::vector<std::string> ProfileLines(const sim::Profile& profile, const LineTable& lines,
                                      int64_t frames);

}  // namespace qor::cli
