// Reads QOR-Basic into the interpreter's tree: routines and types first, then the bodies line by
// line with every name bound where it is written (a name is known from its declaration on).
#include "core/interp/Parser.h"

#include <map>
#include <optional>

#include "core/compiler/Scanning.h"

namespace qor::interp {

namespace sc = qor::compiler;

namespace {

// One scanned statement with the module and line it came from; where_ holds a copy of the line
// being read so that each Refuse names that place.
struct Line {
    std::string text;
    std::string module;
    int line = 0;
};

// Built-in routines: name, kind, parameter types (I Integer, L Long, S String), result.
struct BuiltinRow {
    const char* name;
    Builtin id;
    // One letter per parameter, read by AddBuiltin: 'I' gives Integer, 'L' gives Long, and any
    // other letter gives String. An empty string means no parameters, so an ordinary call must
    // pass none.
    const char* params;
    Base result;  // None for procedures
};

// Run turns these rows into routines ahead of every user routine. Since FindRoutine searches them
// too, a user procedure named Locate, or a user function named Len, is refused as a second
// definition. A user procedure named Len is accepted, because procedures and functions are looked
// up apart.
constexpr BuiltinRow kBuiltins[] = {
    {"Locate", Builtin::Locate, "IISI", Base::None},
    {"Line", Builtin::Line, "IIIII", Base::None},
    {"SaveScreen", Builtin::NotModelled, "", Base::None},
    {"RestoreScreen", Builtin::NotModelled, "", Base::None},
    {"ContrastUp", Builtin::ContrastUp, "", Base::None},
    {"ContrastDown", Builtin::ContrastDown, "", Base::None},
    {"Wait", Builtin::Wait, "L", Base::None},
    {"Message", Builtin::Message, "S", Base::None},
    {"Font", Builtin::Font, "I", Base::None},
    {"WaitKey", Builtin::WaitKey, "", Base::None},
    {"GrayOn", Builtin::Silent, "", Base::None},
    {"GrayOff", Builtin::Silent, "", Base::None},
    {"DarkPlane", Builtin::Silent, "", Base::None},
    {"LightPlane", Builtin::Silent, "", Base::None},
    {"Clear", Builtin::Clear, "", Base::None},
    {"ClearAll", Builtin::ClearAll, "", Base::None},
    {"Left", Builtin::Left, "SI", Base::String},
    {"Right", Builtin::Right, "SI", Base::String},
    {"Mid", Builtin::Mid, "SII", Base::String},
    {"ValInt", Builtin::ValInt, "S", Base::Integer},
    {"ValLong", Builtin::ValLong, "S", Base::Long},
    {"Len", Builtin::Len, "S", Base::Integer},
    {"GetKey", Builtin::GetKey, "", Base::Integer},
    {"Rand", Builtin::Rand, "", Base::Integer},
    {"Random", Builtin::Random, "I", Base::Integer},
    {"AbsInt", Builtin::AbsInt, "I", Base::Integer},
    {"GetPixel", Builtin::GetPixel, "II", Base::Integer},
    {"DrawPixel", Builtin::DrawPixel, "III", Base::None},
    {"ReverseScreen", Builtin::Silent, "", Base::None},
    {"ReverseScreenLight", Builtin::Silent, "", Base::None},
    {"ReverseScreenDark", Builtin::Silent, "", Base::None},
    {"Chr", Builtin::Chr, "I", Base::String},
    {"InputString", Builtin::InputString, "II", Base::String},
    {"ReadKeys", Builtin::Silent, "I", Base::None},
    {"DisableInterrupts", Builtin::Silent, "", Base::None},
    {"RestoreInterrupts", Builtin::Silent, "", Base::None},
    // Graphics statements whose arguments name tiles and bitmaps: not modelled.
    {"PutTile", Builtin::NotModelled, "", Base::None},
    {"DrawBitmap", Builtin::NotModelled, "", Base::None},
};

// Each sprite record type gets these seven fields, all Integer, in this order; the order fixes
// each field's index in a Ref.
const char* const kSpriteFields[] = {"x", "y", "action", "visible", "frCtr", "frNo", "lstAct"};

// --- expression tokens ---

struct Token {
    // Tokenize closes every list with one default (End) token, so Peek never needs a bounds check
    // while nothing steps past it.
    enum class Kind { End, Number, Text, Name, Punct } kind = Kind::End;
    std::string text;
};

bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Splits one expression or condition into tokens; on an unterminated string or an unknown
// character it sets ok to false and returns the tokens read so far. Example: "a.b+12" gives Name
// "a.b", Punct "+", Number "12", End.
std::vector<Token> Tokenize(const std::string& s, bool& ok) {
    std::vector<Token> out;
    ok = true;
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == ' ' || c == '\t') {
            ++i;
        } else if (c == '"') {
            const std::size_t close = s.find('"', i + 1);
            // A string runs to the next quote with no escapes, and a string with no closing quote
            // fails the whole line.
            if (close == std::string::npos) return ok = false, out;
            out.push_back({Token::Kind::Text, s.substr(i + 1, close - i - 1)});
            i = close + 1;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            std::size_t j = i;
            while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
            // Only digits form a number, so "1.5" gives Number "1", Punct ".", Number "5", which
            // the expression parser then refuses.
            out.push_back({Token::Kind::Number, s.substr(i, j - i)});
            i = j;
        } else if (IsNameStart(c)) {
            // A dotted name (record.field.field) is one token.
            std::size_t j = i;
            // A dot joins the name only when a name character follows it: "p.x" is one Name token,
            // while "a[1].x" gives a, [, 1, ], ".", x, which PlaceFrom reads as an element
            // followed by a field.
            while (j < s.size() &&
                   (IsNameChar(s[j]) || (s[j] == '.' && j + 1 < s.size() && IsNameStart(s[j + 1]))))
                ++j;
            out.push_back({Token::Kind::Name, s.substr(i, j - i)});
            i = j;
        } else {
            // Two-character operators are tried before single ones, so "<=" is not split into "<"
            // and "=". The spellings "=<" and "=>" are kept as they are here and turned into "<="
            // and ">=" by Part.
            std::string two = s.substr(i, 2);
            if (two == "<>" || two == "<=" || two == ">=" || two == "=<" || two == "=>") {
                out.push_back({Token::Kind::Punct, two});
                i += 2;
            } else if (std::string("+-*/&()[],=<>.").find(c) != std::string::npos) {
                out.push_back({Token::Kind::Punct, std::string(1, c)});
                ++i;
            } else {
                // Any other character, such as '$' or ';', ends tokenizing with ok set to false.
                return ok = false, out;
            }
        }
    }
    out.push_back({});
    return out;
}

// Splits a dotted name at every dot: "a.b.c" gives {"a", "b", "c"}, and "a" gives {"a"}. When no
// dot is left, npos - from still covers the rest, so the last piece is never cut short.
std::vector<std::string> SplitDots(const std::string& name) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t dot = name.find('.', from);
        parts.push_back(name.substr(from, dot - from));
        if (dot == std::string::npos) return parts;
        from = dot + 1;
    }
}

// Holds the whole parse state. Lines from every module sit in one list, types and routines are
// declared in a first pass, and bodies are parsed in a second. tokens_ and pos_ are the one cursor
// shared by every expression and condition routine. Every error is thrown through Refuse at
// where_.
class Parser {
public:
    explicit Parser(Program& program) : p_(program) {}

    // The order matters. Sprite types come first, so they take the lowest type indices. Built-ins
    // come next, so they precede user routines, which SecondPass relies on. Types must be resolved
    // before routine headers name them in parameter types.
    void Run(const std::vector<Module>& modules, const std::vector<std::string>& spriteTypes) {
        for (const Module& m : modules) {
            int last = 0;
            for (const auto& s : sc::ScanStatements(m.text)) {
                last = s.line;
                lines_.push_back({s.text, m.name, s.line});
            }
            // A sentinel after each module's last line stops a routine body from running on into
            // the next module's lines. ParseSimple then ignores it inside a body.
            lines_.push_back({"END_OF_MODULE", m.name, last + 1});
        }
        DefineSpriteType("Sprite");
        for (const std::string& t : spriteTypes) DefineSpriteType(t);
        for (const BuiltinRow& row : kBuiltins) AddBuiltin(row);
        FirstPass();
        SecondPass();
        // Only a procedure named exactly MAIN counts; a Function MAIN or a procedure named Main
        // does not set p_.main.
        if (p_.main == nullptr)
            Refuse("ERROR: No main procedure: the program needs a Procedure MAIN");
    }

private:
    // Every refusal is thrown as a Stop carrying the module and line last stored in where_, so
    // callers must update where_ before checking a line.
    [[noreturn]] void Refuse(const std::string& message) {
        throw Stop{Ending::Refused, message, where_.module, where_.line};
    }

    // --- types ---

    void DefineSpriteType(const std::string& name) {
        RecordType t{name, {}};
        // "Sprite" and each project sprite type get the same field list; a user Type with one of
        // these names is found after the sprite type, so TypeByName returns the sprite type.
        for (const char* f : kSpriteFields) t.fields.push_back({f, {Base::Integer}});
        p_.types.push_back(t);
    }

    // The four built-in type names match case-sensitively, while record type names match
    // case-insensitively, and the first match in declaration order wins.
    std::optional<Type> TypeByName(const std::string& name) const {
        if (name == "Integer") return Type{Base::Integer};
        if (name == "Long") return Type{Base::Long};
        if (name == "String") return Type{Base::String};
        if (name == "Boolean") return Type{Base::Boolean};
        for (std::size_t i = 0; i < p_.types.size(); ++i) {
            // A type with no fields is not found. This also makes an empty Type ... EndType body
            // unusable as a type name.
            if (sc::EqualsIgnoreCase(p_.types[i].name, name) && !p_.types[i].fields.empty())
                return Type{Base::Record, static_cast<int>(i)};
        }
        return std::nullopt;
    }

    // Reports whether type outer reaches a field of the type named typeName at any depth. Past 64
    // levels of nesting it answers true, so such deep nesting is refused like a cycle.
    bool Contains(int outer, const std::string& typeName, int depth = 0) {
        if (depth > 64) return true;
        for (const Field& f : p_.types[static_cast<std::size_t>(outer)].fields) {
            if (f.type.base != Base::Record) continue;
            if (sc::EqualsIgnoreCase(p_.types[static_cast<std::size_t>(f.type.record)].name,
                                     typeName))
                return true;
            if (Contains(f.type.record, typeName, depth + 1)) return true;
        }
        return false;
    }

    // Field types may name types declared later: they are resolved once all are known.
    void DefineType(const std::string& name, std::size_t from, std::size_t to) {
        pendingTypes_.push_back({name, from, to});
    }

    // Works in two stages, so that field types may name types declared later. First every pending
    // type is appended with no fields, and each "field as Type" line is read into fieldTypeNames_.
    // Only then are the type names looked up, when all user types exist.
    void ResolveTypes() {
        for (const auto& pending : pendingTypes_) p_.types.push_back({pending.name, {}});
        // The user types occupy the last pendingTypes_.size() entries, after the sprite types, so
        // base + k is the index of the k-th pending type.
        const std::size_t base = p_.types.size() - pendingTypes_.size();
        for (std::size_t k = 0; k < pendingTypes_.size(); ++k) {
            for (std::size_t i = pendingTypes_[k].from; i < pendingTypes_[k].to; ++i) {
                where_ = lines_[i];
                const std::string text = sc::Trim(lines_[i].text);
                if (text.empty()) continue;
                const std::string field = sc::FirstWord(text);
                const std::string rest = sc::RestAfterFirstWord(text);
                // A field line must read "name as Type". Any words after the type name are
                // ignored, because only the first word is taken.
                if (sc::FirstWord(rest) != "as" || sc::RestAfterFirstWord(rest).empty())
                    Refuse("Expected word: \"as\"  " + text);
                const std::string typeName = sc::FirstWord(sc::RestAfterFirstWord(rest));
                // A field of the type's own type is refused at once. Indirect cycles are caught by
                // the Contains loop below.
                if (sc::EqualsIgnoreCase(typeName, pendingTypes_[k].name))
                    Refuse("ERROR:Circular dependencies between types:" + pendingTypes_[k].name +
                           " & " + typeName);
                p_.types[base + k].fields.push_back({field, {}});
                fieldTypeNames_.push_back(
                    {base + k, p_.types[base + k].fields.size() - 1, typeName});
            }
        }
        // TypeByName now succeeds for any user type whose body had at least one field line, so the
        // order in which types were written no longer matters.
        for (const auto& [type, field, typeName] : fieldTypeNames_) {
            const auto t = TypeByName(typeName);
            if (!t) Refuse("Unknown type:" + typeName);
            p_.types[type].fields[field].type = *t;
        }
        // Example: Type A has "b as B" and Type B has "a as A". Contains(A, "A") follows field b
        // into B, then finds B's field a of type A, so A is refused.
        for (std::size_t k = base; k < p_.types.size(); ++k) {
            if (Contains(static_cast<int>(k), p_.types[k].name))
                Refuse("ERROR:Circular dependencies between types:" + p_.types[k].name);
        }
    }

    // --- routines ---

    void AddBuiltin(const BuiltinRow& row) {
        // Built-in routines get unnamed parameters, and their locals hold only those parameters;
        // function is set from whether the row has a result type.
        auto r = std::make_unique<Routine>();
        r->name = row.name;
        r->builtin = row.id;
        r->function = row.result != Base::None;
        r->result = {row.result};
        for (const char* c = row.params; *c; ++c) {
            auto v = std::make_unique<Variable>();
            v->type = {*c == 'I' ? Base::Integer : *c == 'L' ? Base::Long : Base::String};
            r->params.push_back(v.get());
            r->locals.push_back(std::move(v));
        }
        p_.routines.push_back(std::move(r));
    }

    // Searches built-ins and user routines of the given kind alone, case-insensitively, returning
    // the first match.
    Routine* FindRoutine(const std::string& name, bool function) const {
        for (const auto& r : p_.routines)
            if (r->function == function && sc::EqualsIgnoreCase(r->name, name)) return r.get();
        return nullptr;
    }

    // Reads a routine header. For example, "Function Sum(a as Integer, b as Long) as Long" yields
    // the name Sum, two parameters in slots 0 and 1, and the result type Long.
    void DeclareRoutine(const Line& line, bool function) {
        const std::string rest = sc::RestAfterFirstWord(line.text);
        std::size_t nameEnd = 0;
        while (nameEnd < rest.size() && rest[nameEnd] != '(' && rest[nameEnd] != ' ' &&
               rest[nameEnd] != '\t')
            ++nameEnd;
        std::string name = rest.substr(0, nameEnd);
        // One trailing colon is dropped, so "Procedure MAIN:" declares MAIN.
        if (!name.empty() && name.back() == ':') name.pop_back();
        if (name.empty() || !IsNameStart(name[0])) Refuse("Syntax Error:" + line.text);
        auto r = std::make_unique<Routine>();
        r->main = !function && name == "MAIN";
        r->name = name;
        r->function = function;
        r->module = line.module;
        r->line = line.line;
        // The duplicate check runs before the new routine is added, and it covers the built-ins
        // too.
        if (FindRoutine(name, function) != nullptr)
            Refuse(std::string("Multiple definition of ") +
                   (function ? "function:" : "procedure:") + name + ":");
        const std::string after = sc::Trim(rest.substr(nameEnd));
        std::string tail;
        if (!after.empty()) {
            if (after[0] != '(') Refuse("Unexpected:" + after);
            if (r->main) Refuse("Main procedure doesn't accept any arguments");
            const std::size_t close = sc::ClosingParen(after, 1);
            if (close >= after.size()) Refuse("Missing: \")\"");
            // Empty pieces are skipped, so "Procedure P()" declares no parameters.
            for (const std::string& param : sc::SplitTopLevel(after.substr(1, close - 1))) {
                if (sc::Trim(param).empty()) continue;
                AddParameter(*r, sc::Trim(param));
            }
            // For a function, tail holds the text after ")", which must then start with "as Type";
            // for a procedure it must be empty.
            tail = sc::Trim(after.substr(close + 1));
        } else if (function) {
            Refuse("Unexpected:" + rest);
        }
        if (function) {
            if (sc::FirstWord(tail) != "as") Refuse("Expected word : \"as\"");
            const auto t = TypeByName(sc::FirstWord(sc::RestAfterFirstWord(tail)));
            // A function must have parentheses and a result type other than Boolean.
            if (!t || t->base == Base::Boolean)
                Refuse("Unknown type:" + sc::RestAfterFirstWord(tail));
            r->result = *t;
        } else if (!tail.empty()) {
            Refuse("Unexpected: " + tail);
        }
        if (r->main) p_.main = r.get();
        p_.routines.push_back(std::move(r));
    }

    // Parameters take the first slots of the routine's locals, in order, so slot equals parameter
    // position; later locals continue the count.
    void AddParameter(Routine& r, const std::string& text) {
        const std::string name = sc::FirstWord(text);
        const std::string rest = sc::RestAfterFirstWord(text);
        if (sc::FirstWord(rest) != "as") Refuse("Expected: \"as\"");
        const std::string typeName = sc::FirstWord(sc::RestAfterFirstWord(rest));
        const auto t = TypeByName(typeName);
        if (!t || t->base == Base::Boolean) Refuse("Unknown type:" + typeName);
        auto v = std::make_unique<Variable>();
        v->name = sc::ToLower(name);
        v->type = *t;
        v->slot = static_cast<int>(r.locals.size());
        r.params.push_back(v.get());
        r.locals.push_back(std::move(v));
    }

    // First finds every Type block and records its field lines, then resolves the types, and only
    // then reads every Procedure and Function header, so that parameter and result types can name
    // any type.
    void FirstPass() {
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            where_ = lines_[i];
            const std::string word = sc::FirstWord(lines_[i].text);
            if (word == "Type") {
                const std::string name = sc::FirstWord(sc::RestAfterFirstWord(lines_[i].text));
                std::size_t j = i + 1;
                while (j < lines_.size() && sc::FirstWord(lines_[j].text) != "EndType") ++j;
                if (j >= lines_.size()) Refuse("ERROR:Type without EndType");
                DefineType(name, i + 1, j);
                // The loop resumes after EndType, so the field lines of a type are never read as
                // headers here.
                i = j;
            }
        }
        ResolveTypes();
        // Headers are read in line order across all modules, and SecondPass pairs bodies with
        // routines by that same order.
        for (const Line& line : lines_) {
            where_ = line;
            const std::string word = sc::FirstWord(line.text);
            if (word == "Procedure" || word == "Function") DeclareRoutine(line, word == "Function");
        }
    }

    // Walks the lines again, parsing each routine body and reading module-level Public
    // declarations, while skipping Type blocks.
    void SecondPass() {
        std::size_t i = 0;
        int routineIndex = 0;
        std::size_t firstUser = 0;
        // Built-ins were added before any user routine, so the first routine with Builtin::None is
        // the first user routine.
        while (firstUser < p_.routines.size() && p_.routines[firstUser]->builtin != Builtin::None)
            ++firstUser;
        bool inType = false;
        while (i < lines_.size()) {
            where_ = lines_[i];
            const std::string word = sc::FirstWord(lines_[i].text);
            if (inType) {
                inType = word != "EndType";
                ++i;
                continue;
            }
            if (word == "Procedure" || word == "Function") {
                // The n-th header met here is the n-th one FirstPass declared, since both scan the
                // same lines in the same order.
                Routine& r = *p_.routines[firstUser + static_cast<std::size_t>(routineIndex++)];
                std::size_t j = i + 1;
                while (j < lines_.size()) {
                    const std::string w = sc::FirstWord(lines_[j].text);
                    // A body runs until the next header or the module sentinel, so anything
                    // between routines, a Public line included, becomes part of the routine above
                    // it.
                    if (w == "Procedure" || w == "Function" || w == "END_OF_MODULE") break;
                    ++j;
                }
                CompileRoutine(r, i + 1, j);
                i = j;
                continue;
            }
            if (word == "Type")
                inType = true;
            else if (word == "Public")
                Declare(lines_[i].text, nullptr);
            ++i;
        }
    }

    // Local names start afresh for each routine, with its parameters in scope; globals declared
    // earlier stay visible through globalScope_.
    void CompileRoutine(Routine& r, std::size_t from, std::size_t to) {
        current_ = &r;
        scope_.clear();
        for (Variable* v : r.params) scope_.emplace(v->name, v);
        std::size_t i = from;
        r.body = ParseBlock(i, to, {});
        current_ = nullptr;
    }

    // --- blocks and statements ---

    Block ParseBlock(std::size_t& i, std::size_t to, std::initializer_list<const char*> stops) {
        Block block;
        while (i < to) {
            where_ = lines_[i];
            const std::string word = sc::FirstWord(lines_[i].text);
            for (const char* s : stops)
                if (word == s) return block;
            auto st = std::make_unique<Statement>();
            st->module = lines_[i].module;
            st->line = lines_[i].line;
            if (word == "If")
                ParseIf(*st, i, to);
            else if (word == "Do")
                ParseDo(*st, i, to);
            else if (word == "For")
                ParseFor(*st, i, to);
            else
                ParseSimple(*st, lines_[i++].text);
            // Empty lines, scalar Local declarations and other lines that leave the kind as
            // Nothing produce no statement.
            if (st->kind != Statement::Kind::Nothing) block.push_back(std::move(st));
        }
        return block;
    }

    void Expect(std::size_t i, std::size_t to, const char* word, const std::string& message) {
        if (i >= to || sc::FirstWord(lines_[i].text) != word) Refuse(message);
    }

    // Each pass parses one If or ElseIf head and its block, adding one condition and one block. On
    // ElseIf the loop reads that line as the next head, so conditions[k] guards blocks[k], and an
    // Else block, if any, is the one extra block at the end.
    void ParseIf(Statement& st, std::size_t& i, std::size_t to) {
        st.kind = Statement::Kind::If;
        const Line head = lines_[i];
        for (;;) {
            where_ = lines_[i];
            const std::string text = sc::RestAfterFirstWord(lines_[i].text);
            const std::size_t then = sc::FindWord(text, "Then");
            if (then >= text.size()) Refuse("Expected: Then");
            if (!sc::Trim(text.substr(then + 4)).empty())
                Refuse("Unexpected: " + sc::Trim(text.substr(then + 4)));
            st.conditions.push_back(ParseCondition(text.substr(0, then)));
            ++i;
            st.blocks.push_back(ParseBlock(i, to, {"ElseIf", "Else", "EndIf"}));
            // Errors about the end of the statement are reported at the If line, not at the line
            // where the search stopped.
            where_ = head;
            if (i >= to) Refuse("If without EndIf");
            const std::string w = sc::FirstWord(lines_[i].text);
            if (w == "ElseIf") continue;
            if (w == "Else") {
                ++i;
                st.blocks.push_back(ParseBlock(i, to, {"ElseIf", "Else", "EndIf"}));
                st.hasElse = true;
                // Else must be followed by EndIf; a second Else or an ElseIf after Else is refused
                // here.
                Expect(i, to, "EndIf", "Expected EndIf after Else");
            }
            ++i;
            return;
        }
    }

    // Exactly one of Do and Loop carries a While condition, and the other must be bare. "Do While
    // x < 3 ... Loop" tests first; "Do ... Loop While x < 3" tests after the body. "Do ... Loop"
    // and a While on both lines are refused.
    void ParseDo(Statement& st, std::size_t& i, std::size_t to) {
        st.kind = Statement::Kind::Do;
        const Line head = lines_[i];
        const std::string doRest = sc::RestAfterFirstWord(head.text);
        ++i;
        st.blocks.push_back(ParseBlock(i, to, {"Loop"}));
        where_ = head;
        if (i >= to) Refuse("Do without Loop");
        const std::string loopRest = sc::RestAfterFirstWord(lines_[i].text);
        const bool doWhile = sc::FirstWord(doRest) == "While";
        const bool loopWhile = sc::FirstWord(loopRest) == "While";
        if (doWhile == loopWhile || (!doWhile && !doRest.empty()) ||
            (!loopWhile && !loopRest.empty()))
            Refuse("Unexpected: " + (doWhile ? loopRest : doRest));
        // The condition is parsed with where_ on its own line, so errors inside it name the Do
        // line or the Loop line that holds it.
        where_ = doWhile ? head : lines_[i];
        st.testFirst = doWhile;
        st.conditions.push_back(
            ParseCondition(sc::RestAfterFirstWord(doWhile ? doRest : loopRest)));
        ++i;
    }

    // Reads "For v = start To end [Step step]". For example, "For i = 1 To n Step 2" makes i the
    // target, 1 the start value, n the end and 2 the step, each checked against i's type.
    void ParseFor(Statement& st, std::size_t& i, std::size_t to) {
        st.kind = Statement::Kind::For;
        const Line head = lines_[i];
        const std::string rest = sc::RestAfterFirstWord(head.text);
        const std::size_t toAt = sc::FindWord(rest, "To");
        if (toAt >= rest.size()) Refuse("Expected: To");
        const std::string assignment = rest.substr(0, toAt);
        // The +2 skips the word To here, and the +4 below skips Step; without a Step word,
        // limits.substr(0, stepAt) is the whole remainder.
        const std::string limits = rest.substr(toAt + 2);
        const std::size_t stepAt = sc::FindWord(limits, "Step");
        const std::size_t eq = assignment.find('=');
        if (eq == std::string::npos) Refuse("Expected affectation in expression:" + assignment);
        const std::string v = sc::StripBlanks(assignment.substr(0, eq));
        const Variable* var = Lookup(v);
        if (var == nullptr || var->dims != 0)
            Refuse("The variable must be explicitly declared:" + v);
        if (var->type.base != Base::Integer && var->type.base != Base::Long)
            Refuse("The variable must be Integer or Long:" + v);
        st.target.var = var;
        st.target.type = var->type;
        // The start and step must have exactly the loop variable's width. The end is parsed
        // freely, and only the probe comparison below checks its type.
        st.value = Numeric(assignment.substr(eq + 1), var->type);
        st.end = ParseExpr(limits.substr(0, stepAt));
        Condition probe;
        // The probe Condition is thrown away; it only runs the type rules of the loop's implied v
        // =< end test.
        ResolveComparison(probe, MakePlace(var), st.end);  // the same check as v =< end
        if (stepAt < limits.size()) st.step = Numeric(limits.substr(stepAt + 4), var->type);
        ++i;
        st.blocks.push_back(ParseBlock(i, to, {"Next"}));
        where_ = head;
        if (i >= to) Refuse("For without Next");
        ++i;
    }

    // Tries the line as a declaration, a Return, an assignment to a known variable, a procedure
    // call, and an implicit declaration, in that order. An assignment to a variable whose name
    // matches a procedure is therefore read as an assignment.
    void ParseSimple(Statement& st, const std::string& text) {
        const std::string word = sc::FirstWord(text);
        if (sc::Trim(text).empty()) return;
        if (word == "Local" || word == "Public") return Declare(text, &st);
        if (word == "Return") return ParseReturn(st, sc::RestAfterFirstWord(text));
        if (word == "Type") Refuse("ERROR: Type declaration in a procedure of function");
        if (word == "END_OF_MODULE" || word == "EndType") return;
        // Their argument text is never parsed, so any arguments are accepted; the call statement
        // carries no args.
        if (word == "PutTile" || word == "DrawBitmap") {
            st.kind = Statement::Kind::Call;
            st.routine = FindRoutine(word, false);
            return;
        }
        if (word == "ElseIf" || word == "Else" || word == "EndIf" || word == "Loop" ||
            word == "Next")
            Refuse("Syntax Error:" + text);
        const std::size_t eq = FirstEquals(text);
        // For "x[2].y = 5" the target is "x[2].y" and baseName is "x", which alone decides whether
        // this is an assignment.
        const std::string target = eq == std::string::npos ? "" : sc::Trim(text.substr(0, eq));
        const std::string baseName = target.substr(0, target.find_first_of("[."));
        if (!target.empty() && Lookup(baseName) != nullptr)
            return ParseAssignment(st, target, text.substr(eq + 1));
        if (const Routine* proc = FindRoutine(word, false))
            return ParseCall(st, proc, sc::RestAfterFirstWord(text));
        // An unknown single-word target, such as "n = 5", declares n. A dotted or indexed unknown
        // target, or one that contains blanks, is refused.
        if (!target.empty() && target.find_first_of(" \t") == std::string::npos) {
            if (target.find('.') != std::string::npos) Refuse("ERROR: member not found: " + target);
            if (target.find('[') != std::string::npos) Refuse("Undeclared:" + baseName);
            return ImplicitDeclaration(st, target, text.substr(eq + 1));
        }
        Refuse("Syntax Error:" + text);
    }

    // Returns the position of the first '=' outside quoted text, so "Message "a=b"" has no
    // assignment target.
    static std::size_t FirstEquals(const std::string& text) {
        bool inString = !text.empty() && text[0] == '"';
        for (std::size_t i = 1; i < text.size(); ++i) {
            if (text[i] == '"') inString = !inString;
            if (!inString && text[i] == '=') return i;
        }
        return std::string::npos;
    }

    // The right side is parsed before the name is added, so "n = n + 1" with n unknown is refused
    // as undeclared. A literal-only expression of type LI declares an Integer, as "n = 5" does. A
    // mixed string such as "s = "a" & 3" declares a String.
    void ImplicitDeclaration(Statement& st, const std::string& name, const std::string& rhs) {
        ExprPtr value = ParseExpr(rhs);
        Type t = value->type;
        if (t.base == Base::None && value->kind == Expr::Kind::Concat)
            Refuse("Multiple types in expression");
        if (t.base == Base::LI) t = {Base::Integer};
        if (t.base == Base::None) Refuse("Can't find type of expression: " + sc::Trim(rhs));
        AddLocal(name, t, 0);
        ParseAssignment(st, name, rhs);
    }

    // The value is parsed against the target's type: String targets take any string expression,
    // numeric targets must match their width exactly, and records are copied whole.
    void ParseAssignment(Statement& st, const std::string& target, const std::string& rhs) {
        if (current_ == nullptr) Refuse("Affectation not allowed here");
        st.kind = Statement::Kind::Assign;
        st.target = ParsePlace(target);
        const Type& t = st.target.type;
        if (t.base == Base::Boolean) {
            st.kind = Statement::Kind::Nothing;  // no statement of the language writes a Boolean
            return;
        }
        if (t.base == Base::Record) {
            st.value = ParseExpr(rhs);
            const Expr& v = *st.value;
            const bool fromCall = v.kind == Expr::Kind::Call;
            const bool fromVariable = v.kind == Expr::Kind::Place && v.place.indices.empty();
            // A record can be assigned only from a function call or a plain variable of the very
            // same record type, never from an element of an array or from a field.
            if ((!fromCall && !fromVariable) || !(v.type == t))
                Refuse("Expression cannot be evaluated: " + sc::Trim(rhs));
            return;
        }
        st.value = t.base == Base::String ? StringExpr(rhs) : Numeric(rhs, t);
    }

    void ParseCall(Statement& st, const Routine* routine, const std::string& argText) {
        st.kind = Statement::Kind::Call;
        st.routine = routine;
        st.args = Arguments(*routine, argText);
    }

    // Each non-empty piece is matched to the parameter at its position. Surplus pieces stop the
    // loop early, and any count mismatch, too many or too few, is refused after it.
    std::vector<ExprPtr> Arguments(const Routine& routine, const std::string& argText) {
        std::vector<ExprPtr> args;
        for (const std::string& a : sc::SplitTopLevel(argText)) {
            if (sc::Trim(a).empty()) continue;
            args.push_back(nullptr);
            if (args.size() > routine.params.size()) break;
            const Type& pt = routine.params[args.size() - 1]->type;
            if (pt.base == Base::Record) {
                args.back() = ParseExpr(a);
                const Expr& e = *args.back();
                if (e.kind != Expr::Kind::Place || !e.place.indices.empty() || !(e.type == pt))
                    Refuse("ERROR: Type mismatch:" + sc::Trim(a));
            } else if (pt.base == Base::Long && IntegerVariable(a)) {
                args.back() = ParseExpr(a);  // an Integer variable passed for a Long
            } else {
                args.back() = pt.base == Base::String ? StringExpr(a) : Numeric(a, pt);
            }
        }
        if (args.size() != routine.params.size()) Refuse("Wrong number of arguments");
        return args;
    }

    // A plain Integer variable (not an array element).
    bool IntegerVariable(const std::string& text) {
        const std::string name = sc::Trim(text);
        if (name.empty() || name.find_first_of("[(+-*/&\" ") != std::string::npos) return false;
        ExprPtr e = ParseExpr(name);
        return e->kind == Expr::Kind::Place && e->place.indices.empty() &&
               e->type.base == Base::Integer;
    }

    // A bare Return is allowed in functions and procedures alike. A value follows the assignment
    // rules, except that a record result must come from a plain variable.
    void ParseReturn(Statement& st, const std::string& rest) {
        if (current_ == nullptr) Refuse("Return is not allowed here");
        st.kind = Statement::Kind::Return;
        if (sc::Trim(rest).empty()) return;
        if (!current_->function) Refuse("A procedure can't return a value");
        const Type& t = current_->result;
        if (t.base == Base::Record) {
            st.value = ParseExpr(rest);
            if (st.value->kind != Expr::Kind::Place || !st.value->place.indices.empty() ||
                !(st.value->type == t))
                Refuse("ERROR:Type Mismatch :Return " + rest);
        } else {
            st.value = t.base == Base::String ? StringExpr(rest) : Numeric(rest, t);
        }
    }

    // --- declarations ---

    void Declare(const std::string& text, Statement* st) {
        const bool isPublic = sc::FirstWord(text) == "Public";
        const std::string rest = sc::RestAfterFirstWord(text);
        const std::size_t as = sc::FindWord(rest, "as");
        if (as >= rest.size()) Refuse("Expected word : \"as\"");
        std::string namePart = sc::Trim(rest.substr(0, as));
        const auto type = TypeByName(sc::FirstWord(rest.substr(as + 2)));
        if (!type) Refuse("Unknown type:" + sc::Trim(rest.substr(as + 2)));
        std::vector<std::string> dims;
        const std::size_t open = namePart.find('[');
        if (open != std::string::npos) {
            const std::size_t close = namePart.rfind(']');
            if (close == std::string::npos || close < open) Refuse("Missing: \"]\"   :" + text);
            dims = sc::SplitTopLevel(namePart.substr(open + 1, close - open - 1));
            namePart = sc::Trim(namePart.substr(0, open));
        }
        if (namePart.empty()) Refuse("Missing variable name");
        if (isPublic) return DeclarePublic(namePart, *type, dims);
        if (current_ == nullptr)
            Refuse("Error: local declaration must be in a procedure or function");
        Variable* v = AddLocal(namePart, *type, static_cast<int>(dims.size()));
        // A local without dimensions needs no statement; its slot alone is enough.
        if (dims.empty() || st == nullptr) return;
        st->kind = Statement::Kind::DeclareArray;
        st->target.var = v;
        st->target.type = *type;
        for (const std::string& d : dims) st->dims.push_back(Numeric(d, {Base::Integer}));
    }

    // Global array sizes must be literals from 1 to 32767, so their storage size is known when the
    // program is parsed.
    void DeclarePublic(const std::string& name, const Type& type,
                       const std::vector<std::string>& dims) {
        auto v = std::make_unique<Variable>();
        v->name = sc::ToLower(name);
        v->type = type;
        v->global = true;
        v->dims = static_cast<int>(dims.size());
        for (const std::string& d : dims) {
            const std::string t = sc::Trim(d);
            if (!sc::IsNumericLiteral(t)) Refuse("Non constant term in expression: " + t);
            const long size = std::stol(t);
            if (size < 1 || size > 32767) Refuse("ERROR: Array dimension must be at least 1: " + t);
            v->sizes.push_back(static_cast<int>(size));
        }
        v->slot = static_cast<int>(p_.globals.size());
        // The global is visible from this point on, to the rest of the routine being parsed and to
        // every later body, but not to bodies parsed earlier.
        globalScope_.emplace(v->name, v.get());
        p_.globals.push_back(std::move(v));
    }

    // emplace keeps an existing entry, so a second Local with the same name still adds a slot
    // while lookups keep finding the first.
    Variable* AddLocal(const std::string& name, const Type& type, int dims) {
        auto v = std::make_unique<Variable>();
        v->name = sc::ToLower(name);
        v->type = type;
        v->dims = dims;
        v->slot = static_cast<int>(current_->locals.size());
        Variable* raw = v.get();
        scope_.emplace(raw->name, raw);  // the first declaration of a name is the one found
        current_->locals.push_back(std::move(v));
        return raw;
    }

    // Names compare in lower case; a local or parameter hides a global of the same name.
    const Variable* Lookup(const std::string& name) const {
        const std::string key = sc::ToLower(sc::Trim(name));
        if (const auto it = scope_.find(key); it != scope_.end()) return it->second;
        if (const auto it = globalScope_.find(key); it != globalScope_.end()) return it->second;
        return nullptr;
    }

    // --- expressions ---

    ExprPtr ParseExpr(const std::string& text) {
        bool ok = false;
        tokens_ = Tokenize(text, ok);
        pos_ = 0;
        if (!ok) Refuse("Syntax Error:" + sc::Trim(text));
        ExprPtr e = Concat();
        if (Peek().kind != Token::Kind::End) Refuse("Syntax Error:" + sc::Trim(text));
        return e;
    }

    ExprPtr Numeric(const std::string& text, const Type& want) {
        ExprPtr e = ParseExpr(text);
        CheckNumeric(*e, want, text);
        return e;
    }

    ExprPtr StringExpr(const std::string& text) {
        ExprPtr e = ParseExpr(text);
        if (e->kind == Expr::Kind::Concat) return e;
        if (e->type.base == Base::None) Refuse("Undeclared:" + sc::Trim(text));
        if (e->type.base == Base::Record || e->type.base == Base::Boolean)
            Refuse("Overloading not allowed there:" + sc::Trim(text));
        return e;
    }

    // Every operand of a numeric expression has the width of the expression.
    void CheckNumeric(const Expr& e, const Type& want, const std::string& text) {
        switch (e.kind) {
            case Expr::Kind::Number:
                // Example: the literal 40000 is refused where an Integer is wanted, and accepted
                // where a Long is.
                if (want.base == Base::Integer && e.number > 32767)
                    Refuse("Type mismatch:" + std::to_string(e.number));
                return;
            case Expr::Kind::Binary:
                for (const auto& a : e.args) CheckNumeric(*a, want, text);
                return;
            case Expr::Kind::Place:
            case Expr::Kind::Call:
                if (!(e.type == want))
                    Refuse("Type mismatch:" + sc::Trim(text) + " is declared as " +
                           TypeName(p_, e.type));
                return;
            default:
                Refuse("Type mismatch:" + sc::Trim(text));
        }
    }

    const Token& Peek() const { return tokens_[pos_]; }
    bool Accept(const char* punct) {
        if (Peek().kind == Token::Kind::Punct && Peek().text == punct) {
            ++pos_;
            return true;
        }
        return false;
    }
    void Want(const char* punct) {
        if (!Accept(punct)) Refuse(std::string("Missing: \"") + punct + "\"");
    }

    // Folds the operand types left to right with CombineTypes. For example, Integer + LI gives
    // Integer, LI + Long gives Long, and Integer + Long clashes.
    ExprPtr Combined(Expr::Kind kind, char op, std::vector<ExprPtr> args) {
        auto e = std::make_unique<Expr>();
        e->kind = kind;
        e->op = op;
        bool first = true;
        bool clash = false;
        for (const auto& a : args) {
            e->type = CombineTypes(e->type, a->type, first);
            first = false;
            clash = clash || (e->type.base == Base::None && a->type.base != Base::None);
        }
        // A String expression is built piece by piece whatever its pieces' types; only where its
        // type is asked for (comparisons, implicit declarations) does a clash count.
        if (clash && kind == Expr::Kind::Concat)
            e->type = {};
        else if (clash)
            Refuse("Multiple types in expression");
        e->args = std::move(args);
        return e;
    }

    // "&" binds loosest, then "+" and "-", then "*" and "/"; so "a & b + c" joins a to the sum of
    // b and c.
    ExprPtr Concat() {
        std::vector<ExprPtr> pieces;
        pieces.push_back(Sum());
        while (Accept("&")) pieces.push_back(Sum());
        if (pieces.size() == 1) return std::move(pieces[0]);
        return Combined(Expr::Kind::Concat, '&', std::move(pieces));
    }

    // A leading sign is not consumed here. An LI operand with default fields is placed on the
    // left, and the loop below takes the sign as the operator, so "-x" parses as a binary minus
    // with x on the right.
    ExprPtr Sum() {
        ExprPtr left;
        if (Peek().kind == Token::Kind::Punct && (Peek().text == "-" || Peek().text == "+")) {
            left = std::make_unique<Expr>();
            left->type = {Base::LI};
        } else {
            left = Term();
        }
        while (Peek().kind == Token::Kind::Punct && (Peek().text == "+" || Peek().text == "-")) {
            const char op = tokens_[pos_++].text[0];
            std::vector<ExprPtr> args;
            args.push_back(std::move(left));
            args.push_back(Term());
            left = Combined(Expr::Kind::Binary, op, std::move(args));
        }
        return left;
    }

    ExprPtr Term() {
        ExprPtr left = Factor();
        while (Peek().kind == Token::Kind::Punct && (Peek().text == "*" || Peek().text == "/")) {
            const char op = tokens_[pos_++].text[0];
            std::vector<ExprPtr> args;
            args.push_back(std::move(left));
            args.push_back(Factor());
            left = Combined(Expr::Kind::Binary, op, std::move(args));
        }
        return left;
    }

    // Reads one operand: a signed factor, a number, a string, a parenthesized sum, a function call
    // or a variable reference.
    ExprPtr Factor() {
        const Token t = Peek();
        auto e = std::make_unique<Expr>();
        // A sign after an operator: "a*-b" is a*(0-b), "a--b" is a-(0-b).
        if (t.kind == Token::Kind::Punct && (t.text == "-" || t.text == "+")) {
            ++pos_;
            ExprPtr operand = Factor();
            if (t.text == "+") return operand;
            e->type = {Base::LI};
            std::vector<ExprPtr> args;
            args.push_back(std::move(e));
            args.push_back(std::move(operand));
            return Combined(Expr::Kind::Binary, '-', std::move(args));
        }
        if (t.kind == Token::Kind::Number) {
            ++pos_;
            if (t.text.size() > 10 || std::stoll(t.text) > 2147483647)
                Refuse("Type mismatch:" + t.text);
            e->number = std::stoll(t.text);
            // Literals with more than five digits, or above 32768, are Long. Smaller ones are LI
            // and take the width of the operands around them, so 300 is LI while 40000 and 000001
            // are Long.
            e->type = {t.text.size() > 5 || e->number > 32768 ? Base::Long : Base::LI};
            return e;
        }
        if (t.kind == Token::Kind::Text) {
            ++pos_;
            e->kind = Expr::Kind::Text;
            e->text = t.text;
            e->type = {Base::String};
            return e;
        }
        // A parenthesized part holds a sum, so it takes "+", "-", "*" and "/" but not "&".
        if (Accept("(")) {
            ExprPtr inner = Sum();
            Want(")");
            return inner;
        }
        if (t.kind != Token::Kind::Name) Refuse("Syntax Error:" + t.text);
        ++pos_;
        if (Accept("(")) return Call(t.text);
        return PlaceExpr(t.text);
    }

    // Calls a function by name. Its argument tokens, up to the matching ")", are joined back into
    // text and handed to Arguments, which splits the text again and parses each argument against
    // its parameter type.
    ExprPtr Call(const std::string& name) {
        const Routine* r = FindRoutine(name, true);
        if (r == nullptr) Refuse("Undeclared:" + name);
        // The argument list runs to the matching ")": re-split its text at top-level commas.
        std::vector<std::string> texts;
        std::string current;
        int depth = 0;
        for (;;) {
            const Token& tk = Peek();
            if (tk.kind == Token::Kind::End) Refuse("Missing: \")\"");
            ++pos_;
            // Depth counts "(" and "[" together, so commas inside a nested call or an index do not
            // split arguments.
            if (tk.kind == Token::Kind::Punct && (tk.text == "(" || tk.text == "[")) ++depth;
            if (tk.kind == Token::Kind::Punct && (tk.text == ")" || tk.text == "]")) {
                if (depth == 0) break;
                --depth;
            }
            if (depth == 0 && tk.kind == Token::Kind::Punct && tk.text == ",") {
                texts.push_back(current);
                current.clear();
                continue;
            }
            // String tokens get their quotes back, and tokens are separated by blanks so that
            // neighbouring names stay apart in the rebuilt text.
            current += tk.kind == Token::Kind::Text ? "\"" + tk.text + "\"" : tk.text;
            current += ' ';
        }
        // "f()" produces no argument texts and so calls with no arguments, while "f(a,)" still
        // yields a final empty piece that Arguments skips.
        if (!sc::Trim(current).empty() || !texts.empty()) texts.push_back(current);
        std::string joined;
        for (std::size_t k = 0; k < texts.size(); ++k) joined += (k ? "," : "") + texts[k];
        // Arguments re-tokenizes each argument into tokens_, so the outer expression's tokens and
        // position are set aside and put back after it.
        const auto savedTokens = std::move(tokens_);
        const std::size_t savedPos = pos_;
        auto e = std::make_unique<Expr>();
        e->kind = Expr::Kind::Call;
        e->routine = r;
        e->type = r->result;
        e->args = Arguments(*r, joined);
        tokens_ = std::move(savedTokens);
        pos_ = savedPos;
        return e;
    }

    ExprPtr PlaceExpr(const std::string& name) {
        auto e = std::make_unique<Expr>();
        e->kind = Expr::Kind::Place;
        e->place = PlaceFrom(name);
        e->type = e->place.type;
        return e;
    }

    static ExprPtr MakePlace(const Variable* v) {
        auto e = std::make_unique<Expr>();
        e->kind = Expr::Kind::Place;
        e->place.var = v;
        e->place.type = v->type;
        e->type = v->type;
        return e;
    }

    // name, name.field..., name[i, ...], name[i, ...].field... from the current tokens.
    Ref PlaceFrom(const std::string& name) {
        const std::vector<std::string> parts = SplitDots(name);
        Ref ref;
        ref.var = Lookup(parts[0]);
        if (ref.var == nullptr) Refuse("Undeclared:" + name);
        ref.type = ref.var->type;
        if (Accept("[")) {
            // An index cannot follow a dotted name, so "r.items[1]" is refused: the fields inside
            // records are not arrays.
            if (ref.var->dims == 0 || parts.size() > 1) Refuse("ERROR: Array not expected:" + name);
            do {
                auto index = Sum();
                CheckNumeric(*index, {Base::Integer}, name);
                ref.indices.push_back(std::move(index));
            } while (Accept(","));
            Want("]");
            if (static_cast<int>(ref.indices.size()) != ref.var->dims)
                Refuse("ERROR:Dimension :" + name);
            // After "]" the field path arrives as a separate "." token followed by a Name token,
            // which may itself be dotted.
            if (Accept(".")) {
                if (Peek().kind != Token::Kind::Name) Refuse("Undeclared:" + name);
                for (const std::string& f : SplitDots(tokens_[pos_++].text)) AddField(ref, f, name);
            }
        } else if (ref.var->dims != 0) {
            Refuse("ERROR:Array expected:" + name);
        }
        // For a name without an index, the field parts come from the dotted token itself.
        for (std::size_t k = 1; k < parts.size(); ++k) AddField(ref, parts[k], name);
        return ref;
    }

    // Each step must go through a record, so a field after a plain Integer is reported as
    // undeclared. Field names compare case-insensitively.
    void AddField(Ref& ref, const std::string& field, const std::string& whole) {
        if (ref.type.base != Base::Record) Refuse("Undeclared:" + whole);
        const RecordType& rt = p_.types[static_cast<std::size_t>(ref.type.record)];
        for (std::size_t k = 0; k < rt.fields.size(); ++k) {
            if (sc::EqualsIgnoreCase(rt.fields[k].name, field)) {
                ref.fields.push_back(static_cast<int>(k));
                ref.type = rt.fields[k].type;
                return;
            }
        }
        Refuse("Undeclared:" + whole);
    }

    // An assignment target is a single reference with nothing after it, so "x + 1 = 3" is refused.
    Ref ParsePlace(const std::string& text) {
        bool ok = false;
        tokens_ = Tokenize(text, ok);
        pos_ = 0;
        if (!ok || Peek().kind != Token::Kind::Name) Refuse("Syntax Error:" + text);
        const std::string name = tokens_[pos_++].text;
        Ref ref = PlaceFrom(name);
        if (Peek().kind != Token::Kind::End) Refuse("Syntax Error:" + text);
        return ref;
    }

    // --- conditions ---

    ConditionPtr ParseCondition(const std::string& text) {
        bool ok = false;
        tokens_ = Tokenize(text, ok);
        pos_ = 0;
        if (!ok) Refuse("Can't resolve symbol:" + sc::Trim(text));
        ConditionPtr c = OrCondition();
        if (Peek().kind != Token::Kind::End) Refuse("Can't resolve symbol:" + sc::Trim(text));
        return c;
    }

    bool AcceptWord(const char* word) {
        if (Peek().kind == Token::Kind::Name && Peek().text == word) {
            ++pos_;
            return true;
        }
        return false;
    }

    // Or binds looser than And: "a = 1 Or b = 2 And c = 3" gives Or[And[a = 1], And[b = 2, c =
    // 3]]. Every level is wrapped even when it has one part.
    ConditionPtr OrCondition() {
        auto c = std::make_unique<Condition>();
        c->kind = Condition::Kind::Or;
        c->parts.push_back(AndCondition());
        while (AcceptWord("Or")) c->parts.push_back(AndCondition());
        return c;
    }

    ConditionPtr AndCondition() {
        auto c = std::make_unique<Condition>();
        c->kind = Condition::Kind::And;
        c->parts.push_back(Part());
        while (AcceptWord("And")) c->parts.push_back(Part());
        return c;
    }

    // Reads Not, a parenthesized condition, a KEY test or a single comparison. The keywords Not,
    // And and Or match only in this exact spelling.
    ConditionPtr Part() {
        if (AcceptWord("Not")) {
            auto c = std::make_unique<Condition>();
            c->kind = Condition::Kind::Not;
            c->parts.push_back(Part());
            return c;
        }
        if (!StartsComparison() && Accept("(")) {
            ConditionPtr inner = OrCondition();
            Want(")");
            return inner;
        }
        // A name beginning with KEY makes a Key condition. The tokens after it are skipped up to
        // And, Or, ")" or the end, without being checked.
        if (Peek().kind == Token::Kind::Name && Peek().text.rfind("KEY", 0) == 0 &&
            Peek().text.size() > 2) {
            ++pos_;
            auto c = std::make_unique<Condition>();
            c->kind = Condition::Kind::Key;
            while (Peek().kind != Token::Kind::End &&
                   !(Peek().kind == Token::Kind::Name &&
                     (Peek().text == "And" || Peek().text == "Or")) &&
                   !(Peek().kind == Token::Kind::Punct && Peek().text == ")"))
                ++pos_;
            return c;
        }
        auto c = std::make_unique<Condition>();
        ExprPtr left = Concat();
        const Token op = Peek();
        static const char* const kOps[] = {"=", "<>", "<", ">", "<=", ">=", "=<", "=>"};
        bool known = false;
        for (const char* k : kOps) known = known || (op.kind == Token::Kind::Punct && op.text == k);
        if (!known) Refuse("Can't resolve symbol:" + op.text);
        ++pos_;
        // The two reversed spellings are stored as "<=" and ">=", so evaluation meets six
        // operators only.
        c->op = op.text == "=<" ? "<=" : op.text == "=>" ? ">=" : op.text;
        ExprPtr right = Concat();
        ResolveComparison(*c, std::move(left), right);
        c->right = std::move(right);
        return c;
    }

    // "(a + b) > c": a part that opens with a parenthesis is a comparison when something other
    // than the end of the part follows the matching ")".
    bool StartsComparison() const {
        if (!(Peek().kind == Token::Kind::Punct && Peek().text == "(")) return false;
        int depth = 0;
        for (std::size_t i = pos_; i < tokens_.size(); ++i) {
            const Token& t = tokens_[i];
            if (t.kind == Token::Kind::End) return false;
            if (t.kind != Token::Kind::Punct) continue;
            if (t.text == "(") ++depth;
            if (t.text == ")" && --depth == 0) {
                // The End token is always last, so a ")" that closes the token list looks at
                // itself, whose kind is not End, and counts as followed by something.
                const Token& next = tokens_[i + 1 < tokens_.size() ? i + 1 : i];
                return next.kind != Token::Kind::End && next.text != ")" &&
                       !(next.kind == Token::Kind::Name &&
                         (next.text == "And" || next.text == "Or"));
            }
        }
        return false;
    }

    // Literals adopt the other side's width: LI against LI becomes Integer, and LI against Long
    // becomes Long. The two sides must then have the same type. Strings and records admit only "="
    // and "<>", and the For probe passes with its empty op.
    void ResolveComparison(Condition& c, ExprPtr left, const ExprPtr& right) {
        Type lt = left->type, rt = right->type;
        if (lt.base == Base::None || rt.base == Base::None) Refuse("Multiple types in expression");
        if (lt.base == Base::LI && rt.base == Base::LI) lt = rt = {Base::Integer};
        if (lt.base == Base::LI && (rt.base == Base::Integer || rt.base == Base::Long)) lt = rt;
        if (rt.base == Base::LI && (lt.base == Base::Integer || lt.base == Base::Long)) rt = lt;
        if (!(lt == rt)) Refuse("Type mismatch: can't compare");
        if ((lt.base == Base::String || lt.base == Base::Record) && !c.op.empty() && c.op != "=" &&
            c.op != "<>")
            Refuse(lt.base == Base::String
                       ? "Unacceptable comparator:" + c.op
                       : "ERROR: Unable to compare variables declared as user-defined types");
        // After LI is settled, each numeric side must have that width throughout, so "a = b" with
        // Integer a and Long b is refused.
        if (lt.base == Base::Integer || lt.base == Base::Long) {
            CheckNumeric(*left, lt, "");
            CheckNumeric(*right, lt, "");
        }
        c.kind = Condition::Kind::Compare;
        c.type = lt;
        c.left = std::move(left);
    }

    Program& p_;
    std::vector<Line> lines_;
    // The line whose position Refuse reports; each pass updates it as it reads lines.
    Line where_;
    struct PendingType {
        std::string name;
        std::size_t from, to;
    };
    std::vector<PendingType> pendingTypes_;
    // Each entry holds a type index, a field index and the written type name, filled by
    // ResolveTypes before any name is looked up.
    std::vector<std::tuple<std::size_t, std::size_t, std::string>> fieldTypeNames_;
    Routine* current_ = nullptr;
    // Locals and parameters of the routine being parsed; cleared by CompileRoutine for each new
    // routine.
    std::map<std::string, Variable*> scope_;
    std::map<std::string, Variable*> globalScope_;
    std::vector<Token> tokens_;
    std::size_t pos_ = 0;
};

}  // namespace

// Combines the type so far with the next operand. None stays a clash, LI adapts to a numeric
// width, and a String accepts numeric pieces. Examples: String & Integer gives String, LI + String
// gives None, and records or Booleans combine only with an identical type.
Type CombineTypes(const Type& acc, const Type& next, bool first) {
    if (first || acc.base == Base::None) return next;
    switch (acc.base) {
        case Base::Integer:
        case Base::Long:
            return next == acc || next.base == Base::LI ? acc : Type{};
        case Base::LI:
            return next.base == Base::String ? Type{} : next.base == Base::LI ? acc : next;
        case Base::String:
            return next.base == Base::String || next.base == Base::LI ||
                           next.base == Base::Integer || next.base == Base::Long
                       ? acc
                       : Type{};
        default:
            return next == acc ? acc : Type{};
    }
}

// LI is named as such, a record by its declared name, and None by an empty string.
std::string TypeName(const Program& program, const Type& type) {
    switch (type.base) {
        case Base::Integer:
            return "Integer";
        case Base::Long:
            return "Long";
        case Base::String:
            return "String";
        case Base::Boolean:
            return "Boolean";
        case Base::LI:
            return "LI";
        case Base::Record:
            return program.types[static_cast<std::size_t>(type.record)].name;
        default:
            return "";
    }
}

// Fills program from the modules or throws a Stop with Ending::Refused, whose message, module and
// line describe the first problem met.
void ParseProgram(const std::vector<Module>& modules, const std::vector<std::string>& spriteTypes,
                  Program& program) {
    Parser(program).Run(modules, spriteTypes);
}

}  // namespace qor::interp
