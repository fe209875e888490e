// The build chain of the studio: the core's build driver, writing into the project's folder.
#include "studio/workspace/ProjectBuild.h"

#include "core/build/BuildProject.h"

namespace qor::studio {

BuildFunction DefaultBuildFunction() {
    return [](const Project& project, const std::string& folder, BuildOutput& out) {
        BuildOptions options;
        options.OutputFolder = folder;
        const BuildArtefacts build = BuildProject(project, out, options);
        BuildResult result;
        result.ok = build.Ok();
        result.lines = build.Lines;
        result.displayMacros = build.DisplayMacros;
        result.debug = build.Debug;
        // The written paths come in the order of build.Files, which says what each one is.
        for (std::size_t i = 0; i < build.WrittenPaths.size(); ++i) {
            const OutputFile& file = build.Files[i];
            const std::string& path = build.WrittenPaths[i];
            const bool ti89 = file.model == CalcModel::Ti89;
            if (!file.isMap)
                (ti89 ? result.program89 : result.program92) = path;
            else
                (ti89 ? result.data89 : result.data92).push_back(path);
        }
        return result;
    };
}

}  // namespace qor::studio
