// Shrinking a differing program: delete blocks and lines, unwrap blocks, then simplify
// expressions piece by piece, keeping each change while the program stays valid and the same
// kind of difference remains. Repeats until a whole pass changes nothing.
#include <functional>

#include "core/compiler/Scanning.h"
#include "tools/difftest/Difftest.h"

namespace qor::difftest {

namespace {

using Lines = std::vector<std::string>;

// Cap on comparisons, counted through the shared tries_ reference; once it is reached StillDiffers
// rejects every candidate, so each pass reports no change and Run stops.
constexpr int MaxTries = 4000;

// Splits on '\n' and drops one trailing '\r' per line, so "a\r\nb\r\n" gives {"a", "b"}: a final
// line break adds no empty line, and an empty source gives no lines.
Lines Split(const std::string& source) {
    Lines lines;
    std::size_t from = 0;
    while (from < source.size()) {
        std::size_t end = source.find('\n', from);
        if (end == std::string::npos) end = source.size();
        std::string line = source.substr(from, end - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        from = end + 1;
    }
    return lines;
}

// Every line, the last included, gets "\r\n", so Split(Join(x)) gives back x.
std::string Join(const Lines& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

std::string Word(const std::string& line) { return compiler::FirstWord(compiler::Trim(line)); }

// The kind of a difference: its text up to the first colon or line end.
std::string Kind(const std::string& why) { return why.substr(0, why.find_first_of(":\n")); }

// Index of the line that closes the block opened at `open`, or lines.size().
std::size_t BlockEnd(const Lines& lines, std::size_t open) {
    // A Procedure or Function block runs up to the line before the next Procedure or Function, or
    // to the last line; a routine on the last line alone gives open itself.
    const std::string w = Word(lines[open]);
    if (w == "Procedure" || w == "Function") {
        std::size_t j = open + 1;
        while (j < lines.size() && Word(lines[j]) != "Procedure" && Word(lines[j]) != "Function")
            ++j;
        return j - 1;
    }
    const char* close = w == "If"     ? "EndIf"
                        : w == "For"  ? "Next"
                        : w == "Do"   ? "Loop"
                        : w == "Type" ? "EndType"
                                      : nullptr;
    // Any other first word is not a block opener; lines.size() tells callers to skip it.
    if (close == nullptr) return lines.size();
    // Depth counts nested openers of the same word, so for If, If, EndIf, EndIf the depth goes 1,
    // 2, 1, 0 and the fourth line is returned.
    int depth = 0;
    for (std::size_t j = open; j < lines.size(); ++j) {
        const std::string x = Word(lines[j]);
        if (x == w) ++depth;
        if (x == close && --depth == 0) return j;
    }
    return lines.size();
}

// Holds the current lines and the kind of the first difference; a candidate replaces the lines
// only if it still differs with that same kind.
class Shrinker {
public:
    // tries is kept by reference, so the caller's count grows with every comparison run here.
    Shrinker(const RunSettings& settings, int& tries) : settings_(settings), tries_(tries) {}

    std::string Run(const std::string& source) {
        lines_ = Split(source);
        kind_ = Kind(Compare(source, settings_).why);
        // Each step is called before the `|| changed`, so a change in an earlier step cannot
        // short-circuit a later one; passes repeat until one changes nothing or the budget is
        // spent.
        for (bool changed = true; changed && tries_ < MaxTries;) {
            changed = DeleteBlocks();
            changed = DeleteLines() || changed;
            changed = UnwrapBlocks() || changed;
            changed = SimplifyExpressions() || changed;
        }
        return Join(lines_);
    }

private:
    bool StillDiffers(const Lines& candidate) {
        if (tries_ >= MaxTries) return false;
        ++tries_;
        const Comparison c = Compare(Join(candidate), settings_);
        // A candidate that now agrees, is set aside as invalid, or differs in another way is
        // rejected.
        return c.verdict == Verdict::Differ && Kind(c.why) == kind_;
    }

    bool Try(Lines candidate) {
        if (!StillDiffers(candidate)) return false;
        lines_ = std::move(candidate);
        return true;
    }

    bool DeleteBlocks() {
        bool changed = false;
        // Walks from the last line to the first, so an erase only touches lines at or after i and
        // the lines still to be visited keep their indices.
        for (std::size_t i = lines_.size(); i-- > 0;) {
            if (i >= lines_.size()) continue;
            const std::size_t end = BlockEnd(lines_, i);
            if (end >= lines_.size()) continue;
            Lines c = lines_;
            // Removes the opener through its closing line inclusive.
            c.erase(c.begin() + static_cast<long>(i), c.begin() + static_cast<long>(end) + 1);
            changed = Try(std::move(c)) || changed;
        }
        return changed;
    }

    bool DeleteLines() {
        bool changed = false;
        for (std::size_t i = lines_.size(); i-- > 0;) {
            if (i >= lines_.size()) continue;
            Lines c = lines_;
            c.erase(c.begin() + static_cast<long>(i));
            changed = Try(std::move(c)) || changed;
        }
        return changed;
    }

    // A block replaced by its body (for If: by the lines of its first branch).
    bool UnwrapBlocks() {
        bool changed = false;
        for (std::size_t i = lines_.size(); i-- > 0;) {
            if (i >= lines_.size()) continue;
            const std::string w = Word(lines_[i]);
            // Only If, For and Do are unwrapped; routines and Type blocks are only ever deleted
            // whole.
            if (w != "If" && w != "For" && w != "Do") continue;
            const std::size_t end = BlockEnd(lines_, i);
            if (end >= lines_.size()) continue;
            std::size_t bodyEnd = end;
            if (w == "If") {
                // Finds the first ElseIf or Else at this If's own level, skipping nested If
                // blocks; for If / a / Else / b / EndIf the body kept is just a.
                int depth = 0;
                for (std::size_t j = i + 1; j < end; ++j) {
                    const std::string x = Word(lines_[j]);
                    if (x == "If") ++depth;
                    if (x == "EndIf") --depth;
                    if (depth == 0 && (x == "ElseIf" || x == "Else")) {
                        bodyEnd = j;
                        break;
                    }
                }
            }
            // Candidate: lines before the opener, then the body, then the lines after the closer.
            Lines c(lines_.begin(), lines_.begin() + static_cast<long>(i));
            c.insert(c.end(), lines_.begin() + static_cast<long>(i) + 1,
                     lines_.begin() + static_cast<long>(bodyEnd));
            c.insert(c.end(), lines_.begin() + static_cast<long>(end) + 1, lines_.end());
            changed = Try(std::move(c)) || changed;
        }
        return changed;
    }

    bool SimplifyExpressions() {
        bool changed = false;
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            // After a variant is kept, the new line's variants are computed again, so one line
            // keeps shrinking until none of its variants still differs.
            for (bool again = true; again;) {
                again = false;
                for (const std::string& variant : Variants(lines_[i])) {
                    Lines c = lines_;
                    c[i] = variant;
                    if (Try(std::move(c))) {
                        again = changed = true;
                        break;
                    }
                }
            }
        }
        return changed;
    }

    // Smaller versions of one line: a parenthesised group or call replaced by 1 or by its
    // inside, a piece of a concatenation or the right side of an operator dropped, a number
    // made 1.
    static std::vector<std::string> Variants(const std::string& line) {
        std::vector<std::string> out;
        // Each quote toggles inString, so characters inside String literals are never taken as
        // parentheses, operators or numbers.
        bool inString = false;
        for (std::size_t k = 0; k < line.size(); ++k) {
            const char ch = line[k];
            if (ch == '"') inString = !inString;
            if (inString) continue;
            if (ch == '(') {
                const std::size_t close = compiler::ClosingParen(line, k + 1);
                if (close >= line.size()) continue;
                // Start moves back over identifier characters so a call's name goes with its
                // parentheses: "x = F(a + 2)" yields "x = 1" and "x = a + 2".
                std::size_t start = k;
                while (start > 0 && compiler::IsIdentChar(line[start - 1])) --start;
                out.push_back(line.substr(0, start) + "1" + line.substr(close + 1));
                out.push_back(line.substr(0, start) + line.substr(k + 1, close - k - 1) +
                              line.substr(close + 1));
            }
            // The right operand is scanned from two past the operator up to a space or comma at
            // depth 0, or an unmatched closing bracket; the space before the operator is dropped
            // with it, so at the '+' of "x = a + b * c" the variant is "x = a * c".
            if (ch == '&' || ((ch == '+' || ch == '-' || ch == '*' || ch == '/') && k > 0 &&
                              line[k - 1] == ' ')) {
                std::size_t end = k + 2;
                int depth = 0;
                bool quoted = false;
                for (; end < line.size(); ++end) {
                    const char e = line[end];
                    if (e == '"') quoted = !quoted;
                    if (quoted) continue;
                    if (e == '(' || e == '[') ++depth;
                    if (e == ')' || e == ']') {
                        if (depth == 0) break;
                        --depth;
                    }
                    if (depth == 0 && (e == ' ' || e == ',')) break;
                }
                out.push_back(line.substr(0, k > 0 ? k - 1 : 0) + line.substr(end));
            }
            // A digit run not part of an identifier becomes 1, e.g. "n = 250" gives "n = 1"; runs
            // already 1 or 0 yield nothing, and k skips to the run's end.
            if (std::isdigit(static_cast<unsigned char>(ch)) &&
                (k == 0 || !compiler::IsIdentChar(line[k - 1]))) {
                std::size_t end = k;
                while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end])))
                    ++end;
                if (line.substr(k, end - k) != "1" && line.substr(k, end - k) != "0")
                    out.push_back(line.substr(0, k) + "1" + line.substr(end));
                k = end - 1;
            }
        }
        return out;
    }

    // Both references must outlive the Shrinker.
    const RunSettings& settings_;
    int& tries_;
    Lines lines_;
    std::string kind_;
};

}  // namespace

// Returns the shrunk program with CRLF line ends; tries has grown by the number of comparisons
// run.
std::string Shrink(const std::string& source, const RunSettings& settings, int& tries) {
    return Shrinker(settings, tries).Run(source);
}

}  // namespace qor::difftest
