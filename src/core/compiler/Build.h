// One build of a project: the compiler's tables, counters and texts, and its compile operations.
// Internal to the compiler and its tests; front ends include Compiler.h.
//
// Nothing here is global: every build is one Build object, so a front end can compile off its
// user-interface thread and tests can compile in parallel. The built-in generators of the
// library (core/library/Library.h) reach the build only through LibraryHost. Errors are reported
// with Report/Fail, which carry the current module and line. Lines that move a7 are written by
// the emitter, which keeps Locals in step. Register a5 holds the 49-character limit of the
// string being built (Strings.cpp): code that runs inside a string expression (String
// functions, built-in or not) keeps a5 unchanged.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/compiler/Compiler.h"
#include "core/compiler/Emitter.h"
#include "core/compiler/LibraryHost.h"
#include "core/project/Project.h"
#include "core/project/UserInterface.h"

namespace qor::compiler {

// Capacities of the compiler's tables; reaching one is a compile error naming the limit.
constexpr int MaxPublics = 3000;
constexpr int MaxTypeFields = 1500;
constexpr int MaxParameters = 50;
constexpr int MaxRoutines = 3000;  // per table: built-ins plus the user's routines
// Nested parentheses, calls, indices, conditions and blocks the compiler follows; deeper text is
// a compile error, well before the host's stack (also under the sanitizers) runs out.
constexpr int MaxNesting = 100;
// If, Do and For blocks inside one another; deeper text is refused before it is compiled.
constexpr int MaxBlockDepth = 100;

// Public variables and array dimension words. Lookups are hashed; the first entry of a name wins.
class PublicTable {
public:
    int Top() const { return static_cast<int>(entries_.size()) + 1; }
    const VarEntry& operator[](int i) const { return entries_[static_cast<std::size_t>(i - 1)]; }
    void Add(VarEntry entry);  // throws TableFull past MaxPublics
    // First entry whose name equals name ignoring case; Top() when none.
    int Find(std::string_view name) const;
    void Clear();

private:
    std::vector<VarEntry> entries_;
    std::unordered_map<std::string, int> index_;  // lower-case name -> first entry
};

// A procedure or function. params[0] is the last parameter written (params 1).
struct RoutineEntry {
    std::string name;  // with its ":"; the main procedure is "_main:"
    std::vector<VarEntry> params;
    VarEntry result;
    bool builtIn = false;
    int stringParamCount = 0;
    int ParamCount() const { return static_cast<int>(params.size()); }
};

class RoutineTable {
public:
    int Count() const { return static_cast<int>(entries_.size()); }
    RoutineEntry& operator[](int i) { return entries_[static_cast<std::size_t>(i - 1)]; }
    const RoutineEntry& operator[](int i) const {
        return entries_[static_cast<std::size_t>(i - 1)];
    }
    // Adds an entry and returns its number (throws TableFull past MaxRoutines).
    int Add(RoutineEntry entry);
    // First entry whose name equals name + ":" ignoring case (name given without its ":"),
    // or 0 when none.
    int Find(std::string_view name) const;
    void Clear();

private:
    std::vector<RoutineEntry> entries_;
    std::unordered_map<std::string, int> index_;  // lower-case name with ":" -> first entry
};

struct TypeField {
    std::string fieldName;
    std::string fieldType;
    std::string ownerType;
};

// Fields of user types; the fields of one type are contiguous, in declaration order.
class TypeFieldTable {
public:
    int Count() const { return static_cast<int>(entries_.size()); }
    const TypeField& operator[](int i) const { return entries_[static_cast<std::size_t>(i - 1)]; }
    void Add(TypeField field);  // throws TableFull past MaxTypeFields
    // First entry whose ownerType equals type ignoring case; Count() + 1 when none.
    int FindTypeStart(std::string_view type) const;
    // The entries of type, in order (empty when the type does not exist).
    std::vector<const TypeField*> Fields(std::string_view type) const;
    void Clear();

private:
    std::vector<TypeField> entries_;
    std::unordered_map<std::string, int> start_;  // lower-case owner -> first entry
};

// Label counters: a label is its family prefix followed by NumberText of the counter after it
// was increased.
struct LabelCounters {
    int then = 0, else_ = 0, elseIf = 0, endIf = 0;
    int do_ = 0, loop = 0, etq = 0, builtIn = 0;
    int for_ = 0, next = 0, copy = 0;
};

// One source line of a routine body with where it comes from.
struct SourceLine {
    std::string text;  // the statement: leading blanks and the comment removed
    int module = 0;    // index into the build's module names; -1 for generated lines
    int line = 0;      // 1-based
};

class Build : public LibraryHost {
public:
    Build(const qor::Project& project, BuildOutput& output, CompileOptions options = {});

    // The whole driver: frame, modules, drawing routines, data section, messages.
    CompileResult Run();

    const qor::Project& TheProject() const override { return project_; }
    Emitter& Emit() override { return emitter_; }
    BuildOutput& Output() { return output_; }

    // ---- Texts and flags of the build ----
    std::string ProgramText;
    std::string DataText;
    std::string MapNamesText;
    std::array<bool, 7> SpriteRoutineNeeded{};  // 1..6 used
    bool CompileFailed = false;

    // ---- Tables and counters ----
    LocalStack Locals;
    PublicTable Publics;
    RoutineTable ProcedureTable;
    RoutineTable FunctionTable;
    TypeFieldTable TypeFields;
    LabelCounters Labels;

    bool InProcedure = false;
    bool InFunction = false;
    bool InMain = false;
    int CurrentFunction = 0;

    // ---- Messages ----
    // Lists text with kind at the current source line; no failure.
    void Report(std::string_view text, int kind);
    // Lists text with kind and sets CompileFailed.
    void Fail(std::string_view text, int kind = KindError) override;
    // Where messages are reported from now on (the line being compiled).
    void SetLocation(const SourceLine& line);
    // With TrackLines, an invisible mark to put before the code of line (removed by Run, which
    // turns the marks into CompileResult::Lines); "" otherwise and for generated lines.
    std::string LineMark(const SourceLine& line);
    // With TrackLines, a mark after the call of a user routine (see TextLine); "" otherwise.
    std::string CallMark();

    // A label the program names (a routine, a public, a field of a public record), marked so
    // that the end of the build renames it where it equals an internal label (Labels.h).
    std::string UserLabel(std::string_view name) const;

    // ---- Size rules ----
    int StorageSize(std::string_view type) const;
    int SlotSize(std::string_view type) const;
    int LeafCount(std::string_view type) const;
    bool TypeExists(std::string_view type) const;
    bool TypeContains(std::string_view owner, std::string_view fieldType) const;

    // ---- Variables ----
    // FindLocal: Locals.Top() when none; FindPublic: Publics.Top() when none.
    int FindLocal(std::string_view name) const { return Locals.Find(name); }
    int FindPublic(std::string_view name) const { return Publics.Find(name); }
    // Enters a parameter (a record: its fields, then its marker) whose slots the caller pushed.
    void DeclareLocal(std::string_view name, std::string_view type, int size, bool indirect);
    // Exit code of the current routine; with keepTable false the local table is emptied.
    // keepResult: d0 holds a function's result and survives the release of array blocks.
    std::string UnwindCode(bool keepTable, bool keepResult = false);

    // ---- Modules and declarations ----
    void PrepareAndCompileModules();
    void DefineType(std::string_view typeName, const std::vector<std::string>& body);
    std::string CompileDeclaration(std::string_view line);

    // ---- Expressions ----
    std::string CompileNumber(std::string_view expr, std::string_view typeName, int size) override;
    // "trm:" + operand, or code leaving the value in d0; "" after an error.
    std::string CompileFactor(std::string_view text, std::string_view typeName, int size);
    std::string ExpressionType(std::string_view expr);
    // The element offset expression of an array reference (row-major, in bytes).
    std::string ArrayOffsetExpression(std::string_view arrayName,
                                      const std::vector<std::string>& indices, int elementSize);
    std::string CompileString(std::string_view expr, bool terminate);

    // ---- Blocks, conditions, statements ----
    std::string CompileBlock(const std::vector<SourceLine>& lines);
    // Cuts text into statements with the line scanner (at the current location) and compiles them.
    std::string CompileBlock(std::string_view text);
    std::string CompileCondition(std::string_view cond, std::string trueLabel,
                                 std::string falseLabel, int mode, bool negate);
    std::string CompileStatement(std::string_view line) override;

    // ---- The rest of what the library asks (LibraryHost) ----
    int NewLabels(LabelFamily family, int count = 1) override;
    void DeclareSystemLong(const std::string& name) override;
    void AddMapNames(std::string_view lines) override { MapNamesText += lines; }
    void NeedSpriteRoutine(int k) override;
    // SaveScreen keeps main's stack pointer, from which the program can end at any depth (the
    // program declares local arrays, whose blocks may be refused).
    bool KeepsMainStack() const override { return keepsMainStack_; }
    void DeclareBuiltIn(std::string_view header, bool isFunction) override;

    // ---- Routines ----
    void DeclareProcedure(std::string_view rest);
    void DeclareFunction(std::string_view rest);
    std::string CompileRoutineHeader(std::string_view line);
    std::string CompileReturn(std::string_view line);
    std::string CompileProcedureCall(int procedure, std::string_view argumentText);
    std::string CompileFunctionCall(std::string_view text, std::string_view type, int size);
    std::string CompileStringFunctionCall(int function, std::string_view text);
    std::string PushArgument(std::string_view arg, std::string_view type);

    // Key tests of conditions (KeyTests.cpp).
    std::string KeyTestText(std::string_view name);

private:
    CompileResult InternalError();
    void AppendGraphicsData();
    void CheckGraphicsNames();
    bool FirstPass(const std::vector<SourceLine>& program);
    void SecondPass(const std::vector<SourceLine>& program);
    bool DeclareDimensions(const std::string& name, const std::vector<std::string>& dims,
                           bool isPublic, std::string& code);
    std::string DeclareArrayStorage(const std::string& name, const std::vector<std::string>& dims,
                                    const std::string& type, bool isPublic);
    std::string DeclareRecord(const std::string& keyword, const std::string& name,
                              const std::string& type, bool isPublic);
    std::string DeclareScalar(const std::string& name, const std::string& type, bool isPublic);
    std::string CompileArithmetic(const std::string& expr, int size);
    std::string CompileArrayElement(std::string_view text, std::string_view type, int size);
    std::string IntegerDivide(const std::string& operand, const std::string& r);
    std::string LongMultiply(const std::string& operand, const std::string& r);
    std::string LongDivide(const std::string& operand, const std::string& r);
    std::string FactorType(std::string_view factor, const std::string& previous);
    // ExpressionType of a text without blanks.
    std::string StrippedExpressionType(std::string_view expr);

    std::size_t ParseParameters(const std::string& text, std::size_t open, RoutineEntry& entry);
    std::string ResultAddressToA6();
    std::string ReserveStringBuffers(int count);
    std::string ReleaseStringBuffers(int count);
    bool PushArguments(const RoutineEntry& routine, const std::vector<std::string>& args,
                       bool checkRecordTypes, std::string& code, int& bytes);
    std::string CallCode(const RoutineEntry& routine);
    std::string CopyBytes(int size);
    bool HoldsSlots(int entry) const;
    bool IsIntegerVariable(const std::string& text) const;
    void CollectLeaves(const std::string& name, const std::string& type,
                       std::vector<std::pair<std::string, int>>& leaves);

    // Statements (Statements.cpp)
    std::string CompileAssignment(const std::string& line, const std::string& original,
                                  const std::string& word, const std::string& name, bool indexed);
    std::string AssignLocal(int entry, const std::string& line, const std::string& word,
                            bool indexed, const std::string& rhs);
    std::string AssignPublic(int entry, const std::string& line, const std::string& word,
                             bool indexed, const std::string& rhs);
    std::string AssignFields(const std::string& name, const std::string& type,
                             const std::string& rhs);
    std::string ImplicitDeclaration(const std::string& line, const std::string& word,
                                    const std::string& rhs);
    std::string CompileGraphics(const std::string& word, const std::string& rest);
    std::string ModuleEnd();

    // Strings (Strings.cpp)
    std::string StringPiece(const std::string& piece);
    std::string LiteralPiece(const std::string& piece);
    std::string StringVariablePiece(const VarEntry& entry, int local, const std::string& name,
                                    const std::string* indexText);
    bool ElementOffsetIntoD1(const VarEntry& array, const std::string& name,
                             const std::string& indexText, std::string& code);
    std::string NumericPiece(const std::string& piece);
    std::string LimitedCopy();
    std::string NumberToText(const std::string& piece, bool isLong);
    // Appends the word compiler's code for an element offset (into d1); false when the number
    // of indices differs from the array's dimensions.
    bool ElementOffsetCode(const VarEntry& array, const std::string& indexText, std::string& code);
    bool MayAlias(const VarEntry& target, const std::string& rhs) const;
    std::string StoreString(const std::function<bool(std::string&)>& address,
                            const std::string& rhs, bool readsTarget);
    std::string StoreElement(const std::string& elementType, const std::string& after,
                             const std::string& rhs);
    int literalPosition_ = 0;  // characters written so far when known at compile time, else -1

    // Conditions and blocks (Conditions.cpp)
    // The lines of a routine body with, for each If, Do and For, the line that closes it (npos
    // when none): blocks are compiled as spans of these lines, each line looked at a bounded
    // number of times, whatever the nesting.
    struct BlockLines {
        const std::vector<SourceLine>& lines;
        std::vector<std::size_t> close;
    };
    // false (after the error) when blocks are nested deeper than MaxBlockDepth.
    bool MatchBlocks(BlockLines& b);
    // Appends the code of lines [begin, end) to out; false after an error in a block's structure
    // (out keeps what it had before then).
    bool CompileSpan(const BlockLines& b, std::size_t begin, std::size_t end, std::string& out);
    // The block opened at line i of a span ending at end: a closing line outside the span
    // does not close it. i moves to the closing line.
    bool CompileIf(const BlockLines& b, std::size_t& i, std::size_t end, std::string& out);
    bool CompileDo(const BlockLines& b, std::size_t& i, std::size_t end, std::string& out);
    bool CompileFor(const BlockLines& b, std::size_t& i, std::size_t end, std::string& out);
    // Where a part of a condition goes when it holds and when it fails ("" = falls through).
    struct PartTargets {
        std::string hold;
        std::string fail;
        std::string Branch(const std::string& cc) const;
    };
    // Where a part stands in its condition: last of its And-term, in the last Or-term; the
    // condition's mode and labels, and the label of the next Or-term.
    struct PartPlace {
        bool lastPart = false;
        bool lastTerm = false;
        int mode = 0;
        std::string t, f, next;
        PartTargets Targets() const;
    };
    std::string CompilePart(const std::string& part, const PartPlace& at, bool& stop);
    std::string NestedCondition(const std::string& inner, bool negated, const PartPlace& at);
    bool IsKeyPart(const std::string& left, bool noOperator) const;
    std::string ComparisonType(const std::string& left, const std::string& right);
    std::string CompareNumbers(const std::string& left, const std::string& right, bool isLong);
    std::string CompareStrings(const std::string& left, const std::string& right,
                               bool holdsWhenEqual, const PartTargets& to);
    std::string RecordComparison(const std::string& left, const std::string& right,
                                 const std::string& type, bool equal) const;

    bool arrayChecks_ = false;  // an allocation jumps to the out-of-memory end

    // Counts the nesting of the recursive compile operations; false past MaxNesting (reported
    // once per line).
    class Nesting {
    public:
        explicit Nesting(Build& b);
        ~Nesting() { --b_.nesting_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;
        bool Ok() const { return ok_; }

    private:
        Build& b_;
        bool ok_;
    };
    int nesting_ = 0;
    bool nestingReported_ = false;

    // Routines (Modules.cpp). A declaration inside a block (If, Do, For) is one variable for the
    // whole routine: the routine is compiled once to find such declarations, then again with
    // them made at its entry, so that the stack holds every slot once on every path.
    struct Hoisted {
        std::string declaration;  // "Local name as Type"
        std::string warning;      // the implicit-declaration warning, or ""
        std::string key;          // where the nested line is, to skip it the second time
        SourceRef where;
    };
    struct Message {
        std::string text;
        int kind = 0;
        SourceRef where;
    };
    std::string CompileRoutine(const SourceLine& header, const std::vector<SourceLine>& body,
                               const SourceLine* end, bool isMain);
    std::string CompileRoutineOnce(const SourceLine& header, const std::vector<SourceLine>& body,
                                   const SourceLine* end, bool isMain);
    std::string NestedDeclaration(const std::string& line);
    std::string NestedKey(const std::string& line) const;
    int blockDepth_ = 0;                       // If/Do/For bodies around the line being compiled
    std::vector<Hoisted> nested_;              // found by the current compile of a routine
    std::vector<Hoisted> hoisted_;             // made at the entry of the routine being compiled
    std::vector<Message>* capture_ = nullptr;  // messages held back while a routine may be redone
    int errorCount_ = 0;  // errors reported so far; tells a caller whether its callee failed
    std::vector<TextLine> marks_;  // LineMark n refers to marks_[n] (offsets not yet known)
    std::vector<std::vector<FrameVariable>> scopes_;
    // The frame of the stack model as it stands, for a mark at where_.
    TextLine FrameMark(bool call);
    bool tracking_ = false;
    // Set by Run, unless the project's own text holds a mark byte; single statements compiled
    // outside Run (the compiler's unit tests) keep plain labels.
    bool markLabels_ = false;

    bool keepsMainStack_ = false;
    Emitter emitter_{Locals};
    const qor::Project& project_;
    BuildOutput& output_;
    CompileOptions options_;
    std::vector<std::string> moduleNames_;
    SourceRef where_;

    friend struct BuildAccess;  // private helpers in the compiler's .cpp files
};

}  // namespace qor::compiler
