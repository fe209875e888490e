// Labels of the assembly text: the names the user's program gives to routines and publics, and a
// check that no label is defined twice.
//
// While a build runs, a label the program names is written between two marks. At the end each
// takes its own name again, unless that name is also a label of the generated code, a label of a
// runtime library the program uses, or a register: then it takes a free name. A program whose
// names meet none of those keeps its text byte for byte.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qor::compiler {

inline constexpr char kUserLabelStart = '\x03';
inline constexpr char kUserLabelEnd = '\x04';

// name between the marks.
std::string MarkedLabel(std::string_view name);

// The text with every marked label resolved; renames receives the names that had to change
// (the user's name -> the label written).
std::string ResolveUserLabels(std::string_view text,
                              std::unordered_map<std::string, std::string>& renames);

// Every label the text defines more than once, counting the labels of the runtime libraries the
// text calls (rand, GrayOn, GrayOff and the gray planes), in the assembler's case-sensitive sense.
std::vector<std::string> DuplicateLabels(std::string_view text);

}  // namespace qor::compiler
