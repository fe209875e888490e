// Generators of the built-in library: built-in routines, tile and bitmap drawing, map macros.
#pragma once

#include <string>
#include <string_view>

#include "core/compiler/LibraryHost.h"

namespace qor::library {

// Declares the 36 built-in routines, then every automation entry as a parameterless built-in
// procedure, in the build's routine tables. Called once per build before the user's declarations.
void RegisterBuiltIns(compiler::LibraryHost& build);

// True when name, ignoring case, is one of the built-in routines.
bool IsBuiltInRoutine(std::string_view name);

// The assembly text of one call of a built-in. entryName is the routine's table name, that is its
// name followed by ":". Names outside the built-in table go to MacroCode. May be empty.
std::string BuiltInCode(compiler::LibraryHost& build, std::string_view entryName);

// PutTile x, y, name: x and y are Integer expression texts, name a tile's name.
std::string PutTileText(compiler::LibraryHost& build, std::string_view x, std::string_view y,
                        std::string_view name);

// The four plane addresses of tile n (mask twice, dark, light) pushed for a drawing routine.
std::string PushTileData(compiler::Emitter& e, const std::string& n);

// DrawBitmap name: copies a TI bitmap of the project into the two grey planes.
std::string DrawBitmapText(compiler::LibraryHost& build, std::string_view name);

// The text of masked drawing routine k (1 to 6, in the order of the build's routine flags).
// Empty for any other k.
std::string SpriteRoutineText(int k);
// The label of drawing routine k (1 to 6): GraySprite8_MASK ... GraySprite32_MASK_RSpec; "" for
// any other k.
const char* SpriteRoutineLabel(int k);

// Code that ends the program from any depth of main's callees, showing the text at messageLabel
// in the status line; main's stack pointer must have been kept by SaveScreen. grayOff turns the
// grey-scale display off first.
std::string EndProgramText(std::string_view messageLabel, bool grayOff);

// The code of a call of the automation entry named name (map display macros), or "".
std::string MacroCode(compiler::LibraryHost& build, std::string_view name);

}  // namespace qor::library
