// Name checks shared by the wizards.
#include "core/wizards/WizardNames.h"

#include <algorithm>
#include <cctype>

namespace qor::wizards {

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string CheckNewName(const Project& project, std::string_view name, std::string_view what) {
    const std::string w(what);
    if (name.empty()) return "Please enter a name for the " + w;
    if (name.find_first_of(" \t") != std::string_view::npos)
        return "The name of the " + w + " can't contain blanks: " + std::string(name);
    const auto isWordChar = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    };
    if (!std::isalpha(static_cast<unsigned char>(name[0])) ||
        !std::all_of(name.begin(), name.end(), isWordChar))
        return "The name of the " + w +
               " must start with a letter and hold only letters, digits and _: " +
               std::string(name);
    for (int n = 1; n <= MaxFiles; ++n) {
        const ProjectFile& e = project.File(n);
        if (!e.IsFree() && SameName(e.Name, name))
            return "There is already a file named " + e.Name + " in your project";
    }
    return {};
}

}  // namespace qor::wizards
