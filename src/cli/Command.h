// Subcommands of the qor command register themselves here, one file each.
#pragma once

#include <string>
#include <vector>

namespace qor::cli {

// Runs a subcommand with the arguments after its name; returns the exit status.
using CommandFn = int (*)(const std::vector<std::string>& args);
// The longer text `qor NAME --help` prints after the usage line.
using HelpFn = std::string (*)();

struct CommandRegistrar {
    CommandRegistrar(const char* name, const char* usage, CommandFn fn, HelpFn help = nullptr);
};

}  // namespace qor::cli
