// The compiler's face for front ends: a whole project in, one 68000 assembly text out.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "core/compiler/Emitter.h"
#include "core/project/Project.h"
#include "core/project/UserInterface.h"

namespace qor::compiler {

struct CompileOptions {
    // Support address shown by the internal-error lines.
    std::string SupportAddress = "support@qorstudio.org";
    // Also return where each source line's code starts in the text (CompileResult::Lines).
    bool TrackLines = false;
};

// A named slot of a routine's frame, for the debugger: its entry and how many bytes below the
// frame base it starts (the base is the stack pointer before the caller pushed any argument).
struct FrameVariable {
    VarEntry entry;
    int below = 0;
};

// The code of a source line starts at offset of the assembly text. The stack there holds depth
// bytes of the routine's frame, whose named slots are Scopes[scope] (-1: none). A call mark
// (call set) sits right after the call of a user routine: its offset is the return address and
// depth counts the arguments pushed.
struct TextLine {
    std::size_t offset = 0;
    SourceRef where;
    int depth = 0;
    int scope = -1;
    bool call = false;
};

struct CompileResult {
    std::string Text;     // the complete assembly text (empty when the build failed)
    bool Failed = false;  // compile errors, or an internal error
    bool InternalError = false;
    std::array<bool, 7> SpriteRoutineNeeded{};  // 1..6 used
    // The user's functions by label: "Integer", "Long", "String" or a record type.
    std::vector<std::pair<std::string, std::string>> Functions;
    std::vector<TextLine> Lines;  // with TrackLines: in text order
    // With TrackLines: the frames the lines name, and the public variables (their names are
    // their labels; record fields are "rec.field", array dimensions "name.dimK").
    std::vector<std::vector<FrameVariable>> Scopes;
    std::vector<VarEntry> Publics;
};

// The lines that end a build whose compiler or back end failed unexpectedly.
void ReportInternalError(BuildOutput& output, const std::string& supportAddress);

// Compiles every module of the project. The front end stores open editors' texts into the
// project first and keeps its own "busy" flag.
CompileResult CompileProject(const qor::Project& project, BuildOutput& output,
                             const CompileOptions& options = {});

}  // namespace qor::compiler
