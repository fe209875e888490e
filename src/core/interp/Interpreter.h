// A reference interpreter of QOR-Basic: runs a program's modules as a tree walker and records
// what the calculator would show as the same trace lines the simulator prints. It shares the
// compiler's line scanner but none of its code generator, so the two can be compared.
#pragma once

#include "core/TraceText.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qor {
class Project;
}

namespace qor::interp {

struct Module {
    std::string name;
    std::string text;
};

enum class Ending {
    Returned,       // the main procedure ended
    WaitingForKey,  // a key was asked for and none was left
    Refused,        // the program is not valid QOR-Basic (message, module and line say why)
    Undefined,      // the program did something whose result the language leaves open
    OutOfSteps,     // the step budget ran out (the program may not terminate)
    NotModelled,    // a statement whose effect the interpreter does not model (tiles, pixels read
                    // back)
};

struct Options {
    std::vector<uint16_t> keys;     // key codes handed to WaitKey, GetKey and InputString
    uint64_t maxSteps = 2'000'000;  // statements, loop tests and calls
    int maxDepth = 48;              // nested calls before the stack is taken as exhausted
};

// Constructs met while running that the language defines but that are worth knowing about
// (a differential test may keep away from them while the compiler gets them wrong).
namespace notes {
inline constexpr const char* IntegerDivisionByZero = "Integer division by zero";
inline constexpr const char* LongDivisionByZero = "Long division by zero";
inline constexpr const char* LongSmallest = "Long operand -2147483648 in * or /";
inline constexpr const char* LongProductLoop = "Long multiplier beyond 10000";
inline constexpr const char* LongQuotientLoop = "Long quotient beyond 10000";
inline constexpr const char* LongLargeDivision =
    "Long division with |dividend| + |divisor| beyond 2147483647";
}  // namespace notes

struct Result {
    Ending ending = Ending::Returned;
    std::vector<std::string> trace;
    std::string message;  // why the run was refused or stopped
    std::string module;
    int line = 0;
    std::set<std::string> notes;
    uint64_t steps = 0;
};

Result Interpret(const std::vector<Module>& modules, const Options& options = {});
// The project's modules in file-table order; sprite entries define their record types.
Result Interpret(const Project& project, const Options& options = {});

const char* EndingName(Ending ending);

// The trace lines both sides produce: the text and drawing routines, fonts, keys and timers.
// Lines of the simulator that carry addresses or depend on timing are left out of comparisons.
bool IsComparedTraceLine(std::string_view line);
std::vector<std::string> ComparedTrace(const std::vector<std::string>& trace);

}  // namespace qor::interp
