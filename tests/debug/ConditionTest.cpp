// Breakpoint conditions: the language's comparisons over numbers, texts and variables.
#include <gtest/gtest.h>

#include <map>

#include "debug/Condition.h"

namespace qor::debug {
namespace {

// Builds the lookup the evaluator is given. It maps a path, exactly as written, to a fixed Value,
// so "p.x" and "grid[1,2]" are plain keys here rather than paths resolved field by field.
ValueLookup Variables() {
    return [](const std::string& path, Value& v, std::string& error) {
        // The map is static, so it is built once and shared by every lookup returned. "p" is a
        // record with one child and is not a single number, which the "p is not a single value"
        // case relies on. "name" is the only text, used for the text comparisons.
        static const std::map<std::string, Value> known = {
            {"x", {"x", "Integer", "12", {}, true, 12, ""}},
            {"lives", {"lives", "Integer", "0", {}, true, 0, ""}},
            {"big", {"big", "Long", "-70000", {}, true, -70000, ""}},
            {"name", {"name", "String", "\"Bob\"", {}, false, 0, "Bob"}},
            {"p.x", {"p.x", "Integer", "3", {}, true, 3, ""}},
            {"grid[1,2]", {"grid[1,2]", "Integer", "7", {}, true, 7, ""}},
            {"p", {"p", "Point", "{x=3}", {{"x", "Integer", "3", {}, true, 3, ""}}, false, 0, ""}},
        };
        // The search is exact and case-sensitive, so "X" or "y" falls through to the error.
        const auto it = known.find(path);
        // The comma operator stores the message and then yields false. The message must match the
        // error cases word for word, for example "no variable y here".
        if (it == known.end()) return error = "no variable " + path + " here", false;
        v = it->second;
        return true;
    };
}

// Each case must evaluate without error and give the expected truth. The two precedence cases only
// pass if And binds before Or. "x = 1 And lives = 0 Or x = 12" is false Or true, which is true;
// grouped the other way it would be false. "x = 12 Or x = 1 And lives = 1" is true Or false, which
// is true. "Not lives" holds because lives is 0 and a bare number counts as true when it is not
// zero. Keywords are matched in any case. A doubled quote stands for one quote inside a text.
TEST(Condition, Evaluates) {
    struct Case {
        const char* condition;
        bool holds;
    } cases[] = {
        {"x > 10", true},
        {"x > 12", false},
        {"x >= 12", true},
        {"x < 12", false},
        {"x <= 12", true},
        {"x = 12", true},
        {"x <> 12", false},
        {"12 = x", true},
        {"big < -69999", true},
        {"name = \"Bob\"", true},
        {"name <> \"Bob\"", false},
        {"name < \"Carl\"", true},
        {"p.x = 3", true},
        {"grid[1,2] = 7", true},
        {"x > 10 And lives = 0", true},
        {"x > 20 Or lives = 0", true},
        {"x > 20 Or lives = 1", false},
        // And binds tighter than Or.
        {"x = 1 And lives = 0 Or x = 12", true},
        {"x = 12 Or x = 1 And lives = 1", true},
        {"Not lives", true},
        {"lives", false},
        {"x", true},
        {"NOT x = 12", false},
        {"x > 10 and lives = 0", true},
        {"name = \"Say \"\"hi\"\"\"", false},
    };
    // SCOPED_TRACE tags any failure with the condition text. A fresh lookup is made for each case,
    // but all of them share the same static map.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.condition);
        const ConditionResult r = EvaluateCondition(c.condition, Variables());
        // ASSERT ends the test at the first condition that fails to evaluate, printing its error,
        // so later cases are not checked against a meaningless holds.
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.holds, c.holds);
    }
}

// Each case must fail with exactly this message. An empty condition reports the same end-too-soon
// message as "x >". A bare text is rejected while a bare number is accepted, and an unknown
// character is named in its message.
TEST(Condition, ReportsWhatCannotBeEvaluated) {
    struct Case {
        const char* condition;
        const char* error;
    } cases[] = {
        {"y > 1", "no variable y here"},
        {"x >", "the condition ends too soon"},
        {"x > \"a\"", "cannot compare a number with a text"},
        {"name", "a text is not a condition: compare it"},
        {"p = 1", "p is not a single value"},
        {"x > 1 x", "unexpected text after the condition"},
        {"name = \"Bob", "missing closing quote"},
        {"x # 1", "unexpected #"},
        {"", "the condition ends too soon"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.condition);
        const ConditionResult r = EvaluateCondition(c.condition, Variables());
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.error);
    }
}

}  // namespace
}  // namespace qor::debug
