// The build chain of the studio: compiler, then assembler, linker and file writers.
#include "studio/workspace/ProjectBuild.h"

#include "core/assembler/Assembler.h"
#include "core/compiler/Build.h"
#include "core/project/ProjectIO.h"

namespace qor::studio {

namespace {
bool EndsWith(const std::string& s, const char* suffix) {
    const std::string_view x(suffix);
    return s.size() >= x.size() && s.compare(s.size() - x.size(), x.size(), x) == 0;
}
}  // namespace

BuildFunction DefaultBuildFunction() {
    return [](const Project& project, const std::string& folder, BuildOutput& out) {
        AssembleResult assembled;
        bool assembleRan = false;
        compiler::CompileOptions options;
        options.Assemble = [&](const std::string& text) {
            assembleRan = true;
            assembled = Assemble(text, project, folder, out);
        };
        const compiler::CompileResult compiled = compiler::CompileProject(project, out, options);
        BuildResult result;
        result.ok = !compiled.Failed && assembleRan && assembled.errorCount == 0;
        // The program files carry the calculator name; the map files beside them their map's.
        const std::string& name = project.Settings.OnCalcName;
        for (const std::string& path : assembled.writtenPaths) {
            const std::string file = FileNamePart(path);
            if (file == name + ".89z") result.program89 = path;
            else if (file == name + ".9xz") result.program92 = path;
            else if (EndsWith(file, ".89z")) result.data89.push_back(path);
            else if (EndsWith(file, ".9xz")) result.data92.push_back(path);
        }
        return result;
    };
}

}  // namespace qor::studio
