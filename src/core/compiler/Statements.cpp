// The statement dispatcher: declarations, headers, Return, graphics, calls and assignments.
#include <algorithm>
#include <functional>
#include <string>

#include "core/compiler/Build.h"
#include "core/compiler/Scanning.h"
#include "core/library/Library.h"

namespace qor::compiler {

namespace {

// The first "=" from the second character outside string literals becomes " = ".
std::string NormaliseAssignment(std::string_view line) {
    // The scan begins at index 1, so a leading "=" is kept as written. inString is seeded from
    // character 0 so that a line opening with a quote is still tracked. "x=1" becomes "x = 1", and
    // "=" inside quotes is left alone.
    bool inString = line.size() > 0 && line[0] == '"';
    for (std::size_t i = 1; i < line.size(); ++i) {
        if (line[i] == '"') inString = !inString;
        // Only the first "=" outside quotes is rewritten. An existing blank around it simply
        // doubles, which later SkipBlanks and Trim calls absorb.
        if (!inString && line[i] == '=') {
            std::string out(line.substr(0, i));
            out += " = ";
            out += line.substr(i + 1);
            return out;
        }
    }
    return std::string(line);
}

// End of the first word; blanks inside square brackets stay part of it (grid[2, 3] = 7).
std::size_t TargetEnd(std::string_view text, std::size_t start) {
    // A blank ends the target only outside brackets: "grid[2, 3] = 7" yields "grid[2, 3]". A blank
    // inside quotes is skipped too.
    int bracket = 0;
    bool inString = false;
    for (std::size_t i = start; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') inString = !inString;
        if (inString) continue;
        if (c == '[')
            ++bracket;
        else if (c == ']')
            --bracket;
        else if (IsBlank(c) && bracket <= 0)
            return i;
    }
    return text.size();
}

bool IsNumeric(const std::string& t) { return t == "Integer" || t == "Long"; }

}  // namespace

std::string Build::CompileStatement(std::string_view lineView) {
    // Messages quote the line as written; the normalised form is only parsed.
    const std::string original = Trim(lineView);
    const std::string line = NormaliseAssignment(original);
    if (line.empty()) return "";
    // An odd quote count means a string is left open. It is reported here, before dispatch, so no
    // handler below receives an unbalanced line.
    if (std::count(line.begin(), line.end(), '"') % 2 != 0) {
        Fail("Syntax Error:" + original + SyntaxHint(original));
        return "";
    }
    const std::string first = FirstWord(line);
    // This test must come before the next one, which would otherwise send a nested Local to
    // CompileDeclaration.
    if (first == "Local" && blockDepth_ > 0 && (InProcedure || InFunction))
        return NestedDeclaration(line);
    if (first == "Local" || first == "Public") return CompileDeclaration(line);
    if (first == "Procedure" || first == "Function") return CompileRoutineHeader(line);
    if (first == "Return") return CompileReturn(line);
    if (first == "END_OF_MODULE") return ModuleEnd();
    if (first == "PutTile" || first == "DrawBitmap")
        return CompileGraphics(first, RestAfterFirstWord(line));

    // For "grid[2, 3] = 7", word is "grid[2, 3]", indexed is true and name is "grid" once blanks
    // are stripped.
    const std::string word = line.substr(0, TargetEnd(line, 0));
    const std::size_t bracket = word.find('[');
    const bool indexed = bracket != std::string::npos;
    const std::string name = StripBlanks(indexed ? word.substr(0, bracket) : word);
    // A local or public variable is tried before the procedure table, so a variable wins over a
    // procedure of the same name.
    if (FindLocal(name) < Locals.Top() || FindPublic(name) < Publics.Top())
        return CompileAssignment(line, original, word, name, indexed);
    // A result of 0 from Find means no procedure matched.
    const int procedure = ProcedureTable.Find(first);
    if (procedure != 0) return CompileProcedureCall(procedure, RestAfterFirstWord(line));
    // An unknown target followed by "=" is declared implicitly. original is passed on so the
    // statement can be compiled once more after the declaration.
    const std::size_t at = SkipBlanks(line, word.size());
    if (at < line.size() && line[at] == '=')
        return ImplicitDeclaration(original, word, Trim(line.substr(at + 1)));
    const std::size_t paren = first.find('(');
    // paren > 0 excludes a first word that starts with "(". A word such as "Foo(1)", whose part
    // before "(" is a procedure, gets the specific message.
    if (paren != std::string::npos && paren > 0 &&
        ProcedureTable.Find(first.substr(0, paren)) != 0) {
        Fail("Syntax Error:" + original + " (a procedure call takes no parentheses: write " +
             first.substr(0, paren) + " followed by its arguments, if any)");
        return "";
    }
    Fail("Syntax Error:" + original + SyntaxHint(original));
    return "";
}

// What a "Syntax Error:" line adds after the line: an unclosed string, a keyword written in
// another case, or the word that names nothing.
std::string SyntaxHint(const std::string& line) {
    // The hints are tried in order: an unclosed string, then a keyword in the wrong case, then the
    // first word as unknown.
    if (std::count(line.begin(), line.end(), '"') % 2 != 0)
        return " (unclosed string: a \" is missing)";
    const std::string word = FirstWord(line);
    const std::string keyword = KeywordSpelling(word);
    if (!keyword.empty()) return " (keywords are case-sensitive: write " + keyword + ")";
    return " (unknown word: " + word + ")";
}

std::string Build::CompileAssignment(const std::string& line, const std::string& original,
                                     const std::string& word, const std::string& name,
                                     bool indexed) {
    // at is the first non-blank character after the target, and "=" must stand there.
    const std::size_t at = SkipBlanks(line, word.size());
    if (at >= line.size() || line[at] != '=') {
        Fail("Expected: \"=\"");
        return "";
    }
    // No assignment is compiled outside a Procedure or Function body.
    if (!InProcedure && !InFunction) {
        Fail("Affectation not allowed here");
        return "";
    }
    const std::string rhs = Trim(line.substr(at + 1));
    // Locals are searched first, so a local shadows a public of the same name.
    const int local = FindLocal(name);
    if (local < Locals.Top()) return AssignLocal(local, original, word, indexed, rhs);
    return AssignPublic(FindPublic(name), original, word, indexed, rhs);
}

// One assignment per field: name.field = rhs.field, in field order.
std::string Build::AssignFields(const std::string& name, const std::string& type,
                                const std::string& rhs) {
    // Each field becomes one compiled statement. For fields x and y, AssignFields("a", T, "b")
    // compiles "a.x = b.x" and then "a.y = b.y".
    std::vector<std::string> fields;
    for (const TypeField* f : TypeFields.Fields(type)) fields.push_back(f->fieldName);
    std::string code;
    for (const auto& f : fields) code += CompileStatement(name + "." + f + " = " + rhs + "." + f);
    return code;
}

std::string Build::AssignLocal(int entry, const std::string& line, const std::string& word,
                               bool indexed, const std::string& rhs) {
    // e is held by value, so the lambdas below, which capture it by reference, read this copy.
    const VarEntry e = Locals[entry];
    if (e.isArray && !indexed) {
        Fail("ERROR:Array expected:" + word);
        return "";
    }
    if (!e.isArray && indexed) {
        Fail("ERROR:Array Not Expected:" + line);
        return "";
    }
    const std::string& type = e.typeName;
    std::string code;
    if (e.isArray) {
        const std::size_t open = word.find('[');
        const std::size_t close = word.rfind(']');
        // For "grid[2, 3].x", indexText is "2, 3", and word.substr(close + 1) gives ".x", which
        // StoreElement uses as the field.
        const std::string indexText = word.substr(open + 1, close - open - 1);
        // Clears d1 and adds the element offset to it. a0 is then set to a7 plus the array slot's
        // offset and loaded through, because the slot holds the array's address; the offset is
        // added last.
        auto address = [&, entry](std::string& out) {
            out += Emitter::Ins("move.l", "#0,d1");
            if (!ElementOffsetCode(e, indexText, out)) {
                Fail("ERROR:Dimension :" + word);
                return false;
            }
            out += Emitter::Ins("move.l", "a7,a0");
            const int off = Locals.StackOffset(entry);
            if (off != 0) out += Emitter::Ins("add.l", "#" + NumberText(off) + ",a0");
            out += Emitter::Ins("move.l", "(a0),a0");
            out += Emitter::Ins("add.l", "d1,a0");
            return true;
        };
        // readsTarget is true when rhs names the array, so StoreString builds the value in a
        // temporary before writing the element.
        if (type == "String") return StoreString(address, rhs, MentionsName(rhs, e.name));
        if (!address(code)) return "";
        return code + StoreElement(type, word.substr(close + 1), rhs);
    }
    if (IsNumeric(type)) {
        // CompileNumber leaves the value in d1. A 2-byte variable is written with move.w, any
        // other size with move.l, at its offset from a7.
        code += CompileNumber(rhs, type, e.size);
        code += Emitter::Ins(e.size == 2 ? "move.w" : "move.l",
                             "d1," + NumberText(Locals.StackOffset(entry)) + "(a7)");
        return code;
    }
    if (type == "String") {
        auto address = [&, entry](std::string& out) {
            out += Emitter::Ins("move.l", "a7,a0");
            const int off = Locals.StackOffset(entry);
            if (off != 0) out += Emitter::Ins("add.l", "#" + NumberText(off) + ",a0");
            // For an indirect entry the slot holds the buffer's address, so a0 is loaded through
            // it once more.
            if (e.indirect) out += Emitter::Ins("move.l", "(a0),a0");
            return true;
        };
        return StoreString(address, rhs, MentionsName(rhs, e.name) || MayAlias(e, rhs));
    }
    if (type == "Boolean") return "";  // no statement of the language writes a Boolean
    // A whole record.
    const std::size_t paren = rhs.find('(');
    const std::size_t bracket = rhs.find('[');
    if (paren != std::string::npos && (bracket == std::string::npos || paren < bracket) &&
        HoldsSlots(entry)) {
        // A record parameter: its slots are not a record's storage. The result goes to a
        // temporary record, then field by field, as a copy of a record variable does.
        const std::string temp = "_sysrec" + NumberText(++Labels.loop);
        const int top = Locals.Top();
        code += DeclareRecord("Local", temp, type, false);
        code += AssignLocal(FindLocal(temp), line, temp, false, rhs);
        code += AssignFields(e.name, type, temp);
        code += emitter_.Release(StorageSize(type));
        // The temporary is released after the copy, so the local table must be back at top;
        // otherwise StackDrift is thrown.
        if (Locals.Top() != top) throw StackDrift{"a temporary record"};
        return code;
    }
    if (paren != std::string::npos && (bracket == std::string::npos || paren < bracket)) {
        // Before the function-call code, a6 gets the record's address, a7 plus its slot offset.
        code += Emitter::Ins("move.l", "a7,a6");
        const int off = Locals.StackOffset(entry);
        if (off != 0) code += Emitter::Ins("add.l", "#" + NumberText(off) + ",a6");
        return code + CompileFunctionCall(StripBlanks(rhs), type, StorageSize(type));
    }
    const std::string source = StripBlanks(rhs);
    // Otherwise rhs must be a plain record variable. An indexed source, or a name that is neither
    // local nor public, is rejected.
    if (bracket != std::string::npos ||
        (FindLocal(source) >= Locals.Top() && FindPublic(source) >= Publics.Top())) {
        Fail("Expression cannot be evaluated: " + rhs);
        return "";
    }
    return AssignFields(e.name, type, source);
}

// Stores rhs at the element address in a0; after is the text following "]" (".field" or "").
std::string Build::StoreElement(const std::string& elementType, const std::string& after,
                                const std::string& rhs) {
    // For a record element, the field after "." is matched ignoring case. Its offset is the sum of
    // the storage sizes of the fields before it, so with fields x then y, ".y" gets the size of x.
    std::string type = elementType;
    std::string code;
    if (!IsNumeric(type) && type != "String") {
        int fieldOffset = 0;
        bool found = false;
        if (!after.empty() && after[0] == '.') {
            for (const TypeField* f : TypeFields.Fields(elementType)) {
                if (EqualsIgnoreCase(f->fieldName, StripBlanks(after.substr(1)))) {
                    type = f->fieldType;
                    found = true;
                    break;
                }
                fieldOffset += StorageSize(f->fieldType);
            }
        }
        // No "." after "]", or a field name the type lacks, fails here.
        if (!found) {
            Fail("Expression cannot be evaluated: " + rhs);
            return "";
        }
        if (fieldOffset != 0) code += Emitter::Ins("add.l", "#" + NumberText(fieldOffset) + ",a0");
    }
    // A String element or field is written through a6 by CompileString, with its zero byte.
    if (type == "String") {
        code += Emitter::Ins("move.l", "a0,a6");
        return code + CompileString(rhs, true);
    }
    if (!IsNumeric(type)) {
        Fail("Expression cannot be evaluated: " + rhs);
        return "";
    }
    const int size = StorageSize(type);
    // a0 holds the element address and is saved across CompileNumber, then restored just before
    // the store.
    code += emitter_.PushLong("a0", "_system");
    code += CompileNumber(rhs, type, size);
    code += emitter_.PopLong("a0");
    code += Emitter::Ins(size == 2 ? "move.w" : "move.l", "d1,(a0)");
    return code;
}

// A String field of a record parameter is the caller's own field under another name: a target
// that is one, or an expression that reads one, may be the same buffer.
bool Build::MayAlias(const VarEntry& target, const std::string& rhs) const {
    const auto recordField = [](const VarEntry& e) {
        return e.indirect && e.typeName == "String" && e.name.find('.') != std::string::npos;
    };
    if (recordField(target)) return true;
    // Local entries from index 1 are checked, and rhs may alias if it names any indirect String
    // record field.
    for (int i = 1; i < Locals.Top(); ++i)
        if (recordField(Locals[i]) && MentionsName(rhs, Locals[i].name)) return true;
    return false;
}

// Writes the string rhs to the address that address() leaves in a0. When the expression reads
// its own target (or may change it through a call), it is built in a 50-byte temporary first
// and then copied with its zero; address() runs after the build so its offsets see the stack
// as it is then.
std::string Build::StoreString(const std::function<bool(std::string&)>& address,
                               const std::string& rhs, bool readsTarget) {
    std::string code;
    // With no self-reference, the target address is taken first and the string is built straight
    // into it.
    if (!readsTarget) {
        if (!address(code)) return "";
        code += Emitter::Ins("move.l", "a0,a6");
        return code + CompileString(rhs, true);
    }
    const int top = Locals.Top();
    // The 50-byte temporary at a7 receives the built string. address() runs only afterwards, and a
    // failure in either step discards the reservation back to top.
    code += emitter_.Reserve(50, "_sys");
    code += Emitter::Ins("move.l", "a7,a6");
    const int before = errorCount_;
    code += CompileString(rhs, true);
    if (errorCount_ != before || !address(code)) {
        emitter_.Discard(top);
        return "";
    }
    const std::string loop = "sys_strcpy" + NumberText(++Labels.copy);
    code += Emitter::Ins("move.l", "a0,a6");
    code += Emitter::Ins("move.l", "a7,a4");
    code += Emitter::Label(loop);
    // The move of each byte sets the condition codes, so bne stops right after the zero is copied.
    // "ab" copies three bytes.
    code += Emitter::Ins("move.b", "(a4)+,d1");
    code += Emitter::Ins("move.b", "d1,(a6)+");
    code += Emitter::Ins("bne", loop);
    code += emitter_.Release(50);
    return code;
}

std::string Build::AssignPublic(int entry, const std::string& line, const std::string& word,
                                bool indexed, const std::string& rhs) {
    const VarEntry p = Publics[entry];
    if (indexed && !p.isArray) {
        Fail("ERROR:Array Not Expected:" + line);
        return "";
    }
    if (p.isArray && !indexed) {
        Fail("ERROR:Array Expected:" + line);
        return "";
    }
    const std::string& type = p.typeName;
    const std::size_t open = word.find('[');
    const std::size_t close = word.rfind(']');
    // indexText is empty when the target is not indexed; elementAddress is only reached for
    // indexed targets.
    const std::string indexText = indexed ? word.substr(open + 1, close - open - 1) : "";
    // The element's address into a0, d1 kept. The array's address is taken after the index,
    // whose code may call routines that change a0.
    auto elementAddress = [&](std::string& code) {
        const int top = Locals.Top();
        // d1 already holds the value from CompileNumber. It is pushed so the offset can use d1,
        // and restored before the store.
        code += emitter_.PushLong("d1", "_sys");
        code += Emitter::Ins("move.l", "#0,d1");
        if (!ElementOffsetCode(p, indexText, code)) {
            emitter_.Discard(top);
            Fail("ERROR:Dimension :" + word);
            return false;
        }
        // Public storage sits at its label and is addressed relative to pc.
        code += Emitter::Ins("lea.l", UserLabel(p.name) + "(pc),a0");
        code += Emitter::Ins("add.l", "d1,a0");
        code += emitter_.PopLong("d1");
        return true;
    };
    std::string code;
    if (IsNumeric(type)) {
        code += CompileNumber(rhs, type, p.size);
        if (!indexed)
            return code +
                   Emitter::Ins(p.size == 2 ? "move.w" : "move.l", "d1," + UserLabel(p.name));
        if (!elementAddress(code)) return "";
        return code + Emitter::Ins(p.size == 2 ? "move.w" : "move.l", "d1,(a0)");
    }
    if (type == "String") {
        // A routine called by the expression may change the public variable as well.
        auto address = [&](std::string& out) {
            if (indexed) return elementAddress(out);
            out += Emitter::Ins("lea.l", UserLabel(p.name) + "(pc),a0");
            return true;
        };
        // HasCall is tested here, unlike for locals, because a called routine can write the public
        // itself.
        return StoreString(address, rhs,
                           MentionsName(rhs, p.name) || HasCall(rhs) || MayAlias(p, rhs));
    }
    if (type == "Boolean") return "";
    if (indexed) {
        // A field of a record element: the address first, then the value.
        if (!elementAddress(code)) return "";
        return code + StoreElement(type, word.substr(close + 1), rhs);
    }
    const std::string source = StripBlanks(rhs);
    if (FindLocal(source) >= Locals.Top() && FindPublic(source) >= Publics.Top()) {
        Fail("Expression cannot be evaluated: " + rhs + ":::");
        return "";
    }
    return AssignFields(p.name, type, source);
}

std::string Build::ImplicitDeclaration(const std::string& line, const std::string& word,
                                       const std::string& rhs) {
    // "LI" is taken as Integer, and an empty type means the expression could not be typed.
    std::string type = ExpressionType(rhs);
    if (type == "LI") type = "Integer";
    if (type.empty()) {
        Fail("Can't find type of expression: " + rhs);
        return "";
    }
    if (word.find('.') != std::string::npos) {
        Fail("ERROR: member not found: " + word);
        return "";
    }
    if (word.find('[') != std::string::npos) {
        // An element of an array that does not exist: declaring it would write past its block.
        Fail("Undeclared:" + word.substr(0, word.find('[')));
        return "";
    }
    // errorCount_ is compared so that a failed declaration stops before the warning and the second
    // compile.
    const int before = errorCount_;
    const std::string declaration = "Local " + word + " as " + type;
    const std::string warning =
        "WARNING: Undeclared " + word + " was implicitly declared as " + type;
    std::string code = CompileDeclaration(declaration);
    if (errorCount_ != before) return "";
    Report(warning, KindError);
    // Inside a block the variable is made at the routine's entry when it is compiled again.
    if (blockDepth_ > 0 && (InProcedure || InFunction))
        nested_.push_back({declaration, warning, NestedKey(line), where_});
    // Compiled again after the declaration, the line now finds the name with FindLocal and goes to
    // CompileAssignment instead of back here.
    return code + CompileStatement(line);
}

std::string Build::CompileGraphics(const std::string& word, const std::string& rest) {
    std::vector<std::string> args;
    // Empty pieces are dropped, so "a,,b" gives two arguments, a and b.
    for (const auto& a : SplitTopLevel(rest)) {
        const std::string t = Trim(a);
        if (!t.empty()) args.push_back(t);
    }
    if (word == "DrawBitmap") {
        if (args.size() != 1) {
            Fail("Wrong number of arguments");
            return "";
        }
        return library::DrawBitmapText(*this, args[0]);
    }
    if (args.empty() || args.size() > 3) {
        Fail("Wrong number of arguments");
        return "";
    }
    // PutTile takes one to three arguments; the missing ones are padded with empty strings.
    args.resize(3);
    return library::PutTileText(*this, args[0], args[1], args[2]);
}

std::string Build::ModuleEnd() {
    // The main module ends by compiling the RestoreScreen statement, and a routine ends with rts.
    // All three flags are then cleared, so assignments fail until the next header.
    std::string code = UnwindCode(false);
    code += InMain ? CompileStatement("RestoreScreen") : Emitter::Ins("rts", "");
    InProcedure = InFunction = InMain = false;
    return code;
}

}  // namespace qor::compiler
