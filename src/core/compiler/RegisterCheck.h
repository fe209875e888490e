// A check of generated assembly: no register that a call may change is read after the call
// before it is written again.
//
// The calling convention: a ROM routine (and a library routine outside the text: rand, GrayOn,
// GrayOff) may change d0-d2/a0-a1, and a4, which the ROM_CALL sequence uses; a routine whose code
// is in the text may change every register its code (and the routines it calls) writes without
// restoring it from the stack. d0 carries results, a0 the pointer results of the heap and copy
// routines, a6 the write position after a String function; a ROM routine that returns nothing
// leaves d0 changed.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qor::compiler {

struct RegisterProblem {
    int line = 0;      // 1-based line of the instruction that reads the register
    int callLine = 0;  // line of the call that may have changed it
    std::string reg;   // "d1", "a0", ...
    std::string text;  // the reading instruction
    std::string Describe() const;
};

// What the text's functions return: a numeric function's d0 and a String function's a6 are
// results, read by the caller after the return.
struct FunctionResults {
    std::set<std::string> numeric;  // labels of Integer and Long functions
    std::set<std::string> strings;  // labels of String functions
};

// From the function list of a compile result: label and result type.
FunctionResults ResultsOf(const std::vector<std::pair<std::string, std::string>>& functions);

std::vector<RegisterProblem> CheckRegisters(std::string_view assembly,
                                            const FunctionResults& functions = {});

}  // namespace qor::compiler
