// The tip line's tables: built-in signatures plus the project's procedure and function headers,
// and the walk that finds which signature belongs under the caret.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qor {
class Project;
}

namespace qor::editing {

struct TipEntry {
    std::string name;
    std::string signature;
};

class TipTable {
public:
    static constexpr int MaxTips = 5000;
    static constexpr int MaxTypes = 500;

    void Clear();
    // The built-in entries, in the order the tip line lists them.
    void IncludePreviews();
    // Adds every procedure and function header and every "Type" name of the project's modules.
    void CollectFromProject(const Project& project);
    // Scans one module text (lines separated by CR LF or LF).
    void CollectFromText(std::string_view text);

    // Signature for name, ignoring case; nullptr when there is none.
    const TipEntry* Find(std::string_view name) const;
    const std::vector<TipEntry>& Entries() const { return tips_; }
    const std::vector<std::string>& Types() const { return types_; }

private:
    void Add(std::string name, std::string signature);
    std::vector<TipEntry> tips_;
    std::vector<std::string> types_;
};

// The signature to show for caret column col (0-based, in bytes) of line, or an empty string
// when no tip applies. Does not look at the selection.
std::string TipForCaret(const TipTable& table, std::string_view line, int col);

// True when the line is worth a rebuild of the table: longer than one character and naming
// "function", "procedure" or "type" somewhere, in any case.
bool LineMayDeclare(std::string_view line);

// Completion (Ctrl+Space): the language's keywords and built-ins and the project's procedures,
// functions and types that start with prefix (case ignored), sorted, each once.
std::vector<std::string> Completions(const TipTable& table, const Project& project,
                                     std::string_view prefix);

// Scanner helpers shared with the compiler's rules: 0-based positions, npos-free (size() = none).
std::size_t SkipBlanks(std::string_view text, std::size_t start);
std::size_t WordEnd(std::string_view text, std::size_t start);
std::size_t NameEnd(std::string_view text, std::size_t start);
// The statement of a line: leading blanks and tabs skipped, cut at a quote-mark comment.
std::string_view StatementOf(std::string_view line);

}  // namespace qor::editing
