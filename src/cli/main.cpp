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
};

std::map<std::string, Entry>& Registry() {
    static std::map<std::string, Entry> registry;
    return registry;
}

int Usage() {
    std::fprintf(stderr, "usage:\n");
    for (const auto& [name, entry] : Registry()) std::fprintf(stderr, "  qor %s\n", entry.usage.c_str());
    return 2;
}

}  // namespace

CommandRegistrar::CommandRegistrar(const char* name, const char* usage, CommandFn fn) {
    Registry()[name] = Entry{usage, fn};
}

}  // namespace qor::cli

int main(int argc, char** argv) {
    using namespace qor::cli;
    if (argc < 2) return Usage();
    const auto it = Registry().find(argv[1]);
    if (it == Registry().end()) {
        std::fprintf(stderr, "qor: unknown command '%s'\n", argv[1]);
        return Usage();
    }
    return it->second.fn(std::vector<std::string>(argv + 2, argv + argc));
}
