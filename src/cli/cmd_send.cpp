// qor send PROJECT.qpr|FILE... [--cable NAME] [--port N]: sends a built game to the calculator
// on the link cable. A project is built in memory first and its files for the connected model go;
// files named go as they are. Exit status: 0 everything arrived, 6 no cable or no calculator
// answered, 1 any other failure (its message on standard error), 2 bad arguments or a project
// file that cannot be read.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "cli/ProjectLoad.h"
#include "core/build/BuildProject.h"
#include "core/project/FileIO.h"
#include "link/SendFiles.h"
#include "link/tilibs/TiLink.h"

namespace qor::cli {
namespace {

// Shared by Usage and the registration.
constexpr const char* kUsage = "send PROJECT.qpr|FILE... [--cable NAME] [--port N]";

// Keeps the build's lines; they are shown only when the build fails.
class KeptOutput : public BuildOutput {
public:
    // Lines kept in the order they arrive, each with its module and line when it has a module;
    // Clear discards them.
    std::vector<std::string> lines;
    void Clear() override { lines.clear(); }
    void Ekle(const std::string& text, int, const SourceRef& where) override {
        lines.push_back(where.module.empty() ? text
                                             : text + "\t(" + where.module + ", line " +
                                                   std::to_string(where.line) + ")");
    }
    void Status(int, const std::string&) override {}
};

// The reason, when given, is printed before the usage line; the status is always 2.
int Usage(const std::string& why = {}) {
    if (!why.empty()) std::fprintf(stderr, "qor send: %s\n", why.c_str());
    std::fprintf(stderr, "usage: qor %s\n", kUsage);
    return 2;
}

// A case-sensitive ".qpr" suffix with at least one character before it; a path that is only ".qpr"
// counts as a file.
bool IsProjectPath(const std::string& path) {
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".qpr") == 0;
}

// The project's files for every model it is built for; false (with the build's lines printed)
// when the build failed.
int BuildFiles(const std::string& path, std::vector<link::SendFile>& files) {
    // Returns an exit status rather than a bool: 2 when the project cannot be loaded, 1 when the
    // build is not Ok (the kept lines then go to standard output), and 0 once every output file of
    // the build has been appended to files.
    std::string error;
    const auto project = LoadProject(path, error);
    if (!project) {
        std::fprintf(stderr, "qor send: %s\n", error.c_str());
        return 2;
    }
    KeptOutput out;
    const BuildArtefacts build = BuildProject(*project, out);
    if (!build.Ok()) {
        for (const std::string& line : out.lines) std::printf("%s\n", line.c_str());
        std::fprintf(stderr, "qor send: the build failed; nothing was sent.\n");
        return 1;
    }
    // Every file the build made is appended here; choosing among them by model is left to the
    // sending step.
    for (const OutputFile& f : build.Files) files.push_back({f.name, f.bytes});
    return 0;
}

int ReadFiles(const std::vector<std::string>& paths, std::vector<link::SendFile>& files) {
    for (const std::string& path : paths) {
        // Read without a size limit; each file is sent under the part of its path after the last
        // slash or backslash. The first unreadable file ends with 1, and files already appended
        // stay in the list.
        auto bytes = ReadWholeFile(path);
        if (!bytes) {
            std::fprintf(stderr, "qor send: %s: %s\n", path.c_str(), bytes.Message().c_str());
            return 1;
        }
        const std::size_t slash = path.find_last_of("/\\");
        files.push_back({slash == std::string::npos ? path : path.substr(slash + 1), *bytes});
    }
    return 0;
}

int Send(const std::vector<std::string>& args) {
    std::vector<std::string> paths;
    link::SendRequest request;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A missing value is reported before either option is handled, so args[++i] below always
        // has an element.
        if ((a == "--cable" || a == "--port") && i + 1 >= args.size())
            return Usage(a + " needs a value");
        if (a == "--cable") {
            request.cable = args[++i];
            if (!link::FindCableKind(request.cable))
                return Usage(link::UnknownCableMessage(request.cable));
        } else if (a == "--port") {
            const std::string& v = args[++i];
            // One digit only, from 1 to kMaxPort: "10" is refused by its length, and port is the
            // digit's value.
            if (v.size() != 1 || v[0] < '1' || v[0] > '0' + link::kMaxPort)
                return Usage("--port takes a number from 1 to " + std::to_string(link::kMaxPort));
            request.port = v[0] - '0';
        } else if (a.starts_with("--")) {
            return Usage("unknown option " + a);
        } else {
            paths.push_back(a);
        }
    }
    if (paths.empty()) return Usage();
    // Only the first path decides: a project there must be alone, otherwise every path is read as
    // a file.
    if (paths.size() > 1 && IsProjectPath(paths[0])) return Usage("send one project at a time");
    const int read = IsProjectPath(paths[0]) ? BuildFiles(paths[0], request.files)
                                             : ReadFiles(paths, request.files);
    if (read != 0) return read;

    // On a terminal each step line starts with a carriage return so it overwrites the percentage,
    // and progress is shown only there: done 3000 of total 12000 prints " 25%"; a total of 0 shows
    // 0%.
    const bool tty = ::isatty(STDOUT_FILENO) != 0;
    link::SendObserver observer;
    observer.step = [tty](const std::string& text) {
        std::printf("%s%s\n", tty ? "\r" : "", text.c_str());
        std::fflush(stdout);
    };
    if (tty)
        observer.progress = [](int, int, long done, long total) {
            std::printf("\r%3ld%%", total > 0 ? done * 100 / total : 0);
            std::fflush(stdout);
        };
    const auto linkToCalc = link::MakeTiLink();
    const link::SendReport report = link::SendToCalculator(*linkToCalc, request, observer);
    // The report's message goes to standard output on success and to standard error on failure;
    // the exit status comes from the report.
    if (report.Ok()) {
        std::printf("%s%s\n", tty ? "\r" : "", report.message.c_str());
    } else {
        std::fprintf(stderr, "qor send: %s\n", report.message.c_str());
    }
    return report.ExitCode();
}

std::string Help() {
    std::string text =
        "Builds the project (or takes the .89z / .9xz files named) and sends the program file\n"
        "for the calculator that answers, with its map data files, to folder main.\n\n"
        "  --cable NAME   the cable to use (default: the first one found):\n";
    // Each cable kind is listed with its name padded to 12 columns, then its description.
    for (const link::CableKind& kind : link::kCableKinds)
        text += "                 " + std::string(kind.name) +
                std::string(12 - kind.name.size(), ' ') + std::string(kind.description) + "\n";
    text +=
        "  --port N       the cable's port, 1 to 4 (default: where it was found, else 1)\n\n"
        "Exit status: 0 everything arrived, 6 no cable or no calculator answered, 1 any other\n"
        "failure (the message on standard error), 2 bad arguments or project file.\n"
        "See docs/sending.md, also for the permission the USB cable needs on Linux.\n";
    return text;
}

const CommandRegistrar kSend("send", kUsage, Send, Help);

}  // namespace
}  // namespace qor::cli
