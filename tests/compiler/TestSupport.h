// Helpers of the compiler tests: a recording build output, a build fixture and a way to write
// expected assembly text readably.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/compiler/Build.h"
#include "core/compiler/RegisterCheck.h"
#include "core/project/Project.h"
#include "core/project/ScriptedUserInterface.h"

namespace qor::compiler::test {

using qor::RecordingOutput;

// Expected code written one instruction per string: "mnemonic operands" becomes
// TAB mnemonic TAB operands CR LF; a string ending in ":" is a label line.
inline std::string Asm(std::initializer_list<std::string> lines) {
    std::string out;
    for (const std::string& l : lines) {
        if (!l.empty() && l.back() == ':') {
            out += l + "\r\n";
            continue;
        }
        const auto space = l.find(' ');
        out += "\t" + l.substr(0, space);
        if (space != std::string::npos) out += "\t" + l.substr(space + 1);
        out += "\r\n";
    }
    return out;
}

// Joins source lines with CR LF.
inline std::string Source(std::initializer_list<std::string> lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

// An empty project shared by the tests that need none of their own (a Project is large).
inline const Project& EmptyProject() {
    static const Project project;
    return project;
}

// A build inside a procedure body, with nothing registered but what a test declares.
struct InProcedure {
    const Project& project = EmptyProject();
    RecordingOutput out;
    Build b{project, out};
    InProcedure() { b.InProcedure = true; }
    // Compiles declarations and returns their code.
    std::string Declare(std::initializer_list<std::string> lines) {
        std::string code;
        for (const auto& l : lines) code += b.CompileStatement(l);
        return code;
    }
};

// Adds a module to a project.
inline void AddModule(Project& project, const std::string& name, const std::string& text) {
    const int n = project.FreeEntry();
    project.File(n).Name = name;
    project.File(n).Kind = FileKind::Module;
    project.File(n).Text = text;
}

// No register that a call may change is read after the call before it is written again.
inline void ExpectRegistersClean(const CompileResult& r) {
    for (const RegisterProblem& p : CheckRegisters(r.Text, ResultsOf(r.Functions)))
        ADD_FAILURE() << "register check: " << p.Describe();
}

}  // namespace qor::compiler::test
