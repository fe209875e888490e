// Long words of the program's data section that the library's run-time code keeps its state in.
#pragma once

#include <string>

#include "core/compiler/Build.h"

namespace qor::library {

// Declares a 4-byte data word once per build. The words go first in the data section, whose
// start is even (all code is whole words), so the long accesses to them are aligned whatever
// data follows.
inline void DeclareSystemLong(compiler::Build& b, const std::string& name) {
    if (b.Publics.Find(name) != b.Publics.Top()) return;
    b.DataText.insert(0, name + "\tds\t4\r\n");
    compiler::VarEntry entry;
    entry.name = name;
    entry.size = 4;
    entry.typeName = "Long";
    b.Publics.Add(entry);
}

// main's stack pointer after SaveScreen, from which the map macros can end the program.
inline constexpr const char* MainStackWord = "_sysmainsp";

}  // namespace qor::library
