// Opening the project a subcommand works on, with the same messages for every subcommand.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/project/Project.h"

namespace qor::cli {

// Opens the project at path. Messages raised while loading its members go to standard error.
// When the file cannot be opened as a project, error holds one line naming it and the result is
// null. refused, when given, gets the names of the members that could not be loaded.
std::unique_ptr<Project> LoadProject(const std::string& path, std::string& error,
                                     std::vector<std::string>* refused = nullptr);

}  // namespace qor::cli
