// Scanning of QOR-Basic source text: words, operators, brackets and statements.
//
// Positions are 0-based; "none" is text.size(). Outside quotes: every double quote toggles an
// in-string state whose characters never match. Top level: outside quotes, at parenthesis and
// bracket depth 0.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/Text.h"

namespace qor::compiler {

std::size_t SkipBlanks(std::string_view text, std::size_t start);
// First blank or TAB outside quotes.
std::size_t WordEnd(std::string_view text, std::size_t start);
// First blank, TAB or "(" outside quotes.
std::size_t NameEnd(std::string_view text, std::size_t start);
// First blank, TAB, "," or ")" outside quotes.
std::size_t ArgEnd(std::string_view text, std::size_t start);
std::size_t NextAmpersand(std::string_view text, std::size_t start);
// The ")" closing a "(" that stands just before start, at bracket depth 0.
std::size_t ClosingParen(std::string_view text, std::size_t start);
std::size_t NextMulDiv(std::string_view text, std::size_t start);
std::size_t NextAddSub(std::string_view text, std::size_t start);
// First top-level "Or" / "And" standing as a whole word, so identifiers such as Order or
// Android are never split.
std::size_t NextOr(std::string_view text, std::size_t start);
std::size_t NextAnd(std::string_view text, std::size_t start);
// End of a term of a string expression: the closing quote of a literal term, otherwise the first
// top-level "*", "/" or "&".
std::size_t StringTermEnd(std::string_view text, std::size_t start);
// First top-level comma.
std::size_t NextComma(std::string_view text, std::size_t start);
// Text without blanks and TABs outside quotes.
std::string StripBlanks(std::string_view text);
// Splits at top-level commas; pieces are returned as written (not trimmed).
std::vector<std::string> SplitTopLevel(std::string_view text);
// The keyword that word spells in another case ("procedure" -> "Procedure"), or "" when word
// is a keyword as written or no keyword at all.
std::string KeywordSpelling(std::string_view word);
// The text a "Syntax Error:" line adds after the line (unclosed string, keyword case, unknown
// word).
std::string SyntaxHint(const std::string& line);
// True when text calls a routine: a name followed by "(" outside quotes.
bool HasCall(std::string_view text);
// True when the identifier name (compared ignoring case) occurs in text outside quotes, as a
// whole name or as the part before "." or "[" of one.
bool MentionsName(std::string_view text, std::string_view name);

// Position where the whole word "word" occurs outside quotes (bounded by non-identifier
// characters), or text.size().
std::size_t FindWord(std::string_view text, std::string_view word, std::size_t start = 0);

bool IsIdentChar(char c);
bool IsBlank(char c);
std::string ToLower(std::string_view text);
using qor::EqualsIgnoreCase;  // core/Text.h
std::string Trim(std::string_view text);
std::string TrimRight(std::string_view text);
// Decimal integer in canonical form: digits only, no leading zero.
bool IsNumericLiteral(std::string_view text);
// First word of a statement (up to a blank or TAB outside quotes).
std::string FirstWord(std::string_view line);
// Text after the first word, leading blanks removed.
std::string RestAfterFirstWord(std::string_view line);

// One statement found by the line scanner, with its 1-based line number in the text.
struct ScannedLine {
    std::string text;
    int line = 0;
};
// The line scanner: leading blanks and TABs skipped, the statement ends at the line end or at a
// single quote outside a string (a comment). CR LF, CR and LF all end a line.
std::vector<ScannedLine> ScanStatements(std::string_view text);

}  // namespace qor::compiler
