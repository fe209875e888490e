// Checks shared by the wizards for the names they add to a project.
#pragma once

#include <string>
#include <string_view>

#include "core/project/Project.h"

namespace qor::wizards {

// Names are compared as QOR-Basic compares them: ignoring case.
bool SameName(std::string_view a, std::string_view b);

// Empty when name may become a new entry and routine name: not empty, a QOR-Basic name (a letter,
// then letters, digits or "_"), and not the name of an entry already in the project. Otherwise the
// message that refuses it; `what` says which name ("module", "display macro").
std::string CheckNewName(const Project& project, std::string_view name, std::string_view what);

}  // namespace qor::wizards
