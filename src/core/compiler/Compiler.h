// The compiler's face for front ends: a whole project in, one 68000 assembly text out.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "core/project/Project.h"
#include "core/project/UserInterface.h"

namespace qor::compiler {

struct CompileOptions {
    // Support address shown by the internal-error lines.
    std::string SupportAddress = "support@qorstudio.org";
    // Also return where each source line's code starts in the text (CompileResult::Lines).
    bool TrackLines = false;
};

// The code of a source line starts at offset of the assembly text.
struct TextLine {
    std::size_t offset = 0;
    SourceRef where;
};

struct CompileResult {
    std::string Text;     // the complete assembly text (empty when the build failed)
    bool Failed = false;  // compile errors, or an internal error
    bool InternalError = false;
    std::array<bool, 7> SpriteRoutineNeeded{};  // 1..6 used
    // The user's functions by label: "Integer", "Long", "String" or a record type.
    std::vector<std::pair<std::string, std::string>> Functions;
    std::vector<TextLine> Lines;  // with TrackLines: in text order
};

// The lines that end a build whose compiler or back end failed unexpectedly.
void ReportInternalError(BuildOutput& output, const std::string& supportAddress);

// Compiles every module of the project. The front end stores open editors' texts into the
// project first and keeps its own "busy" flag.
CompileResult CompileProject(const qor::Project& project, BuildOutput& output,
                             const CompileOptions& options = {});

}  // namespace qor::compiler
