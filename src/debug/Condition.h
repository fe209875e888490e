// The condition of a breakpoint, in the language's own comparisons: `x > 10`,
// `name = "Bob" And lives <> 0`, `Not done`. Operands are numbers, quoted texts and variables
// (fields and elements too); And binds tighter than Or.
#pragma once

#include <functional>
#include <string>

#include "debug/Variables.h"

namespace qor::debug {

// Finds a variable's value by name for the condition; false with a message when there is none.
using ValueLookup = std::function<bool(const std::string& path, Value& value, std::string& error)>;

struct ConditionResult {
    bool ok = false;  // false: the condition cannot be evaluated (error says why)
    bool holds = false;
    std::string error;
};

ConditionResult EvaluateCondition(const std::string& condition, const ValueLookup& lookup);

}  // namespace qor::debug
