// Entry point of the qor command: finds the subcommand and runs it.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "cli/Command.h"

namespace qor::cli {
namespace {

struct Entry {
    std::string usage;
    CommandFn fn;
    HelpFn help;
};

std::map<std::string, Entry>& Registry() {
    static std::map<std::string, Entry> registry;
    return registry;
}

void PrintUsage(std::FILE* to) {
    std::fprintf(to, "usage:\n");
    for (const auto& [name, entry] : Registry())
        std::fprintf(to, "  qor %s\n", entry.usage.c_str());
    std::fprintf(to, "  qor COMMAND --help      more about one command\n");
    std::fprintf(to, "  qor --version           the version of qor\n");
}

int Usage() {
    PrintUsage(stderr);
    return 2;
}

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h" || arg == "help"; }

// `qor wizard loop --help` asks for help as much as `qor wizard --help`: --help anywhere, or -h
// alone (later it could be an option's value).
bool AsksForHelp(const std::vector<std::string>& args) {
    for (const std::string& a : args)
        if (a == "--help") return true;
    return args.size() == 1 && args[0] == "-h";
}

int CommandHelp(const Entry& entry) {
    std::printf("usage: qor %s\n", entry.usage.c_str());
    if (entry.help) std::printf("\n%s", entry.help().c_str());
    return 0;
}

}  // namespace

CommandRegistrar::CommandRegistrar(const char* name, const char* usage, CommandFn fn, HelpFn help) {
    Registry()[name] = Entry{usage, fn, help};
}

}  // namespace qor::cli

int main(int argc, char** argv) {
    using namespace qor::cli;
    if (argc < 2) return Usage();
    if (IsHelp(argv[1])) {
        PrintUsage(stdout);
        return 0;
    }
    if (std::string(argv[1]) == "--version") {
        std::printf("qor %d.%d.%d\n", QOR_VERSION_MAJOR, QOR_VERSION_MINOR, QOR_VERSION_PATCH);
        return 0;
    }
    const auto it = Registry().find(argv[1]);
    if (it == Registry().end()) {
        std::fprintf(stderr, "qor: unknown command '%s'\n", argv[1]);
        return Usage();
    }
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (AsksForHelp(args)) return CommandHelp(it->second);
    return it->second.fn(args);
}
