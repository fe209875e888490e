// Names of the data words that the library's run-time code keeps its state in.
#pragma once

namespace qor::library {

// main's stack pointer after SaveScreen, from which the map macros can end the program.
inline constexpr const char* MainStackWord = "_sysmainsp";

}  // namespace qor::library
