// Checks shared by the wizards for the names they add to a project.
#pragma once

#include <string>
#include <string_view>

#include "core/project/Project.h"

namespace qor::wizards {

// Names are compared as QOR-Basic compares them: ignoring case.
bool SameName(std::string_view a, std::string_view b);

// Empty when name may become a new entry and routine name (CheckDeclaredName: a QOR-Basic name
// that is no reserved word, built-in routine, member or declared name of the project, nor a name
// ownText declares). Otherwise the message that refuses it; `what` says which name ("module").
std::string CheckNewName(const Project& project, std::string_view name, std::string_view what,
                         std::string_view ownText = {});

}  // namespace qor::wizards
