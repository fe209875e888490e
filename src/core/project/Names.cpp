// Name checks: member names and the names wizards declare.
#include "core/project/Names.h"

#include <algorithm>
#include <cctype>

#include "core/Text.h"
#include "core/library/Library.h"

namespace qor {

namespace {

// A letter, digit or '_'; the cast to unsigned char keeps bytes above 127 valid input for isalnum.
bool IsLabelCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// ASCII control codes 0 to 31 and DEL (127); TAB, CR and LF are among them.
bool IsControl(char c) {
    const auto code = static_cast<unsigned char>(c);
    return code < 32 || code == 127;
}

// How a message names a character: blanks, TABs and line ends are invisible in a quoted name.
std::string CharacterWord(char c) {
    if (c == ' ') return "a blank";
    if (c == '\t') return "a TAB";
    if (c == '\r' || c == '\n') return "a line break";
    const auto code = static_cast<unsigned char>(c);
    // Byte 7, for example, gives "the control character 7".
    if (IsControl(c)) return "the control character " + std::to_string(code);
    return "the character \"" + std::string(1, c) + "\"";
}

// The name as a message shows it: control characters would break the message's own lines.
std::string Shown(std::string_view name) {
    std::string out;
    // Each control character shows as '?', so "a\tb" appears as "a?b".
    for (const char c : name) out += IsControl(c) ? '?' : c;
    return out;
}

std::string_view KindWord(FileKind kind) {
    // Both automation kinds share one word; None and any other value fall through to "file".
    switch (kind) {
        case FileKind::Module:
            return "module";
        case FileKind::Tile:
            return "tile";
        case FileKind::Sprite:
            return "sprite";
        case FileKind::Map:
            return "map";
        case FileKind::TiBitmap:
            return "TI bitmap";
        case FileKind::AutomationInit:
        case FileKind::AutomationRender:
            return "automation file";
        case FileKind::None:
            break;
    }
    return "file";
}

// 20 for tiles, 30 for maps and automation files, 240 for every other kind, the widths of the
// records that keep the name.
std::size_t MaxLengthFor(FileKind kind) {
    if (kind == FileKind::Tile) return MaxTileNameLength;
    if (kind == FileKind::Map || kind == FileKind::AutomationInit ||
        kind == FileKind::AutomationRender)
        return MaxRecordNameLength;
    return MaxMemberNameLength;
}

// The words of one line before its comment: identifiers and single punctuation characters.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == '\'' || c == '"') break;  // a comment, or a text: nothing declared after it
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        // A run of letters, digits and '_' is one word and any other character is a word by
        // itself: "Function f(a as Long)" gives Function, f, (, a, as, Long and ).
        if (IsLabelCharacter(c))
            while (j < line.size() && IsLabelCharacter(line[j])) ++j;
        words.push_back(line.substr(i, j - i));
        i = j;
    }
    return words;
}

// A word that starts with a letter, so numbers and punctuation are never taken as declared names.
bool IsName(std::string_view w) {
    return !w.empty() && std::isalpha(static_cast<unsigned char>(w[0])) != 0;
}

}  // namespace

Status CheckMemberFileName(std::string_view name) {
    if (name.empty()) return Error{"A file name can't be empty"};
    // The view has an explicit length of 4 so the NUL byte belongs to the set; a plain literal
    // would end before it.
    const bool escapes =
        name == "." || name == ".." ||
        name.find_first_of(std::string_view("/\\:\0", 4)) != std::string_view::npos;
    if (escapes)
        return Error{"The name \"" + std::string(name) +
                     "\" can't be used: it would place a file outside the project folder"};
    return Status::Success();
}

Status CheckLabelName(std::string_view name, FileKind kind) {
    // Only tiles and TI bitmaps are checked here.
    if (kind != FileKind::Tile && kind != FileKind::TiBitmap) return Status::Success();
    const std::string what = "The name \"" + std::string(name) + "\" can't be used for a " +
                             (kind == FileKind::Tile ? "tile" : "TI bitmap") + ": ";
    constexpr const char* rule = "; use letters, digits and _ only, not starting with a digit";
    if (name.empty()) return Error{what + "it is empty" + rule};
    // The first character that is not a letter, digit or '_' is named in the message; the checks
    // run empty, bad character, then leading digit.
    if (const auto bad = std::find_if_not(name.begin(), name.end(), IsLabelCharacter);
        bad != name.end())
        return Error{what + CharacterWord(*bad) + " can't be part of a label in the program" +
                     rule};
    if (std::isdigit(static_cast<unsigned char>(name.front())) != 0)
        return Error{what + "a label in the program can't start with a digit" + rule};
    return Status::Success();
}

// Stricter than CheckLabelName because the first character must be a letter: "_x" passes as a tile
// name but not as the program's name.
Status CheckProgramName(std::string_view name) {
    const std::string what =
        "The name \"" + std::string(name) + "\" can't be used for the program on the calculator: ";
    constexpr const char* rule = "; use letters, digits and _ only, starting with a letter";
    if (name.empty()) return Error{what + "it is empty" + rule};
    if (const auto bad = std::find_if_not(name.begin(), name.end(), IsLabelCharacter);
        bad != name.end())
        return Error{what + CharacterWord(*bad) + " can't be part of it" + rule};
    if (!std::isalpha(static_cast<unsigned char>(name[0])))
        return Error{what + "it must start with a letter" + rule};
    return Status::Success();
}

Status CheckMemberName(const Project& project, std::string_view name, FileKind kind, int self) {
    // A name made only of trailing blanks counts as empty.
    if (TrimRight(name).empty()) return Error{"A file name can't be empty"};
    const std::string what = "The name \"" + Shown(name) + "\" can't be used for a " +
                             std::string(KindWord(kind)) + ": ";
    // Checked first, so a name such as "a/b" is refused for leaving the folder before any other
    // rule applies.
    if (auto ok = CheckMemberFileName(name); !ok) return ok;
    if (auto ok = CheckLabelName(name, kind); !ok) return ok;
    // Reports the first control character through CharacterWord, since the quoted name would hide
    // it.
    if (const auto bad = std::find_if(name.begin(), name.end(), IsControl); bad != name.end())
        return Error{what + "it holds " + CharacterWord(*bad)};
    if (name.front() == ' ' || name.back() == ' ' || name.front() == '\t' || name.back() == '\t')
        return Error{what + "it starts or ends with a blank"};
    // The length is counted in bytes and compared with the limit for this kind.
    if (const std::size_t most = MaxLengthFor(kind); name.size() > most)
        return Error{what + "it is longer than " + std::to_string(most) + " characters"};
    // self is skipped, so renaming "tile1" to "Tile1" is not refused as a clash with itself; case
    // is ignored.
    for (int n = 1; n <= MaxFiles; ++n) {
        const ProjectFile& e = project.File(n);
        if (n != self && !e.IsFree() && EqualsIgnoreCase(e.Name, name))
            return Error{"There is another file named " + e.Name + " in the current project"};
    }
    // Members that failed to load still hold their names.
    for (const UnloadedMember& m : project.Unloaded())
        if (EqualsIgnoreCase(m.name, name))
            return Error{"There is another file named " + m.name +
                         " in the current project (it did not load)"};
    return Status::Success();
}

std::vector<std::string> DeclaredNames(std::string_view moduleText, bool topLevelOnly) {
    std::vector<std::string> names;
    // Becomes true at the first routine header and is never cleared, so every later Local
    // declaration counts as inside a routine.
    bool inRoutine = false;
    for (const std::string_view line : SplitLines(moduleText)) {
        const std::vector<std::string_view> w = Words(line);
        if (w.empty()) continue;
        std::size_t i = 0;
        // A leading Public or Local is skipped before looking for a routine header.
        const bool isPublic = EqualsIgnoreCase(w[0], "Public");
        const bool isLocal = EqualsIgnoreCase(w[0], "Local");
        if (isPublic || isLocal) ++i;
        if (i < w.size() &&
            (EqualsIgnoreCase(w[i], "Procedure") || EqualsIgnoreCase(w[i], "Function"))) {
            inRoutine = true;
            // The word after Procedure or Function is the routine's name when it starts with a
            // letter.
            if (i + 1 < w.size() && IsName(w[i + 1])) names.emplace_back(w[i + 1]);
            // topLevelOnly stops here, leaving parameters out; otherwise "Function f(a as Long, b
            // as Byte)" is scanned from the word after f, collecting a and b and stopping at ")".
            if (topLevelOnly) continue;
            // Parameters: every name followed by "as" inside the brackets.
            for (std::size_t k = i + 2; k + 1 < w.size() && w[k] != ")"; ++k)
                if (IsName(w[k]) && EqualsIgnoreCase(w[k + 1], "as")) names.emplace_back(w[k]);
            continue;
        }
        // Other declarations must start with Public or Local followed by a name: "Local x as
        // Integer" gives x, and a line starting with any other word declares nothing.
        if (i == 0 || i >= w.size() || !IsName(w[i])) continue;
        // Public is top level even inside a routine; Local counts as top level only before the
        // first routine header.
        const bool topLevel = isPublic || !inRoutine;
        if (topLevel || !topLevelOnly) names.emplace_back(w[i]);
    }
    return names;
}

Status CheckDeclaredName(const Project& project, std::string_view name, std::string_view what,
                         std::string_view ownText) {
    const std::string w(what);
    const std::string shown = Shown(name);
    // Blank-only input asks for a name.
    if (TrimRight(name).empty()) return Error{"Please enter a name for the " + w};
    if (name.find_first_of(" \t") != std::string_view::npos)
        return Error{"The name of the " + w + " can't contain blanks: " + shown};
    // name is not empty here, since an empty name already failed the TrimRight check.
    if (std::isalpha(static_cast<unsigned char>(name[0])) == 0 ||
        !std::all_of(name.begin(), name.end(), IsLabelCharacter))
        return Error{"The name of the " + w +
                     " must start with a letter and hold only letters, digits and _: " + shown};
    // Clashes with members, loaded or not, are reported before reserved words and built-in
    // routines.
    for (int n = 1; n <= MaxFiles; ++n) {
        const ProjectFile& e = project.File(n);
        if (!e.IsFree() && EqualsIgnoreCase(e.Name, name))
            return Error{"There is already a file named " + e.Name + " in your project"};
    }
    for (const UnloadedMember& m : project.Unloaded())
        if (EqualsIgnoreCase(m.name, name))
            return Error{"There is already a file named " + m.name + " in your project"};
    if (project.IsReservedWord(name))
        return Error{shown + " is a word of QOR-Basic: it can't name the " + w};
    if (library::IsBuiltInRoutine(name))
        return Error{shown + " is a built-in routine of QOR-Basic: it can't name the " + w};
    // Other modules give only their routines and module-level variables, so their parameters and
    // locals may be reused.
    for (int n = 1; n <= MaxFiles; ++n) {
        const ProjectFile& e = project.File(n);
        if (e.IsFree() || e.Kind != FileKind::Module) continue;
        for (const std::string& d : DeclaredNames(e.Text, true))
            if (EqualsIgnoreCase(d, name))
                return Error{shown + " is declared already in the module " + e.Name +
                             ": it can't name the " + w};
    }
    // The new module's own text counts fully, parameters and locals included.
    for (const std::string& d : DeclaredNames(ownText, false))
        if (EqualsIgnoreCase(d, name))
            return Error{shown + " is used by the new module itself: it can't name the " + w};
    return Status::Success();
}

}  // namespace qor
