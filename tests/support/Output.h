// Counting helpers over the recording build output the tests use.
#pragma once

#include <string>
#include <vector>

#include "core/project/ScriptedUserInterface.h"

namespace qor::test {

// Lines of exactly this text.
inline int Count(const RecordingOutput& out, const std::string& text) {
    int n = 0;
    for (const auto& l : out.lines) n += l.text == text;
    return n;
}

// Error lines (errors and expression errors); warnings are written as errors too and count only
// when countWarnings.
inline int ErrorLines(const RecordingOutput& out, bool countWarnings = true) {
    int n = 0;
    for (const auto& l : out.lines) {
        const bool warning = l.text.rfind("WARNING", 0) == 0 || l.text.rfind("Warning", 0) == 0;
        n += (l.kind == KindError || l.kind == KindExpressionError) && (countWarnings || !warning);
    }
    return n;
}

// The lines' texts, in order.
inline std::vector<std::string> Texts(const RecordingOutput& out) {
    std::vector<std::string> texts;
    for (const auto& l : out.lines) texts.push_back(l.text);
    return texts;
}

// The lines' texts, one a line, for failure messages.
inline std::string Log(const RecordingOutput& out) {
    std::string log;
    for (const auto& l : out.lines) log += l.text + "\n";
    return log;
}

}  // namespace qor::test
