// Procedure headers and display macro statements found in the module texts.
#include "core/build/CodeMap.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "core/project/Project.h"

namespace qor {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
// The cast to unsigned char keeps negative char values valid for isalnum and tolower.
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Compares whole words ignoring case, so "procedure" matches "Procedure".
bool SameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The words of a line: the first and the one after it (names: letters, digits, '_').
std::pair<std::string_view, std::string_view> FirstWords(std::string_view line) {
    // The second word is kept only when blanks separate it or the line ends after the first.
    // "Procedure Foo(x)" gives "Foo", while "Procedure(x)" gives an empty second word. A line
    // starting with punctuation has an empty first word.
    size_t i = 0;
    while (i < line.size() && IsBlank(line[i])) ++i;
    size_t end = i;
    while (end < line.size() && IsNameChar(line[end])) ++end;
    const std::string_view first = line.substr(i, end - i);
    size_t j = end;
    while (j < line.size() && IsBlank(line[j])) ++j;
    size_t after = j;
    while (after < line.size() && IsNameChar(line[after])) ++after;
    const bool separated = j > end || j == line.size();
    return {first, separated ? line.substr(j, after - j) : std::string_view{}};
}

// Calls fn(lineNumber, text) for each line of a module text (LF or CR LF).
template <typename Fn>
void ForEachLine(std::string_view text, Fn fn) {
    int number = 1;
    size_t start = 0;
    // Using <= also visits the empty line after a final newline. Empty text yields one empty line
    // numbered 1.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        fn(number++, line);
        start = end + 1;
    }
}

template <typename Fn>
void ForEachModule(const Project& project, Fn fn) {
    for (int i = 1; i <= MaxFiles; ++i) {
        const ProjectFile& f = project.File(i);
        if (!f.IsFree() && f.Kind == FileKind::Module) fn(f);
    }
}

}  // namespace

// Lines are visited in order, so headers ascend by line number, which the upper_bound in
// NameProcedures relies on.
std::vector<std::pair<int, std::string>> ProcedureHeaders(std::string_view text) {
    std::vector<std::pair<int, std::string>> headers;
    ForEachLine(text, [&](int number, std::string_view line) {
        const auto [first, second] = FirstWords(line);
        if ((SameWord(first, "Procedure") || SameWord(first, "Function")) && !second.empty())
            headers.emplace_back(number, std::string(second));
    });
    return headers;
}

void NameProcedures(const Project& project, LineTable& lines) {
    // Keyed by module name; when two modules share a name, the later one's headers win.
    std::map<std::string, std::vector<std::pair<int, std::string>>> byModule;
    ForEachModule(project,
                  [&](const ProjectFile& f) { byModule[f.Name] = ProcedureHeaders(f.Text); });
    std::vector<std::string> names;
    for (const CodeLine& entry : lines.Entries()) {
        // One name is pushed per entry, keeping names index-aligned with Entries. An entry in an
        // unknown module or above the first header keeps an empty name.
        names.emplace_back();
        const auto it = byModule.find(entry.module);
        if (it == byModule.end()) continue;
        const auto& headers = it->second;
        const auto after = std::upper_bound(
            headers.begin(), headers.end(), entry.line,
            [](int line, const std::pair<int, std::string>& h) { return line < h.first; });
        if (after != headers.begin()) names.back() = (after - 1)->second;
    }
    lines.SetProcedures(std::move(names));
}

// Macro names are the names of the AutomationRender files. A module line calls one when its first
// word matches a name, ignoring case.
std::vector<uint32_t> DisplayMacroAddresses(const Project& project, const LineTable& lines) {
    std::vector<std::string> macros;
    for (int i = 1; i <= MaxFiles; ++i) {
        const ProjectFile& f = project.File(i);
        if (!f.IsFree() && f.Kind == FileKind::AutomationRender) macros.push_back(f.Name);
    }
    std::map<std::string, std::vector<int>> calls;  // module -> lines calling a macro
    ForEachModule(project, [&](const ProjectFile& f) {
        ForEachLine(f.Text, [&](int number, std::string_view line) {
            const std::string_view first = FirstWords(line).first;
            for (const std::string& m : macros)
                if (SameWord(first, m)) calls[f.Name].push_back(number);
        });
    });
    std::vector<uint32_t> addresses;
    for (const CodeLine& entry : lines.Entries()) {
        const auto it = calls.find(entry.module);
        if (it != calls.end() &&
            std::find(it->second.begin(), it->second.end(), entry.line) != it->second.end())
            addresses.push_back(entry.address);
    }
    return addresses;
}

}  // namespace qor
