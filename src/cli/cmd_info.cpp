// qor info PROJECT.qpr: prints the project settings and one line per member.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "cli/ProjectLoad.h"
#include "core/project/ProjectIO.h"

namespace qor::cli {
namespace {

// Info takes exactly one argument, the project path; any other count prints the usage and returns
// 2, the same status as a project that cannot be loaded.
int Info(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: qor info PROJECT.qpr\n");
        return 2;
    }
    const std::string& path = args[0];
    std::string error;
    const auto project = LoadProject(path, error);
    if (!project) {
        std::fprintf(stderr, "qor info: %s\n", error.c_str());
        return 2;
    }

    const Project& view = *project;
    const ProjectSettings& s = view.Settings;
    std::printf("ProjectName: %s\n", s.ProjectName.c_str());
    std::printf("OnCalcName: %s\n", s.OnCalcName.c_str());
    std::printf("ProjectComment: %s\n", s.ProjectComment.c_str());
    std::printf("CompFor89: %d\n", s.CompFor89);
    std::printf("CompFor92: %d\n", s.CompFor92);
    // Member slots are numbered from 1 to MaxFiles inclusive and free slots are skipped, so the
    // printed numbers can have gaps; each line holds slot number, name, kind name and file name,
    // separated by tabs.
    for (int n = 1; n <= MaxFiles; ++n) {
        const ProjectFile& f = view.File(n);
        if (f.IsFree()) continue;
        std::printf("%d\t%s\t%s\t%s\n", n, f.Name.c_str(), std::string(KindName(f.Kind)).c_str(),
                    f.FileName.c_str());
    }
    return 0;
}

const CommandRegistrar kInfo("info", "info PROJECT.qpr", Info);

}  // namespace
}  // namespace qor::cli
