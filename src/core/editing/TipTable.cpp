// Tip table and the caret walk of the module editor's tip line.
#include "core/editing/TipTable.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "core/project/Project.h"

namespace qor::editing {

namespace {

// Order as the tip line lists them; keep in step with the keyword groups of QorLexer.
constexpr std::array<const char*, 36> kBuiltInTips = {
    "Locate (x as Integer,y as Integer,str as String,att as Integer)",
    "Line (x1 as Integer,y1 as Integer,x2 as Integer,y2 as Integer,att as Integer)",
    "DisableInterrupts",
    "RestoreInterrupts",
    "ContrastUp",
    "ContrastDown",
    "Wait (delay as Long)",
    "Message (str as String)",
    "Font (FntNo as Integer)",
    "WaitKey",
    "GrayOn",
    "GrayOff",
    "DarkPlane",
    "LightPlane",
    "Clear",
    "ClearAll",
    "ReverseScreen",
    "ReverseScreenLight",
    "ReverseScreenDark",
    "Left (str as String,length as Integer) as String",
    "Right (str as String,length as Integer) as String",
    "Mid (str as String,start as Integer,len as Integer) as String",
    "ValInt (str as String) as Integer",
    "ValLong (str as String) as Long",
    "Len (str as String) as Integer",
    "GetKey () as Integer",
    "Rand () as Integer",
    "Random (n as Integer) as Integer",
    "GetPixel (x as Integer,y as Integer) as Integer",
    "DrawPixel (x as Integer,y as Integer,attr as Integer)",
    "InputString (x as Integer,y as Integer) as String",
    "ReadKeys (a as Integer)",
    "PutTile (x as Integer,y as Integer,TileName as Tile)",
    "DrawBitmap (TiBitmapName as TiBitmap)",
    "AbsInt (n as Integer) as Integer",
    "Chr (AsciiCode as Integer) as String",
};

// Only space and tab count as blanks; line ends are dealt with by StatementOf and TipForCaret.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Each byte is passed through unsigned char so bytes above 127 never reach tolower as negative
// values.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) { return Lower(a) == Lower(b); }

// Characters that end an identifier when walking left from an opening parenthesis.
bool EndsIdentifier(char c) {
    // The comma and '(' stop too, so for a,Left( or (Left( the name taken before the last
    // parenthesis is Left alone.
    static constexpr std::string_view kStops = " \t*/+-)&=[],(";
    return kStops.find(c) != std::string_view::npos;
}

}  // namespace

std::size_t SkipBlanks(std::string_view text, std::size_t start) {
    while (start < text.size() && IsBlank(text[start])) ++start;
    return start;
}

// A double quote toggles a literal, so blanks inside quotes do not end the word: in Message "a b"
// x the word from 0 is Message and from 8 is "a b".
std::size_t WordEnd(std::string_view text, std::size_t start) {
    bool inString = false;
    for (; start < text.size(); ++start) {
        if (text[start] == '"')
            inString = !inString;
        else if (!inString && IsBlank(text[start]))
            break;
    }
    return start;
}

// Like WordEnd, but a '(' outside a literal also ends the name, so Left (str and Left(str both
// give Left.
std::size_t NameEnd(std::string_view text, std::size_t start) {
    bool inString = false;
    for (; start < text.size(); ++start) {
        if (text[start] == '"')
            inString = !inString;
        else if (!inString && (IsBlank(text[start]) || text[start] == '('))
            break;
    }
    return start;
}

// Cuts at CR, LF or an apostrophe outside double quotes, keeping blanks before the cut: for x =
// "it's" ' note the statement is x = "it's" and one blank.
std::string_view StatementOf(std::string_view line) {
    const std::size_t begin = SkipBlanks(line, 0);
    bool inString = false;
    std::size_t end = begin;
    for (; end < line.size(); ++end) {
        const char c = line[end];
        if (c == '\r' || c == '\n') break;
        if (c == '"')
            inString = !inString;
        else if (c == '\'' && !inString)
            break;
    }
    return line.substr(begin, end - begin);
}

void TipTable::Clear() {
    tips_.clear();
    types_.clear();
}

void TipTable::Add(std::string name, std::string signature) {
    // Past MaxTips further entries are dropped silently.
    if (static_cast<int>(tips_.size()) >= MaxTips) return;
    tips_.push_back({std::move(name), std::move(signature)});
}

void TipTable::IncludePreviews() {
    for (const char* sig : kBuiltInTips) {
        const std::string_view s(sig);
        // The name is the signature's first word up to a blank or '(', e.g. Left for "Left (str
        // ...".
        const std::size_t start = SkipBlanks(s, 0);
        Add(std::string(s.substr(start, NameEnd(s, start) - start)), std::string(s));
    }
}

void TipTable::CollectFromText(std::string_view text) {
    std::size_t pos = 0;
    // The bound is <= so the text after the last LF, or the empty remainder after a final LF, is
    // still read as a line; pos then passes size() and the loop ends.
    while (pos <= text.size()) {
        std::size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos) eol = text.size();
        // StatementOf drops the CR of CR LF lines and any comment.
        const std::string_view stmt = StatementOf(text.substr(pos, eol - pos));
        pos = eol + 1;
        const std::size_t wordEnd = WordEnd(stmt, 0);
        const std::string first = Lower(stmt.substr(0, wordEnd));
        // The first word is compared lower-cased, so Procedure or FUNCTION count as well.
        if (first == "procedure" || first == "function") {
            std::string_view rest = stmt.substr(wordEnd);
            const std::size_t nameStart = SkipBlanks(rest, 0);
            // The name ends at a blank or '(' and a trailing colon is dropped; the signature is
            // everything from the name on, e.g. Draw(x as Integer) for Procedure Draw(x as
            // Integer).
            std::string name(rest.substr(nameStart, NameEnd(rest, nameStart) - nameStart));
            if (!name.empty() && name.back() == ':') name.pop_back();
            if (!name.empty()) Add(std::move(name), std::string(rest.substr(nameStart)));
        } else if (first == "type") {
            // Only the word after Type is kept; repeated names are not checked here and are stored
            // until MaxTypes is reached.
            const std::size_t s = SkipBlanks(stmt, wordEnd);
            std::string typeName(stmt.substr(s, WordEnd(stmt, s) - s));
            if (!typeName.empty() && static_cast<int>(types_.size()) < MaxTypes)
                types_.push_back(std::move(typeName));
        }
    }
}

void TipTable::CollectFromProject(const Project& project) {
    // File numbers run from 1 through MaxFiles; free slots and non-module files are passed over.
    for (int i = 1; i <= MaxFiles; ++i) {
        const ProjectFile& f = project.File(i);
        if (!f.IsFree() && f.Kind == FileKind::Module) CollectFromText(f.Text);
    }
}

const TipEntry* TipTable::Find(std::string_view name) const {
    if (name.empty()) return nullptr;
    // Linear and case-blind; the first match wins, so entries added earlier shadow later ones of
    // the same name.
    for (const auto& t : tips_)
        if (EqualsIgnoreCase(t.name, name)) return &t;
    return nullptr;
}

bool LineMayDeclare(std::string_view line) {
    // A substring test, so words such as prototype also count; lines of one character or none are
    // skipped.
    if (line.size() <= 1) return false;
    const std::string l = Lower(line);
    return l.find("function") != std::string::npos || l.find("procedure") != std::string::npos ||
           l.find("type") != std::string::npos;
}

std::string TipForCaret(const TipTable& table, std::string_view line, int col) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    // Column 0 has nothing to its left, so no tip; a column past the end is clamped to the line
    // length.
    if (col <= 0) return {};
    const std::size_t caret = std::min(static_cast<std::size_t>(col), line.size());
    const std::size_t firstStart = SkipBlanks(line, 0);
    const std::string firstWord =
        Lower(line.substr(firstStart, WordEnd(line, firstStart) - firstStart));
    // Declaration lines get no tip.
    if (firstWord == "procedure" || firstWord == "function" || firstWord == "type") return {};

    // Whether the caret sits inside a literal decides how the quotes met on the way left count.
    bool inString = false;
    // An odd number of quotes before the caret means it sits inside a literal.
    for (std::size_t i = 0; i < caret; ++i)
        if (line[i] == '"') inString = !inString;
    if (inString) return {};

    // Walking left, a ')' lowers depth and its '(' raises it back, so only an unmatched '('
    // reaches 1; quotes toggle inString again, so text inside literals is passed over.
    int depth = 0;
    for (std::size_t i = caret; i-- > 0;) {
        const char c = line[i];
        if (c == '"') {
            inString = !inString;
            continue;
        }
        if (inString) continue;
        // At a blank, the run of non-blanks just before it is looked up only when it is the line's
        // first word, giving the tip for a call without parentheses, e.g. Locate 1,2 with the
        // caret after the comma; an unknown word lets the walk go on.
        if (IsBlank(c)) {
            std::size_t wordStart = i;
            while (wordStart > 0 && !IsBlank(line[wordStart - 1])) --wordStart;
            if (wordStart < i && SkipBlanks(line, 0) == wordStart) {
                if (const TipEntry* t = table.Find(line.substr(wordStart, i - wordStart)))
                    return t->signature;
            }
        } else if (c == ')') {
            --depth;
        } else if (c == '(') {
            // The first unmatched '(' ends the search either way. Example: in x = Mid(Left(s,2),
            // with the caret at the end, the walk meets ')' (depth -1), Left's '(' (0) and Mid's
            // '(' (1), so Mid's signature is returned.
            if (++depth == 1) {
                std::size_t end = i;
                while (end > 0 && IsBlank(line[end - 1])) --end;
                std::size_t start = end;
                while (start > 0 && !EndsIdentifier(line[start - 1])) --start;
                const TipEntry* t = table.Find(line.substr(start, end - start));
                return t ? t->signature : std::string();
            }
        }
    }
    return {};
}

std::vector<std::string> Completions(const TipTable& table, const Project& project,
                                     std::string_view prefix) {
    // Same byte-wise case folding as Lower.
    auto lower = [](std::string_view text) {
        std::string out(text);
        for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return out;
    };
    const std::string want = lower(prefix);
    std::vector<std::string> words;
    auto offer = [&](std::string_view word) {
        // An empty prefix offers every non-empty word.
        if (!word.empty() && word.size() >= want.size() &&
            lower(word.substr(0, want.size())) == want)
            words.emplace_back(word);
    };
    for (const std::string& w : project.ReservedWords()) offer(w);
    for (const TipEntry& e : table.Entries()) offer(e.name);
    for (const std::string& t : table.Types()) offer(t);
    // Sorted case-blind with byte order breaking ties, so spellings that differ only in case end
    // up adjacent, uppercase-first.
    std::sort(words.begin(), words.end(), [&](const std::string& a, const std::string& b) {
        const std::string la = lower(a), lb = lower(b);
        return la != lb ? la < lb : a < b;
    });
    // The same word from two sources (a built-in is also a reserved word) is offered once.
    words.erase(std::unique(words.begin(), words.end(),
                            [&](const std::string& a, const std::string& b) {
                                // unique keeps the first of each adjacent run, so of Clear and
                                // clear only Clear stays.
                                return lower(a) == lower(b);
                            }),
                words.end());
    return words;
}

}  // namespace qor::editing
