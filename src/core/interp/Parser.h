// Reads the modules of a program into the bound tree of Program.h.
#pragma once

#include <string>
#include <vector>

#include "core/interp/Interpreter.h"
#include "core/interp/Program.h"

namespace qor::interp {

// Thrown inside the interpreter to end a run; Interpret turns it into its Result.
struct Stop {
    Ending ending;
    std::string message;
    std::string module;
    int line = 0;
};

// Builds `program` from the modules; throws Stop{Refused} for text that is not QOR-Basic.
// `recordTypes` are extra record types with the seven sprite fields (one per sprite entry).
void ParseProgram(const std::vector<Module>& modules, const std::vector<std::string>& spriteTypes,
                  Program& program);

// Combines the type so far with the next operand's by the language's table; None on a clash.
Type CombineTypes(const Type& acc, const Type& next, bool first);

std::string TypeName(const Program& program, const Type& type);

}  // namespace qor::interp
