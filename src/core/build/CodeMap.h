// Names for a build's code addresses, for profiles and the simulator's meter: the procedure each
// source line belongs to, and the lines that call a map display macro.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/build/LineTable.h"

namespace qor {

class Project;

// The procedure or function of each header in a module text, by line: {line, name}, in order.
std::vector<std::pair<int, std::string>> ProcedureHeaders(std::string_view text);

// Names the procedure of every entry of lines from the project's module texts.
void NameProcedures(const Project& project, LineTable& lines);

// Code offsets of the lines whose statement is one of the project's map display macros.
std::vector<uint32_t> DisplayMacroAddresses(const Project& project, const LineTable& lines);

}  // namespace qor
