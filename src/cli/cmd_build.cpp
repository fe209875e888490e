// qor build PROJECT.qpr [--out DIR] [--asm FILE]: compiles the project, assembles and links it,
// and writes the calculator program files and map files; prints the build output lines.
// --asm also writes the assembly text handed to the assembler.
// Exit status: 0 files written without an error line, 1 compilation failed, an error line was
// listed or a member of the project was refused, 2 bad arguments or a project file that cannot be
// read.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "cli/Command.h"
#include "cli/ProjectLoad.h"
#include "core/build/BuildProject.h"
#include "core/project/FileIO.h"
#include "core/project/ProjectIO.h"

namespace qor::cli {
namespace {

// Prints every build output line; counts the error lines (kinds 0 and 1).
class ConsoleOutput : public BuildOutput {
public:
    void Clear() override {}
    void Ekle(const std::string& text, int, const SourceRef& where) override {
        if (where.module.empty()) {
            std::printf("%s\n", text.c_str());
        } else {
            std::printf("%s\t(%s, line %d)\n", text.c_str(), where.module.c_str(), where.line);
        }
        std::fflush(stdout);
    }
    void Status(int, const std::string&) override {}
};

int Usage() {
    std::fprintf(stderr, "usage: qor build PROJECT.qpr [--out DIR] [--asm FILE]\n");
    return 2;
}

int Build(const std::vector<std::string>& args) {
    std::string path, out, listing;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--out" && i + 1 < args.size()) {
            out = args[++i];
        } else if (args[i] == "--asm" && i + 1 < args.size()) {
            listing = args[++i];
        } else if (path.empty() && !args[i].starts_with("--")) {
            path = args[i];
        } else {
            return Usage();
        }
    }
    if (path.empty()) return Usage();

    std::string error;
    std::vector<std::string> refused;
    const auto project = LoadProject(path, error, &refused);
    if (!project) {
        std::fprintf(stderr, "qor build: %s\n", error.c_str());
        return 2;
    }

    // The build writes into the project's own folder unless told otherwise.
    std::filesystem::path folder = out.empty() ? project->Settings.ProjectFolder() : out;
    if (folder.empty()) folder = ".";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    out = folder.lexically_normal().string();
    if (out.size() > 1 && out.back() == '/') out.resize(out.size() - 1);

    ConsoleOutput console;
    BuildOptions options;
    options.OutputFolder = out;  // errors are listed lines, no message box
    const BuildArtefacts build = BuildProject(*project, console, options);
    // The build goes on without a refused member, so its other messages show too; but the program
    // is not the project's: the build failed.
    for (const std::string& name : refused)
        std::fprintf(stderr, "qor build: %s was not loaded: the build is incomplete\n",
                     name.c_str());
    if (!build.Compiled) return 1;
    if (!listing.empty()) {
        if (const auto failure = WriteFileAtomic(listing, build.Assembly)) {
            std::fprintf(stderr, "qor build: %s: %s\n", listing.c_str(),
                         failure->description.c_str());
            return 1;
        }
    }
    // Warnings (the implicit declarations among them) do not fail a build that wrote its files.
    return build.Ok() && refused.empty() ? 0 : 1;
}

const CommandRegistrar kBuild("build", "build PROJECT.qpr [--out DIR] [--asm FILE]", Build);

}  // namespace
}  // namespace qor::cli
