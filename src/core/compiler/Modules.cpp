// Module preparation (two passes, main procedure first), Local/Public declarations, user types.
#include <cstdio>

#include "core/compiler/Build.h"
#include "core/compiler/Scanning.h"
#include "core/library/Library.h"

namespace qor::compiler {

namespace {

// The seven fields of the Sprite type; each becomes an Integer field both of Sprite itself and of
// the type named after every sprite file of the project.
const char* const kSpriteFields[7] = {"x", "y", "action", "visible", "frCtr", "frNo", "lstAct"};

// An exact, case-sensitive match, so only these two spellings open a routine in SecondPass and
// mark where the previous routine's body ends.
bool IsRoutineStart(const std::string& word) { return word == "Procedure" || word == "Function"; }

// Keeps only the low 16 bits and writes them as four uppercase hex digits: 300 gives "012C" and -1
// gives "FFFF".
std::string Hex4(long long v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(v) & 0xFFFFu);
    return buf;
}

// Position of the whole word "as" outside quotes and brackets, or npos.
std::size_t FindAs(std::string_view text) {
    // Quotes switch the string state and are ignored inside brackets. The match needs a lowercase
    // "as" with a blank or the start before it and a blank or the end after it. In "a[as] as
    // Integer" the first "as" is inside brackets, so the second one is returned.
    int bracket = 0;
    bool inString = false;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') inString = !inString;
        if (inString) continue;
        if (c == '[')
            ++bracket;
        else if (c == ']')
            --bracket;
        else if (bracket == 0 && c == 'a' && text[i + 1] == 's' &&
                 (i == 0 || IsBlank(text[i - 1])) && (i + 2 >= text.size() || IsBlank(text[i + 2])))
            return i;
    }
    return std::string_view::npos;
}

// A dimension written as decimal digits (leading zeros allowed, as a number conversion takes them).
bool IsDigits(const std::string& t) {
    // More than nine digits is refused so that std::stoll never overflows on a word that passes.
    // "007" passes; "", "-3" and "n" do not.
    if (t.empty() || t.size() > 9) return false;
    for (const char c : t)
        if (c < '0' || c > '9') return false;
    return true;
}

// Largest array in bytes whose elements the 16-bit offset arithmetic can still reach.
constexpr long long MaxArrayBytes = 32767;

}  // namespace

// Joins every module into one statement list. It then resets the tables, registers the built-ins
// and the Sprite types, and declares everything in FirstPass before SecondPass compiles any code.
// After both passes it requires a main procedure.
void Build::PrepareAndCompileModules() {
    // Join: the statements of every module, each module closed by END_OF_MODULE.
    std::vector<SourceLine> program;
    moduleNames_.clear();
    // Project files are numbered 1 to MaxFiles; free slots and files of other kinds add no module.
    for (int n = 1; n <= MaxFiles; ++n) {
        const ProjectFile& f = project_.File(n);
        if (f.IsFree() || f.Kind != FileKind::Module) continue;
        // The module number stored on each line is its index in moduleNames_.
        const int module = static_cast<int>(moduleNames_.size());
        moduleNames_.push_back(f.Name);
        int last = 0;
        for (auto& s : ScanStatements(f.Text)) {
            last = s.line;
            program.push_back({std::move(s.text), module, s.line});
        }
        program.push_back({"END_OF_MODULE", module, last + 1});
    }

    keepsMainStack_ = false;
    // Any Local line anywhere in the program that contains '[' (a local array) turns this on.
    for (const SourceLine& l : program)
        keepsMainStack_ = keepsMainStack_ ||
                          (FirstWord(l.text) == "Local" && l.text.find('[') != std::string::npos);
    // Everything a previous build left in these tables is cleared before the built-ins and types
    // are declared again.
    TypeFields.Clear();
    ProcedureTable.Clear();
    FunctionTable.Clear();
    InProcedure = InFunction = InMain = false;
    CurrentFunction = 0;
    Labels = LabelCounters{};
    Locals.Clear();
    Publics.Clear();

    library::RegisterBuiltIns(*this);
    std::vector<std::string> spriteBody;
    for (const char* field : kSpriteFields)
        spriteBody.push_back(std::string(field) + " as Integer");
    DefineType("Sprite", spriteBody);
    // Each sprite file also gets a type with the Sprite fields, under the file's own name.
    for (int n = 1; n <= MaxFiles; ++n) {
        const ProjectFile& f = project_.File(n);
        if (!f.IsFree() && f.Kind == FileKind::Sprite) DefineType(f.Name, spriteBody);
    }
    ProgramText += CrLf;

    // A declaration error stops the build before any routine is compiled.
    if (!FirstPass(program)) return;
    SecondPass(program);
    // A lookup result of 0 means no routine was declared as _main. where_ is cleared first because
    // the error belongs to no line.
    if (ProcedureTable.Find("_main") == 0) {
        where_ = SourceRef{};
        Fail("ERROR: No main procedure: the program needs a Procedure MAIN");
    }
}

// Declares every routine and type; stops at the first error.
bool Build::FirstPass(const std::vector<SourceLine>& program) {
    // The error test runs after every statement, so the first failing declaration ends the pass.
    for (std::size_t i = 0; i < program.size(); ++i) {
        const SourceLine& line = program[i];
        SetLocation(line);
        const std::string word = FirstWord(line.text);
        const std::string spelling = KeywordSpelling(word);
        if (spelling == "Procedure" || spelling == "Function" || spelling == "Type") {
            // "procedure main:" would silently be no routine at all.
            Fail("Syntax Error:" + line.text + SyntaxHint(line.text));
            return false;
        }
        // Procedure and Function headers are only declared here; their bodies are compiled in
        // SecondPass.
        if (word == "Procedure") {
            DeclareProcedure(RestAfterFirstWord(line.text));
        } else if (word == "Function") {
            DeclareFunction(RestAfterFirstWord(line.text));
        } else if (word == "Type") {
            const std::string rest = RestAfterFirstWord(line.text);
            const std::string name = rest.substr(0, WordEnd(rest, 0));
            std::vector<std::string> body;
            // A Type body runs up to the next line whose first word is EndType. Setting i to j
            // lets the loop's ++i step past EndType, so body lines are never read as statements.
            std::size_t j = i + 1;
            while (j < program.size() && FirstWord(program[j].text) != "EndType")
                body.push_back(program[j++].text);
            if (j >= program.size()) {
                Fail("ERROR:Type without EndType");
                return false;
            }
            DefineType(name, body);
            i = j;
        }
        if (CompileFailed) return false;
    }
    return true;
}

// Compiles every routine; main procedure first, then the others in source order.
void Build::SecondPass(const std::vector<SourceLine>& program) {
    // Main's code and the other routines' code are gathered apart, so main always comes first in
    // ProgramText whatever the order of the modules.
    std::string mainCode;
    std::string otherCode;
    std::size_t i = 0;
    while (i < program.size()) {
        const SourceLine& line = program[i];
        SetLocation(line);
        const std::string word = FirstWord(line.text);
        if (IsRoutineStart(word)) {
            const std::string rest = RestAfterFirstWord(line.text);
            const std::string name = rest.substr(0, NameEnd(rest, 0));
            // NameEnd may leave a trailing colon on the name, so both spellings of MAIN are
            // accepted here.
            const bool isMain = name == "MAIN" || name == "MAIN:";
            std::vector<SourceLine> body;
            std::size_t j = i + 1;
            // A body runs up to the next routine header or the module's END_OF_MODULE. Any line
            // between routines therefore belongs to the routine before it.
            for (; j < program.size(); ++j) {
                const std::string w = FirstWord(program[j].text);
                if (IsRoutineStart(w) || w == "END_OF_MODULE") break;
                body.push_back(program[j]);
            }
            // end is the line that closed the body, passed on so its line mark can be written.
            std::string r =
                CompileRoutine(line, body, j < program.size() ? &program[j] : nullptr, isMain);
            // Main ends by restoring the screen that its entry saved; every other routine ends
            // with rts.
            if (isMain) {
                mainCode += r;
                mainCode += CompileStatement("RestoreScreen");
            } else {
                otherCode += r;
                otherCode += Emitter::Ins("rts", "");
            }
            // i stops on the closing line, so the next iteration handles it, either as the next
            // header or as END_OF_MODULE.
            i = j;
            continue;
        }
        if (word == "END_OF_MODULE") {
            // Compiled only for its effect on the build's state; the code it returns is discarded.
            CompileStatement(line.text);
        } else if (word == "Public") {
            // Only Public lines before a module's first routine reach this branch; their code goes
            // into ProgramText ahead of all routine code.
            ProgramText += CompileStatement(line.text);
            ProgramText += CrLf;
        }
        ++i;
    }
    ProgramText += mainCode;
    ProgramText += otherCode;
}

// Compiles one routine in order: its header, main's screen save, the hoisted declarations and the
// body. Then it writes the closing line's mark and the unwind code. A header mark added by
// LineMark is replaced by a frame mark once the header has been compiled.
std::string Build::CompileRoutineOnce(const SourceLine& header, const std::vector<SourceLine>& body,
                                      const SourceLine* end, bool isMain) {
    SetLocation(header);
    blockDepth_ = 0;
    const std::size_t marksBefore = marks_.size();
    std::string r = LineMark(header);
    // LineMark may add no mark, so the header's mark is replaced only when one was actually
    // appended.
    const bool marked = marks_.size() > marksBefore;
    r += CompileStatement(header.text);
    // The header's code starts at the routine's entry, where the frame holds the arguments and
    // the return address that the header has just entered.
    if (marked) marks_[marksBefore] = FrameMark(false);
    if (isMain) r += CompileStatement("SaveScreen");
    // Hoisted declarations are compiled at the routine's entry, each at its own source location,
    // and their warnings are reported there.
    for (const Hoisted& h : hoisted_) {
        where_ = h.where;
        r += CompileDeclaration(h.declaration);
        if (!h.warning.empty()) Report(h.warning, KindError);
    }
    r += CompileBlock(body);
    if (end != nullptr) {
        SetLocation(*end);
        r += LineMark(*end);
    }
    r += UnwindCode(false);
    return r;
}

// Compiles the routine once and collects its messages. When the body declared no nested Local, the
// messages are passed on and that code is kept. Otherwise every shared value saved below is put
// back and the routine is compiled again with those declarations hoisted. The first compile's
// messages are then dropped, and the second compile reports its own.
std::string Build::CompileRoutine(const SourceLine& header, const std::vector<SourceLine>& body,
                                  const SourceLine* end, bool isMain) {
    // Everything a compile of a routine changes besides its own code, to compile it again.
    const std::string dataText = DataText, mapNames = MapNamesText;
    const auto sprites = SpriteRoutineNeeded;
    const bool failed = CompileFailed, arrayChecks = arrayChecks_;
    const PublicTable publics = Publics;
    const LabelCounters labels = Labels;
    const int errors = errorCount_, position = literalPosition_;

    std::vector<Message> messages;
    capture_ = &messages;
    nested_.clear();
    hoisted_.clear();
    // Stops collecting and hands the collected messages to the output in the order they were
    // raised.
    auto release = [&] {
        capture_ = nullptr;
        for (const Message& m : messages) output_.Ekle(m.text, m.kind, m.where);
    };
    std::string code;
    try {
        code = CompileRoutineOnce(header, body, end, isMain);
    } catch (...) {
        release();  // a full table ends the build: what was said so far is shown
        throw;
    }
    if (nested_.empty()) {
        release();
        return code;
    }
    // From here on messages go straight to the output; the vector from the first compile is never
    // released.
    capture_ = nullptr;
    DataText = dataText;
    MapNamesText = mapNames;
    SpriteRoutineNeeded = sprites;
    CompileFailed = failed;
    arrayChecks_ = arrayChecks;
    Publics = publics;
    Labels = labels;
    errorCount_ = errors;
    literalPosition_ = position;
    // Locals is cleared and the noted declarations become hoisted_, so the second compile makes
    // them at entry and skips them in place.
    Locals.Clear();
    hoisted_ = std::move(nested_);
    nested_.clear();
    code = CompileRoutineOnce(header, body, end, isMain);
    hoisted_.clear();
    return code;
}

// Joins the module, the line number and the statement text, so the same statement at the same
// place gives the same key in both compiles.
std::string Build::NestedKey(const std::string& line) const {
    return where_.module + ":" + NumberText(where_.line) + ":" + line;
}

// A Local statement inside a block: skipped when it was made at the routine's entry, else
// noted for the second compile (and compiled in place meanwhile, so the first compile goes on).
std::string Build::NestedDeclaration(const std::string& line) {
    const std::string key = NestedKey(line);
    // In the second compile a declaration already made at entry produces no code here.
    for (const Hoisted& h : hoisted_)
        if (h.key == key) return "";
    // Only the first bracket pair is checked. Each dimension must be plain digits, because it is
    // evaluated at the routine's entry: "a[3,n]" fails on n.
    const std::size_t open = line.find('[');
    if (open != std::string::npos) {
        const std::size_t close = line.find(']', open);
        const std::string dims = line.substr(
            open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
        for (const std::string& d : SplitTopLevel(dims)) {
            if (!IsDigits(StripBlanks(d))) {
                Fail("ERROR: An array declared inside a block needs constant dimensions: " + line);
                return "";
            }
        }
    }
    // The statement is noted without a warning and also compiled here, so the first compile can
    // carry on over the rest of the body.
    nested_.push_back({line, "", key, where_});
    return CompileDeclaration(line);
}

// Each non-blank line must read "field as Type". A field is recorded before the cycle test, so a
// type that contains itself directly or through other types is caught at once.
void Build::DefineType(std::string_view typeName, const std::vector<std::string>& body) {
    for (const std::string& raw : body) {
        const std::string line = Trim(raw);
        if (line.empty()) continue;
        const std::size_t nameEnd = WordEnd(line, 0);
        const std::string fieldName = line.substr(0, nameEnd);
        const std::size_t asStart = SkipBlanks(line, nameEnd);
        const std::size_t asEnd = WordEnd(line, asStart);
        const std::size_t typeStart = SkipBlanks(line, asEnd);
        // The word "as" is matched case-sensitively, and a type word must follow it.
        if (line.substr(asStart, asEnd - asStart) != "as" || typeStart >= line.size()) {
            Fail("Expected word: \"as\"  " + line);
            return;
        }
        const std::string fieldType = line.substr(typeStart, WordEnd(line, typeStart) - typeStart);
        TypeFields.Add({fieldName, fieldType, std::string(typeName)});
        if (TypeContains(typeName, fieldType)) {
            Fail("ERROR:Circular dependencies between types:" + std::string(typeName) + " & " +
                 fieldType);
            return;
        }
    }
}

std::string Build::CompileDeclaration(std::string_view lineView) {
    const std::string line(lineView);
    const std::string keyword = FirstWord(line);
    const bool isPublic = keyword == "Public";
    // Skips the keyword (Local or Public) and the blanks around it; rest starts at the variable's
    // name.
    const std::size_t start = SkipBlanks(line, WordEnd(line, SkipBlanks(line, 0)));
    const std::string rest = line.substr(start);

    // The name part runs up to the word "as" (a whole word: class or Android stay intact).
    const std::size_t asPos = FindAs(rest);
    // Without "as", the name part is the first word and afterName the rest, so the "as" check
    // below reports the error.
    std::string namePart =
        Trim(rest.substr(0, asPos == std::string::npos ? WordEnd(rest, 0) : asPos));
    const std::string afterName =
        asPos == std::string::npos ? Trim(rest.substr(WordEnd(rest, 0))) : rest.substr(asPos);
    // The variable name is lowercased but the type is not, so type names stay case-sensitive.
    namePart = ToLower(namePart);

    std::string code;
    std::string name = namePart;
    std::vector<std::string> dims;
    const bool isArray = namePart.find('[') != std::string::npos;
    if (isArray) {
        const std::size_t open = namePart.find('[');
        // rfind takes the last ']', so brackets inside a dimension expression stay in the
        // dimension text. Anything after that bracket and before "as" is a syntax error.
        const std::size_t close = namePart.rfind(']');
        if (close == std::string::npos || close < open) {
            Fail("Missing: \"]\"   :" + line);
            return "";
        }
        if (!Trim(namePart.substr(close + 1)).empty()) {
            Fail("Syntax error:" + line);
            return "";
        }
        name = Trim(namePart.substr(0, open));
        dims = SplitTopLevel(namePart.substr(open + 1, close - open - 1));
        // The dimension words are declared before the name is checked, and their code is returned
        // only when the whole declaration succeeds.
        if (!DeclareDimensions(name, dims, isPublic, code)) return "";
    }

    if (project_.IsReservedWord(name)) {
        Fail("Unacceptable variable name: " + name + " (reserved word)");
        return "";
    }
    if (name.empty()) {
        Fail("Missing variable name");
        return "";
    }
    for (const char c : name) {
        if (IsBlank(c)) {  // two words before "as"
            Fail("Expected word : \"as\"");
            return "";
        }
    }
    if (FirstWord(afterName) != "as") {
        Fail("Expected word : \"as\"");
        return "";
    }
    const std::string typeText = RestAfterFirstWord(afterName);
    const std::string type = typeText.substr(0, WordEnd(typeText, 0));
    if (type.empty()) {
        Fail("Error: Type not specified:" + line);
        return "";
    }
    // The four built-in types are matched case-sensitively; any other type must have been defined
    // with Type or as a sprite type.
    const bool builtInType =
        type == "Integer" || type == "Long" || type == "String" || type == "Boolean";
    if (!builtInType && !TypeExists(type)) {
        Fail("Unknown type:" + type);
        return "";
    }
    if (isArray) return code + DeclareArrayStorage(name, dims, type, isPublic);
    if (!builtInType) return DeclareRecord(keyword, name, type, isPublic);
    return DeclareScalar(name, type, isPublic);
}

// Dimension words of an array: data words for a public, stack words for a local.
bool Build::DeclareDimensions(const std::string& name, const std::vector<std::string>& dims,
                              bool isPublic, std::string& code) {
    // Dimensions are declared from the last to the first, then the count word. For a local a[3,4]
    // this pushes a.dim2 = 4, then a.dim1 = 3, then a.dim = 2.
    const int count = static_cast<int>(dims.size());
    for (int k = count; k >= 1; --k) {
        const std::string dim = Trim(dims[static_cast<std::size_t>(k - 1)]);
        const std::string dimName = name + ".dim" + NumberText(k);
        VarEntry e;
        e.name = dimName;
        e.size = 2;
        e.typeName = "Integer";
        // A dimension written as a number: the calculator holds from 1 to MaxArrayBytes elements.
        const std::string written = StripBlanks(dim);
        const bool negative = !written.empty() && written[0] == '-';
        const std::string digits = negative ? written.substr(1) : written;
        const bool number =
            !digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos;
        // A written number must lie from 1 to MaxArrayBytes: "0" and "-2" are refused, and so is
        // "40000". More than 12 digits is treated as too large without calling std::stoll.
        if (number) {
            const long long size =
                digits.size() > 12 ? MaxArrayBytes + 1 : std::stoll(digits) * (negative ? -1 : 1);
            if (size < 1) {
                Fail("ERROR: Array dimension must be at least 1: " + dim);
                return false;
            }
            if (size > MaxArrayBytes) {
                Fail("ERROR: Array too large: " + name + " (at most " + NumberText(MaxArrayBytes) +
                     " bytes)");
                return false;
            }
        }
        if (isPublic) {
            // A public's dimensions must be plain digits, because they are stored as data words at
            // build time.
            if (!IsDigits(written)) {
                Fail("Non constant term in expression: " + dim);
                return false;
            }
            const long long size = std::stoll(written);
            DataText += UserLabel(dimName) + "\tdc.w\t$" + Hex4(size) + std::string(CrLf);
            Publics.Add(std::move(e));
        } else {
            // A local's dimension is evaluated at run time into d1 and pushed as a stack word
            // owned by the routine.
            code += CompileNumber(dim, "Integer", 2);
            e.owned = true;
            code += emitter_.DeclarePushed(std::move(e), "d1");
        }
    }
    VarEntry countEntry;
    countEntry.name = name + ".dim";
    countEntry.size = 2;
    countEntry.typeName = "Integer";
    if (isPublic) {
        DataText += UserLabel(name + ".dim") + "\tdc.w\t$" + Hex4(count) + std::string(CrLf);
        Publics.Add(std::move(countEntry));
    } else {
        countEntry.owned = true;
        code += emitter_.DeclarePushed(std::move(countEntry), "#" + NumberText(count));
    }
    return true;
}

std::string Build::DeclareArrayStorage(const std::string& name,
                                       const std::vector<std::string>& dims,
                                       const std::string& type, bool isPublic) {
    const int elementSize = StorageSize(type);
    // The element offsets are computed with 16-bit multiplications: refuse sizes they cannot
    // reach whenever the dimensions are known at compile time.
    long long product = elementSize;
    bool constant = true;
    for (const auto& d : dims) {
        const std::string t = StripBlanks(d);
        // Any non-constant dimension skips the compile-time size check entirely.
        if (!IsDigits(t)) {
            constant = false;
            break;
        }
        product *= t.size() > 12 ? MaxArrayBytes + 1 : std::stoll(t);
        if (product > MaxArrayBytes) break;
    }
    if (constant && product > MaxArrayBytes) {
        Fail("ERROR: Array too large: " + name + " (at most " + NumberText(MaxArrayBytes) +
             " bytes)");
        return "";
    }
    VarEntry e;
    e.name = name;
    // A local holds a 4-byte pointer to its heap block; a public's entry keeps the element size.
    e.size = isPublic ? elementSize : 4;
    e.typeName = type;
    e.isArray = true;
    e.indirect = true;
    e.dims = static_cast<int>(dims.size());
    if (isPublic) {
        // Public dimensions passed IsDigits in DeclareDimensions, so product here is the whole
        // array's size in bytes.
        DataText += UserLabel(name) + "\tds\t" + NumberText(product) + std::string(CrLf);
        Publics.Add(std::move(e));
        return "";
    }
    std::string sizeExpr;
    // The block size is computed at run time from the dimension words just pushed, for example
    // "b.dim1*b.dim2*4".
    for (std::size_t k = 1; k <= dims.size(); ++k)
        sizeExpr += name + ".dim" + NumberText(static_cast<long long>(k)) + "*";
    sizeExpr += NumberText(elementSize);
    // d1 is cleared first, so its upper word is zero when the 16-bit size is pushed as a long
    // argument.
    std::string code = Emitter::Ins("move.l", "#0,d1");
    code += CompileNumber(sizeExpr, "Integer", 2);
    code += emitter_.PushLong("d1");
    // The allocation's argument is released after the call, and the pointer returned in a0 becomes
    // the array's owned stack entry.
    code += Emitter::RomCall("HeapAllocPtr");
    code += emitter_.Release(4);
    e.owned = true;
    code += emitter_.DeclarePushed(std::move(e), "a0");
    // A refused block ends the program with a message instead of writing through address 0.
    // The map macros' planes ("@" names) are checked by the macros, with the map's message.
    if (name.empty() || name[0] != '@') {
        code += Emitter::Ins("tst.l", "(a7)");
        code += Emitter::Ins("beq", "_sysnoarray");
        // Records that the program branches to _sysnoarray.
        arrayChecks_ = true;
    }
    return code;
}

// Each field is declared as its own variable, name.field, by a recursive CompileDeclaration. A
// field of a record type therefore unfolds further, and the record's name is entered afterwards as
// a marker with no storage.
std::string Build::DeclareRecord(const std::string& keyword, const std::string& name,
                                 const std::string& type, bool isPublic) {
    std::string code;
    std::vector<TypeField> fields;
    // The fields are copied before the recursion, which may change the field table while it runs.
    for (const TypeField* f : TypeFields.Fields(type)) fields.push_back(*f);
    for (const TypeField& f : fields)
        code += CompileDeclaration(keyword + " " + name + "." + f.fieldName + " as " + f.fieldType);
    VarEntry marker;
    marker.name = name;
    marker.typeName = type;
    if (isPublic) {
        Publics.Add(std::move(marker));
    } else {
        marker.owned = true;
        emitter_.Enter(std::move(marker));
    }
    return code;
}

// A public reserves its bytes in the data section and only warns when declared inside a routine. A
// local must be inside a procedure or function and is reserved in the routine's frame.
std::string Build::DeclareScalar(const std::string& name, const std::string& type, bool isPublic) {
    const int size = StorageSize(type);
    VarEntry e;
    e.name = name;
    e.size = size;
    e.typeName = type;
    if (isPublic) {
        DataText += UserLabel(name) + "\tds\t" + NumberText(size) + std::string(CrLf);
        Publics.Add(std::move(e));
        if (InProcedure)
            Report("Warning: Public declaration in a procedure: " + name, KindWarning);
        else if (InFunction)
            Report("Warning: Public declaration in a function: " + name, KindWarning);
        return "";
    }
    if (!InProcedure && !InFunction) {
        Fail("Error: local declaration must be in a procedure or function");
        return "";
    }
    e.owned = true;
    return emitter_.DeclareReserved(std::move(e));
}

}  // namespace qor::compiler
