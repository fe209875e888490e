// Where in the source a crashed program was: the line of the fault, or, when the PC is outside
// the program's code, the last line that ran and the calls that led there.
#pragma once

#include <string>
#include <vector>

#include "core/build/LineTable.h"
#include "sim/Calculator.h"

namespace qor::sim {

struct CrashSite {
    const CodeLine* at = nullptr;        // the line whose code faulted
    const CodeLine* lastRan = nullptr;   // without one: the last line of the program that ran
    std::vector<const CodeLine*> calls;  // the calls on the stacks, innermost first
};

// Lines of the build's table (call SetOwnCode with its CodeEnd before the run).
CrashSite FindCrashSite(const Calculator& calc, const LineTable& lines);

// "Main, line 5" or "Main, line 5 (in Fire)".
std::string DescribeLine(const LineTable& lines, const CodeLine& line);

}  // namespace qor::sim
