// Scanning of QOR-Basic source text.
#include "core/compiler/Scanning.h"

#include <algorithm>
#include <cctype>

namespace qor::compiler {

namespace {

// Walks text from start, keeping quote and depth state, and returns the first position where
// match(position, topLevel, outsideQuotes) holds.
template <typename Match>
std::size_t Scan(std::string_view text, std::size_t start, Match match) {
    // The state starts fresh at start and text before start is never looked at, so a quote or
    // bracket opened earlier is not counted.
    bool inString = false;
    int paren = 0;
    int bracket = 0;
    for (std::size_t i = start; i < text.size(); ++i) {
        const char c = text[i];
        // A double quote only toggles the state and is never passed to match, so no predicate can
        // stop on a quote itself.
        if (c == '"') {
            inString = !inString;
            continue;
        }
        if (inString) continue;
        // match is tried before the depths change, so an opening bracket is tested at the depth
        // outside it. In "a(b)" with a top-level test, the "(" at 1 is seen at depth 0 but "b" at
        // 2 is at depth 1.
        if (match(i, paren == 0 && bracket == 0)) return i;
        // A closing bracket without an opener drives its count below zero, and from then on no
        // position counts as top level.
        if (c == '(')
            ++paren;
        else if (c == ')')
            --paren;
        else if (c == '[')
            ++bracket;
        else if (c == ']')
            --bracket;
    }
    // When nothing matches, the result is text.size(); this includes a start at or past the end.
    return text.size();
}

// Whole-word test: word must occur at i with a non-identifier character or the text edge on both
// sides. "Or" at 0 of "Order" fails because "d" follows it.
bool WordAt(std::string_view text, std::size_t i, std::string_view word) {
    // The comparison is exact, so "or" is not "Or". substr clips at the end, so a word that runs
    // past the text compares unequal.
    if (text.substr(i, word.size()) != word) return false;
    if (i > 0 && IsIdentChar(text[i - 1])) return false;
    const std::size_t after = i + word.size();
    return after >= text.size() || !IsIdentChar(text[after]);
}

}  // namespace

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Any byte with the high bit set counts as an identifier character, so non-ASCII bytes never end a
// name. The unsigned cast keeps isalnum's argument in range.
bool IsIdentChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || u >= 0x80;
}

std::size_t SkipBlanks(std::string_view text, std::size_t start) {
    while (start < text.size() && IsBlank(text[start])) ++start;
    // A start already past the end skips the loop and is clamped here to text.size().
    return start < text.size() ? start : text.size();
}

std::size_t WordEnd(std::string_view text, std::size_t start) {
    // Depth is ignored, so a blank inside brackets still ends the word. TargetEnd handles
    // assignment targets such as "grid[2, 3]" for this reason.
    return Scan(text, start, [&](std::size_t i, bool) { return IsBlank(text[i]); });
}

std::size_t NameEnd(std::string_view text, std::size_t start) {
    return Scan(text, start,
                [&](std::size_t i, bool) { return IsBlank(text[i]) || text[i] == '('; });
}

std::size_t ArgEnd(std::string_view text, std::size_t start) {
    return Scan(text, start, [&](std::size_t i, bool) {
        const char c = text[i];
        return IsBlank(c) || c == ',' || c == ')';
    });
}

std::size_t NextAmpersand(std::string_view text, std::size_t start) {
    // At the top level: a concatenation inside a call's arguments belongs to that argument.
    return Scan(text, start, [&](std::size_t i, bool top) { return top && text[i] == '&'; });
}

// paren starts at 1 because the "(" being closed lies before start. In "f(x(1),y)" from 2, the
// inner ")" brings the count back to 1 and the final ")" at 8 is returned.
std::size_t ClosingParen(std::string_view text, std::size_t start) {
    bool inString = false;
    int paren = 1;
    int bracket = 0;
    for (std::size_t i = start; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') inString = !inString;
        if (inString) continue;
        // While bracket > 0, parentheses are not counted: in "f(a[g(1)])" the ")" of g is skipped
        // and only the last ")" closes.
        if (c == '[')
            ++bracket;
        else if (c == ']')
            --bracket;
        else if (bracket > 0)
            continue;  // brackets hold whole index expressions
        else if (c == '(')
            ++paren;
        else if (c == ')') {
            --paren;
            if (paren == 0 && bracket == 0) return i;
        }
    }
    // Text whose "(" is never closed yields text.size().
    return text.size();
}

// Only top-level operators are found, so the "/" in "f(a/b)" is skipped.
std::size_t NextMulDiv(std::string_view text, std::size_t start) {
    return Scan(text, start,
                [&](std::size_t i, bool top) { return top && (text[i] == '*' || text[i] == '/'); });
}

// A sign at start itself is returned, since the match is tried at start with no difference made
// between unary and binary use.
std::size_t NextAddSub(std::string_view text, std::size_t start) {
    return Scan(text, start,
                [&](std::size_t i, bool top) { return top && (text[i] == '+' || text[i] == '-'); });
}

std::size_t NextOr(std::string_view text, std::size_t start) {
    // The word test is case-exact, so "or" in lower case is not an operator here.
    return Scan(text, start, [&](std::size_t i, bool top) { return top && WordAt(text, i, "Or"); });
}

std::size_t NextAnd(std::string_view text, std::size_t start) {
    return Scan(text, start,
                [&](std::size_t i, bool top) { return top && WordAt(text, i, "And"); });
}

std::size_t NextComma(std::string_view text, std::size_t start) {
    return Scan(text, start, [&](std::size_t i, bool top) { return top && text[i] == ','; });
}

// A literal term ends at its closing quote, found with a plain find because nothing nests inside
// quotes. For "\"ab\"&x" from 0 the result is 3. An unclosed literal ends at text.size().
std::size_t StringTermEnd(std::string_view text, std::size_t start) {
    if (start < text.size() && text[start] == '"') {
        const std::size_t close = text.find('"', start + 1);
        return close == std::string_view::npos ? text.size() : close;
    }
    // Other terms end at the first top-level "*", "/" or "&". "+" and "-" do not end a term here.
    return Scan(text, start, [&](std::size_t i, bool top) {
        const char c = text[i];
        return top && (c == '*' || c == '/' || c == '&');
    });
}

std::size_t FindWord(std::string_view text, std::string_view word, std::size_t start) {
    // Depth is ignored, so a word inside brackets or parentheses is found too.
    return Scan(text, start, [&](std::size_t i, bool) { return WordAt(text, i, word); });
}

// Both quotes are kept and blanks between them survive: a & " x " becomes a&" x ".
std::string StripBlanks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool inString = false;
    for (const char c : text) {
        if (c == '"') inString = !inString;
        if (!inString && IsBlank(c)) continue;
        out += c;
    }
    return out;
}

// There is always at least one piece. Empty text gives one empty string, "a,,b" gives "a", "" and
// "b", and "a," ends with an empty piece.
std::vector<std::string> SplitTopLevel(std::string_view text) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = NextComma(text, from);
        parts.emplace_back(text.substr(from, comma - from));
        if (comma >= text.size()) break;
        from = comma + 1;
    }
    return parts;
}

std::string ToLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Only blanks and TABs are removed; CR and LF are kept.
std::string Trim(std::string_view text) {
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && IsBlank(text[b])) ++b;
    while (e > b && IsBlank(text[e - 1])) --e;
    return std::string(text.substr(b, e - b));
}

std::string TrimRight(std::string_view text) {
    std::size_t e = text.size();
    while (e > 0 && IsBlank(text[e - 1])) --e;
    return std::string(text.substr(0, e));
}

// "0" is accepted, while "007", "-1" and "1.5" are rejected.
bool IsNumericLiteral(std::string_view text) {
    if (text.empty()) return false;
    if (text.size() > 1 && text[0] == '0') return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string FirstWord(std::string_view line) {
    const std::size_t b = SkipBlanks(line, 0);
    // WordEnd respects quotes, so a quoted blank stays inside the first word.
    return std::string(line.substr(b, WordEnd(line, b) - b));
}

std::string RestAfterFirstWord(std::string_view line) {
    const std::size_t b = SkipBlanks(line, 0);
    const std::size_t e = WordEnd(line, b);
    // The result keeps any trailing blanks of the line.
    return std::string(line.substr(SkipBlanks(line, e)));
}

std::vector<ScannedLine> ScanStatements(std::string_view text) {
    std::vector<ScannedLine> lines;
    std::size_t p = 0;
    int number = 1;
    // The test is <= so that text ending in a line break yields a last empty statement. Empty text
    // yields one empty statement numbered 1.
    while (p <= text.size()) {
        std::size_t lineEnd = p;
        while (lineEnd < text.size() && text[lineEnd] != '\r' && text[lineEnd] != '\n') ++lineEnd;
        // SkipBlanks is given the text cut at lineEnd, so b never passes the end of this line.
        std::size_t b = SkipBlanks(text.substr(0, lineEnd), p);
        std::size_t e = b;
        bool inString = false;
        // A single quote outside a string starts a comment and ends the statement. Blanks before
        // it stay, so "x = 1 ' n" gives "x = 1 ".
        for (; e < lineEnd; ++e) {
            if (text[e] == '"')
                inString = !inString;
            else if (text[e] == '\'' && !inString)
                break;
        }
        lines.push_back({std::string(text.substr(b, e - b)), number});
        if (lineEnd >= text.size()) break;
        // CR LF counts as one line end; a lone CR or LF counts as one each.
        p = lineEnd +
            ((text[lineEnd] == '\r' && lineEnd + 1 < text.size() && text[lineEnd + 1] == '\n') ? 2
                                                                                               : 1);
        // Every physical line is counted, including blank and comment-only ones, so the numbers
        // match the source lines.
        ++number;
    }
    return lines;
}

}  // namespace qor::compiler

namespace qor::compiler {

namespace {

// Calls f(start, end) for every name outside quotes: a run of identifier characters and points.
template <typename F>
bool AnyName(std::string_view text, F f) {
    bool inString = false;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '"') inString = !inString;
        // Quotes and other non-name characters are stepped over one by one. A name is a maximal
        // run, so "r.x" is one token and a digit run such as "12" is also one.
        if (inString || !(IsIdentChar(text[i]) || text[i] == '.')) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && (IsIdentChar(text[end]) || text[end] == '.')) ++end;
        // The walk stops at the first name for which f returns true.
        if (f(i, end)) return true;
        i = end;
    }
    return false;
}

}  // namespace

bool HasCall(std::string_view text) {
    // "(" must follow the name directly: "f (1)" with a blank is not a call, and neither is
    // "a[1]".
    return AnyName(
        text, [&](std::size_t, std::size_t end) { return end < text.size() && text[end] == '('; });
}

bool MentionsName(std::string_view text, std::string_view name) {
    return AnyName(text, [&](std::size_t start, std::size_t end) {
        const std::string_view token = text.substr(start, end - start);
        // Only the common prefix is compared. With name "r", the token "r.x" gives n=1, the
        // prefixes match, token[1] is "." and the result is true. For "rx", token[1] is "x" and
        // the result is false.
        const std::size_t n = std::min(token.size(), name.size());
        if (!EqualsIgnoreCase(token.substr(0, n), name.substr(0, n))) return false;
        // Equal, or one is the other followed by a field: "r" and "r.x" both touch r.x.
        return token.size() == name.size() || (token.size() > n && token[n] == '.') ||
               (name.size() > n && name[n] == '.');
    });
}

}  // namespace qor::compiler

namespace qor::compiler {

std::string KeywordSpelling(std::string_view word) {
    static const char* const kKeywords[] = {"Procedure", "Function",  "Return", "Type",   "EndType",
                                            "Local",     "Public",    "If",     "ElseIf", "Else",
                                            "EndIf",     "Do",        "Loop",   "For",    "Next",
                                            "PutTile",   "DrawBitmap"};
    for (const char* k : kKeywords)
        if (word != k && EqualsIgnoreCase(word, k)) return k;
    return "";
}

}  // namespace qor::compiler
