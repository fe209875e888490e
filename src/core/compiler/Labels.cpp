// User labels resolved at the end of a build, and the check for labels defined twice.
#include "core/compiler/Labels.h"
#include "core/Lines.h"

#include <array>
#include <cctype>
#include <map>
#include <set>

namespace qor::compiler {

namespace {

constexpr std::array<std::string_view, 5> kLibraryLabels = {"rand", "GrayOn", "GrayOff",
                                                            "__D_plane", "__L_plane"};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLabelChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
}

// The label a line defines as the assembler reads it (a "name:" line or a named data line), or
// an empty view.
std::string_view DefinedLabel(std::string_view line) {
    // The build's line marks (bytes 01 ... 02) may stand before a label while it runs.
    while (!line.empty() && line[0] == '\x01') {
        const std::size_t end = line.find('\x02');
        line.remove_prefix(end == std::string_view::npos ? line.size() : end + 1);
    }
    if (line.empty() || IsBlank(line[0]) || line[0] == ';') return {};
    std::size_t nameEnd = 0;
    while (nameEnd < line.size() && !IsBlank(line[nameEnd])) ++nameEnd;
    if (nameEnd == line.size()) return line.back() == ':' ? line.substr(0, line.size() - 1) : "";
    std::string_view name = line.substr(0, nameEnd);
    if (name.ends_with(':')) name.remove_suffix(1);
    std::size_t i = nameEnd;
    while (i < line.size() && IsBlank(line[i])) ++i;
    const std::string_view rest = line.substr(i);
    if (rest.starts_with("dc.") || rest.starts_with("ds")) return name;
    return {};
}

bool IsMarked(std::string_view label) {
    return label.size() >= 2 && label.front() == kUserLabelStart && label.back() == kUserLabelEnd;
}

bool IsRegisterName(std::string_view name) {
    if (name.size() != 2) return false;
    const char a = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    const char b = static_cast<char>(std::tolower(static_cast<unsigned char>(name[1])));
    return ((a == 'd' || a == 'a') && b >= '0' && b <= '7') || (a == 's' && b == 'p') ||
           (a == 'p' && b == 'c');
}

// Whether name occurs in text as a whole word that is not between the marks.
bool OccursUnmarked(std::string_view text, std::string_view name) {
    for (std::size_t at = text.find(name); at != std::string_view::npos;
         at = text.find(name, at + 1)) {
        const char before = at == 0 ? '\n' : text[at - 1];
        const std::size_t end = at + name.size();
        const char after = end < text.size() ? text[end] : '\n';
        if (IsLabelChar(before) || before == kUserLabelStart) continue;
        if (IsLabelChar(after) || after == kUserLabelEnd) continue;
        return true;
    }
    return false;
}

// The runtime libraries' labels the text calls (the assembler adds those libraries).
std::vector<std::string_view> LibraryLabelsUsed(std::string_view text) {
    std::vector<std::string_view> used;
    if (text.find("\tbsr\trand\r") != std::string_view::npos) used.push_back("rand");
    bool gray = false;
    for (std::string_view g : kLibraryLabels)
        gray = gray || (g != "rand" && OccursUnmarked(text, g));
    if (gray)
        for (std::string_view g : kLibraryLabels)
            if (g != "rand") used.push_back(g);
    return used;
}

}  // namespace

std::string MarkedLabel(std::string_view name) {
    std::string s;
    s.reserve(name.size() + 2);
    s += kUserLabelStart;
    s += name;
    s += kUserLabelEnd;
    return s;
}

std::string ResolveUserLabels(std::string_view text,
                              std::unordered_map<std::string, std::string>& renames) {
    renames.clear();
    if (text.find(kUserLabelStart) == std::string_view::npos) return std::string(text);
    std::set<std::string, std::less<>> internal, user;
    ForEachLine(text, [&](std::string_view line) {
        const std::string_view label = DefinedLabel(line);
        if (label.empty()) return;
        if (IsMarked(label))
            user.emplace(label.substr(1, label.size() - 2));
        else
            internal.emplace(label);
    });
    std::set<std::string, std::less<>> taken = internal;
    taken.insert(user.begin(), user.end());
    for (std::string_view lib : kLibraryLabels) taken.emplace(lib);
    // A library label is taken even where the program does not call the library: the
    // assembler adds a library as soon as it sees a call to its label, the user's own too.
    for (const std::string& name : user) {
        bool clash = internal.count(name) != 0 || IsRegisterName(name);
        for (std::string_view lib : kLibraryLabels) clash = clash || name == lib;
        if (!clash) continue;
        std::string fresh;
        for (int k = 1;; ++k) {
            fresh = "__u" + std::to_string(k) + "_" + name;
            if (taken.count(fresh) == 0) break;
        }
        taken.insert(fresh);
        renames.emplace(name, fresh);
    }
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = text.find(kUserLabelStart, i);
        const std::size_t end =
            start == std::string_view::npos ? start : text.find(kUserLabelEnd, start);
        if (end == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, start - i));
        const std::string name(text.substr(start + 1, end - start - 1));
        const auto it = renames.find(name);
        out += it == renames.end() ? name : it->second;
        i = end + 1;
    }
    return out;
}

std::vector<std::string> DuplicateLabels(std::string_view text) {
    std::map<std::string, int, std::less<>> count;
    ForEachLine(text, [&](std::string_view line) {
        const std::string_view label = DefinedLabel(line);
        if (!label.empty()) ++count[std::string(label)];
    });
    for (std::string_view lib : LibraryLabelsUsed(text)) ++count[std::string(lib)];
    std::vector<std::string> twice;
    for (const auto& [name, n] : count)
        if (n > 1) twice.push_back(name);
    return twice;
}

}  // namespace qor::compiler
