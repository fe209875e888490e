// Test support: a build of a project with the built-ins registered, inside a procedure body.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/compiler/Build.h"
#include "core/library/Library.h"
#include "core/project/Project.h"
#include "core/project/ScriptedUserInterface.h"

namespace qor::librarytest {

using qor::RecordingOutput;

// Expected code, one instruction per string: "mnemonic operands" becomes TAB mnemonic TAB
// operands CR LF; a string ending in ":" is a label line; "" is an empty line.
inline std::string Asm(std::initializer_list<std::string> lines) {
    std::string out;
    for (const std::string& l : lines) {
        if (l.empty() || l.back() == ':') {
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

// A build of project with the built-ins registered, compiling inside a procedure.
struct LibraryBuild {
    explicit LibraryBuild(const Project& p) : b(p, out) {
        library::RegisterBuiltIns(b);
        b.InProcedure = true;
    }
    std::string Code(const std::string& entryName) { return library::BuiltInCode(b, entryName); }

    RecordingOutput out;
    compiler::Build b;
};

inline const Project& EmptyProject() {
    static const Project project;
    return project;
}

inline int AddEntry(Project& project, const std::string& name, const std::string& kind) {
    const int n = project.FreeEntry();
    project.File(n).Name = name;
    project.File(n).Kind = KindFromName(kind);
    return n;
}

}  // namespace qor::librarytest
