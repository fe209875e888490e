// Name checks shared by the wizards.
#include "core/wizards/WizardNames.h"

#include <algorithm>
#include <cctype>

#include "core/project/Names.h"

namespace qor::wizards {

// Lengths must match first, so "Ab" and "ab " differ; each byte goes to tolower through unsigned
// char, so bytes above 127 are never passed as negative values.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string CheckNewName(const Project& project, std::string_view name, std::string_view what,
                         std::string_view ownText) {
    // A Status tests true on success; then the answer is empty, else it is the status's message.
    const Status ok = CheckDeclaredName(project, name, what, ownText);
    return ok ? std::string() : ok.Message();
}

}  // namespace qor::wizards
