// Subcommands of the qor command register themselves here, one file each.
#pragma once

#include <string>
#include <vector>

namespace qor::cli {

// Runs a subcommand with the arguments after its name; returns the exit status.
using CommandFn = int (*)(const std::vector<std::string>& args);

struct CommandRegistrar {
    CommandRegistrar(const char* name, const char* usage, CommandFn fn);
};

}  // namespace qor::cli
