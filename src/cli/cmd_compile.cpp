// qor compile PROJECT.qpr [-o FILE]: compiles every module into the assembly text the assembler
// receives and prints the build output lines, one per line.
// With -o the text goes to FILE and the lines to standard output; without it the text goes to
// standard output and the lines to standard error, so the text can be piped.
// Exit status: 0 compiled, 1 compilation failed, 2 bad arguments or a project file that cannot be
// read (or an output file that cannot be written).
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "cli/ProjectLoad.h"
#include "core/compiler/Compiler.h"
#include "core/project/FileIO.h"
#include "core/project/ProjectIO.h"

namespace qor::cli {
namespace {

class LineOutput : public BuildOutput {
public:
    explicit LineOutput(std::FILE* to) : to_(to) {}
    void Clear() override {}
    void Ekle(const std::string& text, int kind, const SourceRef& where) override {
        (void)kind;
        if (where.module.empty())
            std::fprintf(to_, "%s\n", text.c_str());
        else
            std::fprintf(to_, "%s\t(%s, line %d)\n", text.c_str(), where.module.c_str(),
                         where.line);
        std::fflush(to_);
    }
    void Status(int, const std::string&) override {}

private:
    std::FILE* to_;
};

int Usage() {
    std::fprintf(stderr, "usage: qor compile PROJECT.qpr [-o FILE]\n");
    return 2;
}

int Compile(const std::vector<std::string>& args) {
    std::string path;
    std::string outFile;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o" && i + 1 < args.size() && outFile.empty())
            outFile = args[++i];
        else if (path.empty() && !args[i].starts_with("-"))
            path = args[i];
        else
            return Usage();
    }
    if (path.empty()) return Usage();

    std::string loadError;
    const auto project = LoadProject(path, loadError);
    if (!project) {
        std::fprintf(stderr, "qor compile: %s\n", loadError.c_str());
        return 2;
    }

    LineOutput output(outFile.empty() ? stderr : stdout);
    const compiler::CompileResult result = compiler::CompileProject(*project, output);
    if (result.Failed) return 1;
    if (outFile.empty()) {
        std::fwrite(result.Text.data(), 1, result.Text.size(), stdout);
        return 0;
    }
    if (const auto error = WriteFileAtomic(outFile, result.Text)) {
        std::fprintf(stderr, "qor compile: %s: %s\n", outFile.c_str(), error->description.c_str());
        return 2;
    }
    return 0;
}

const CommandRegistrar kCompile("compile", "compile PROJECT.qpr [-o FILE]", Compile);

}  // namespace
}  // namespace qor::cli
