// The random program generator. Programs are built top-down: two record types, publics, a set of
// routines in which routine k calls only routines below k (and itself through a depth parameter
// that counts down), then MAIN, which calls them, shows values with Locate and finally shows
// every public and every variable of its own.
#include "tools/difftest/Generator.h"

#include <cctype>

#include <functional>
#include <vector>

#include "core/interp/Interpreter.h"

namespace qor::difftest {

// Every construct but one: comparison characters inside a String literal in a condition
// (If "a>b" = s) are still taken for operators by the compiler.
Features CurrentFeatures() {
    // Starts from a default-built Features, whose other flags keep the values the header's
    // initialisers give them, and clears only stringSymbols. Text then never mixes the symbol
    // characters into String literals.
    Features f;
    f.stringSymbols = false;
    return f;
}

namespace {

// SetFeature and FeatureNames both walk this table, and only through it. A Features flag without a
// row here cannot be set by name. FeatureNames lists the flags in row order.
const struct {
    const char* name;
    bool Features::*member;
} kFeatureNames[] = {
    {"declarations-in-blocks", &Features::declarationsInBlocks},
    {"strings-reading-their-target", &Features::stringsReadingTheirTarget},
    {"calls-in-indices", &Features::callsInIndices},
    {"local-arrays-in-functions", &Features::localArraysInFunctions},
    {"concatenated-string-arguments", &Features::concatenatedStringArguments},
    {"integer-division-by-zero", &Features::integerDivisionByZero},
    {"long-edges", &Features::longEdges},
    {"record-parameters-passed-on", &Features::recordParametersPassedOn},
    {"record-results-into-parameters", &Features::recordResultsIntoParameters},
    {"aliased-string-targets", &Features::aliasedStringTargets},
    {"label-names", &Features::labelNames},
    {"signs-after-operators", &Features::signsAfterOperators},
    {"string-symbols", &Features::stringSymbols},
    {"for-bounds-and-steps", &Features::forBoundsAndSteps},
};

// Names that the generated code, its library routines or the registers also use: publics (their
// labels are written in lower case) and routines (as written).
const char* const kLabelLikePublics[] = {"sys_strcpy1", "sys_strend1", "etq1",  "nomem1",
                                         "_sysloop1",   "_syscopy1",   "d1",    "a0",
                                         "sp",          "_comment",    "then1", "_sysdummy"};
// The pool names are the routine names as written. LabelLike folds each one to lower case in
// takenNames_, which the public pool shares. So "nomem1", which sits in both pools, can be handed
// out only once in a program.
const char* const kLabelLikeRoutines[] = {"Then1",       "EndIf1",   "Else1",   "ElseIf1",
                                          "sys_strcpy2", "_sysFor1", "_sysdo1", "nomem1",
                                          "_sysNext1",   "etq2",     "rand",    "_sysloop2"};

}  // namespace

// Makes a linear, case-sensitive search of kFeatureNames. An unknown name returns false and leaves
// the features unchanged.
bool SetFeature(Features& features, const std::string& name, bool on) {
    for (const auto& f : kFeatureNames) {
        if (name == f.name) {
            // Writes through the pointer-to-member, so the bool of the matching flag in this
            // particular Features object is set.
            features.*f.member = on;
            return true;
        }
    }
    return false;
}

std::vector<std::string> FeatureNames() {
    std::vector<std::string> names;
    for (const auto& f : kFeatureNames) names.push_back(f.name);
    return names;
}

// Collects the interpreter note names tied to the two features that are switched off. The set is
// empty when both integerDivisionByZero and longEdges are on. RunSettings takes its default
// avoidedNotes from this applied to CurrentFeatures().
std::set<std::string> AvoidedNotes(const Features& features) {
    std::set<std::string> avoided;
    if (!features.integerDivisionByZero) avoided.insert(interp::notes::IntegerDivisionByZero);
    if (!features.longEdges) {
        avoided.insert(interp::notes::LongSmallest);
        avoided.insert(interp::notes::LongProductLoop);
        avoided.insert(interp::notes::LongQuotientLoop);
        avoided.insert(interp::notes::LongLargeDivision);
    }
    return avoided;
}

namespace {

// splitmix64: the same numbers on every platform and standard library.
class Rng {
public:
    // The seed is the whole state, so one seed always yields the same sequence of numbers and
    // hence the same program.
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        // Each call first advances the state by a fixed increment, then mixes a copy of it. The
        // state itself only ever grows by that increment.
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Returns a value from 0 to n - 1. For n of 0 or 1 it returns 0 without drawing a number, so
    // such calls shift no later draws. Example: Below(6) is Next() % 6.
    int Below(int n) { return n <= 1 ? 0 : static_cast<int>(Next() % static_cast<uint64_t>(n)); }
    // True on 'percent' of the 100 outcomes: Chance(35) holds when Below(100) gives 0 to 34.
    bool Chance(int percent) { return Below(100) < percent; }

private:
    uint64_t state_;
};

// Value kinds: Integer, Long, String and the two record types Pt (x Integer, y Long) and Tag
// (n Integer, s String, p Pt).
enum class K { Int, Long, Str, Pt, Tag };

// The default branch covers Tag, the only kind not named in a case.
const char* TypeWord(K k) {
    switch (k) {
        case K::Int:
            return "Integer";
        case K::Long:
            return "Long";
        case K::Str:
            return "String";
        case K::Pt:
            return "Pt";
        default:
            return "Tag";
    }
}

// A name the generated code can use: a public, a parameter, a local, a loop variable or a
// function's result record.
struct Var {
    std::string name;
    K kind = K::Int;
    // Example: "Public g2[3, 4] as Integer" gives rows 3 and size 4. A variable has rows only when
    // it also has a size.
    int size = 0;  // elements of a one-dimensional array, 0 for a scalar
    int rows = 0;  // a second dimension (size columns per row), 0 when one-dimensional
    // Is false for loop variables, for the depth parameter of a recursive function and for the
    // record parameters of a pure routine. Assignment never picks such a variable as a target.
    bool assignable = true;
    bool isPublic = false;
    bool recordParam = false;
    // The default 0..-1 is an empty range, so Index never offers a variable that is not a loop
    // variable as an array index.
    int lo = 0, hi = -1;  // value range of a loop variable while its loop runs
};

// The signature of one routine. All signatures are made before any body, so a body can call any
// routine below its own index.
struct Sig {
    std::string name;
    bool function = false;
    K result = K::Int;
    std::vector<Var> params;
    // MakeSignatures sets this only for functions.
    bool recursive = false;  // the first parameter is a depth that counts down
    bool pure = false;       // writes no public, shows nothing, calls only pure routines
};

// The state of the routine being written. Block restores vars to its size on entry, and For and Do
// push and pop their counters.
struct Ctx {
    const Sig* routine = nullptr;
    // MAIN gets sigs_.size(), so it may call every routine.
    int index = 0;  // may call routines below this index
    std::vector<Var> vars;
    bool pure = false;
    bool selfCallAllowed = false;
    bool inFunction = false;
    // The index in loopVars_ of the next free loop variable for this routine.
    int loops = 0;
};

class Generator {
public:
    // One program in six nests deeper with fewer statements a block, one in six has many locals.
    Generator(uint64_t seed, const GeneratorOptions& options)
        : rng_(seed), o_(options), f_(options.features) {
        // This is the first number drawn from the seed, so every later draw, and thus the whole
        // program, depends on it.
        const int shape = rng_.Below(6);
        if (shape == 0) {
            o_.blockDepth += 2;
            o_.expressionDepth += 2;
            // Example: with statements 5 the deep shape allows 3 statements per block. It never
            // allows fewer than 2.
            o_.statements = std::max(2, o_.statements - 2);
        } else if (shape == 1) {
            manyLocals_ = true;
        }
    }

    // The order matters. Types come first, then publics, then every signature before any body, so
    // that calls and record types refer to names already decided.
    std::string Program() {
        Emit("Type Pt"), Emit("x as Integer"), Emit("y as Long"), Emit("EndType");
        Emit("Type Tag"), Emit("n as Integer"), Emit("s as String"), Emit("p as Pt"),
            Emit("EndType");
        MakePublics();
        MakeSignatures();
        for (std::size_t k = 0; k < sigs_.size(); ++k) Routine(static_cast<int>(k));
        Main();
        std::string text;
        // Every line, the last one included, ends with CR LF.
        for (const std::string& l : lines_) text += l + "\r\n";
        return text;
    }

private:
    // Indents each line by two spaces per level of indent_.
    void Emit(const std::string& line) {
        lines_.push_back(std::string(static_cast<std::size_t>(indent_ * 2), ' ') + line);
    }
    // A single counter serves every prefix and is incremented before use. Names therefore run g1,
    // F2, v3 and so on, and none repeats within a program.
    std::string Fresh(const char* prefix) { return prefix + std::to_string(++names_); }
    // A fresh name, or now and then one from the pool that is not taken yet.
    template <std::size_t N>
    std::string LabelLike(const char* prefix, const char* const (&pool)[N]) {
        // A pool name is tried only with labelNames on, and then only for 15 of 100 draws.
        if (f_.labelNames && rng_.Chance(15)) {
            const std::string name = pool[rng_.Below(static_cast<int>(N))];
            std::string key = name;  // names are one whatever their case
            for (char& ch : key)
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            // The insert fails for a name already taken in any letter case, and the code then
            // falls back to a fresh name. No pool name is handed out twice.
            if (takenNames_.insert(key).second) return name;
        }
        return Fresh(prefix);
    }
    template <typename T>
    const T& Pick(const std::vector<T>& v) {
        // The vector must not be empty: Below gives 0 for size 0, and v[0] would then be out of
        // range.
        return v[static_cast<std::size_t>(rng_.Below(static_cast<int>(v.size())))];
    }
    // Relies on Int, Long and Str being the first three enumerators, 0 to 2.
    K AnyScalarKind() { return static_cast<K>(rng_.Below(3)); }

    void MakePublics() {
        // Makes three to six publics.
        const int count = 3 + rng_.Below(4);
        for (int i = 0; i < count; ++i) {
            Var v;
            v.name = LabelLike("g", kLabelLikePublics);
            v.isPublic = true;
            const int shape = rng_.Below(10);
            // Draws 0 to 6 give a scalar kind, 7 and 8 a Pt, and 9 a Tag.
            v.kind = shape < 7 ? AnyScalarKind() : shape < 9 ? K::Pt : K::Tag;
            // A Tag public is never an array. A String array never gets a second dimension.
            if (v.kind != K::Tag && rng_.Chance(35)) {
                v.size = 2 + rng_.Below(4);
                if (v.kind != K::Str && rng_.Chance(30)) v.rows = 2 + rng_.Below(2);
            }
            // Example: rows 3 and size 4 give "[3, 4]". Size 5 with no rows gives "[5]". A scalar
            // gets no brackets.
            std::string dims = v.size == 0 ? ""
                                           : "[" + (v.rows ? std::to_string(v.rows) + ", " : "") +
                                                 std::to_string(v.size) + "]";
            Emit("Public " + v.name + dims + " as " + TypeWord(v.kind));
            publics_.push_back(v);
        }
    }

    void MakeSignatures() {
        for (int k = 0; k < o_.routines; ++k) {
            Sig s;
            // About 65 of 100 routines are functions.
            s.function = rng_.Chance(65);
            s.name = LabelLike(s.function ? "F" : "P", kLabelLikeRoutines);
            // In 8 of 10 cases the result is a scalar kind (K 0 to 2). Otherwise it is Pt or Tag
            // (K 3 or 4). A procedure's result stays Int and is never read.
            s.result = s.function
                           ? static_cast<K>(rng_.Below(10) < 8 ? rng_.Below(3) : 3 + rng_.Below(2))
                           : K::Int;
            s.pure = rng_.Chance(40);
            s.recursive = s.function && rng_.Chance(30);
            // The depth parameter is always the first one and is an Integer named after the
            // routine's index.
            if (s.recursive) s.params.push_back({"d" + std::to_string(k), K::Int});
            // Adds zero to three ordinary parameters after the depth one. About 80 of 100 are
            // scalars; the rest are records and marked recordParam.
            const int params = rng_.Below(4);
            for (int p = 0; p < params; ++p) {
                Var v;
                v.name = Fresh("p");
                v.kind = rng_.Chance(80) ? AnyScalarKind() : static_cast<K>(3 + rng_.Below(2));
                v.recordParam = v.kind == K::Pt || v.kind == K::Tag;
                s.params.push_back(v);
            }
            sigs_.push_back(s);
        }
    }

    // --- routines ---

    void Routine(int k) {
        const Sig& s = sigs_[static_cast<std::size_t>(k)];
        std::string header = (s.function ? "Function " : "Procedure ") + s.name;
        std::string list;
        for (const Var& p : s.params)
            list += (list.empty() ? "" : ", ") + p.name + " as " + TypeWord(p.kind);
        // A procedure without parameters gets no parentheses, while a function always has them,
        // even empty: "Function F2() as Long".
        if (s.function || !list.empty()) header += "(" + list + ")";
        if (s.function) header += std::string(" as ") + TypeWord(s.result);
        Emit(header);
        Ctx c;
        c.routine = &s;
        c.index = k;
        c.pure = s.pure;
        c.inFunction = s.function;
        // Every routine sees all publics, ahead of its own parameters.
        for (const Var& v : publics_) c.vars.push_back(v);
        for (const Var& p : s.params) {
            Var v = p;
            // A pure routine keeps its record parameters as they are: their String fields are the
            // caller's.
            v.assignable = !(s.pure && v.recordParam) && !(s.recursive && &p == &s.params[0]);
            c.vars.push_back(v);
        }
        ++indent_;
        // A function gets local arrays only with localArraysInFunctions on. A procedure always
        // may.
        Locals(c, !s.function || f_.localArraysInFunctions);
        std::string resultVar;
        // A function that returns a record gets its own initialised record local. ReturnValue and
        // the final Return can then always name a record.
        if (s.function && (s.result == K::Pt || s.result == K::Tag)) {
            Var r;
            r.name = Fresh("r");
            r.kind = s.result;
            Emit("Local " + r.name + " as " + TypeWord(r.kind));
            Initialise(c, r);
            c.vars.push_back(r);
            resultVar = r.name;
        }
        // Self calls are allowed only inside this "If d > 0" block. Arguments passes d - 1 there,
        // so the recursion ends once d reaches 0.
        if (s.recursive) {
            Emit("If " + s.params[0].name + " > 0 Then");
            ++indent_;
            c.selfCallAllowed = true;
            Block(c, 1);
            c.selfCallAllowed = false;
            --indent_;
            Emit("EndIf");
        }
        Block(c, 0);
        // A record result returns the result local. Otherwise it returns a fresh value of the
        // result type, built at depth 0 and thus a leaf.
        if (s.function) Emit("Return " + (resultVar.empty() ? ValueOf(c, s.result, 0) : resultVar));
        --indent_;
    }

    void Main() {
        Emit("Procedure MAIN");
        Ctx c;
        // c.routine stays null, so Statement never emits a bare Return in MAIN. c.pure stays
        // false, so MAIN may show values and call every routine.
        c.index = static_cast<int>(sigs_.size());
        c.vars = publics_;
        ++indent_;
        Locals(c, true);
        for (int round = 0; round < 2; ++round) Block(c, 0);
        // c.vars now holds the publics and the locals from Locals only. Block has dropped the
        // names declared inside it, and loop variables were never listed, so those are not shown.
        for (const Var& v : c.vars) ShowAll(c, v);
        --indent_;
    }

    // Declares a few locals (and the loop variables this routine will need) and gives each a value.
    void Locals(Ctx& c, bool arrays) {
        // Declares 10 to 17 locals when the constructor chose many locals, otherwise 2 to 6.
        const int count = manyLocals_ ? 10 + rng_.Below(8) : 2 + rng_.Below(5);
        std::vector<Var> made;
        for (int i = 0; i < count; ++i) {
            Var v;
            v.name = Fresh("v");
            const int shape = rng_.Below(10);
            v.kind = shape < 7 ? AnyScalarKind() : shape < 9 ? K::Pt : K::Tag;
            // A local array is always one-dimensional and never of Tag kind.
            if (arrays && v.kind != K::Tag && rng_.Chance(30)) v.size = 2 + rng_.Below(4);
            Emit("Local " + v.name + (v.size ? "[" + std::to_string(v.size) + "]" : "") + " as " +
                 TypeWord(v.kind));
            made.push_back(v);
        }
        // Each routine declares four loop variables of its own, appended to the shared loopVars_.
        // For and Do can therefore nest at most four deep in one routine.
        for (int i = 0; i < 4; ++i) {
            loopVars_.push_back(Fresh("i"));
            Emit("Local " + loopVars_.back() + " as Integer");
        }
        // Points at this routine's first loop variable. Example: in the second routine generated,
        // loopVars_ holds 8 names and c.loops starts at 4.
        c.loops = static_cast<int>(loopVars_.size()) - 4;
        // Each local is initialised before it joins c.vars, so its first value can read earlier
        // locals but never itself.
        for (const Var& v : made) {
            Initialise(c, v);
            c.vars.push_back(v);
        }
    }

    void Initialise(Ctx& c, const Var& v) {
        if (v.size == 0) return AssignWhole(c, v, v.name);
        // The array is filled by a For over the next free loop variable. That variable is not in
        // c.vars, so the element's value cannot read it.
        const std::string& i = loopVars_[static_cast<std::size_t>(c.loops)];
        Emit("For " + i + " = 0 To " + std::to_string(v.size - 1));
        ++indent_;
        AssignWhole(c, v, v.name + "[" + i + "]");
        --indent_;
        Emit("Next");
    }

    // Gives every leaf of the place a value.
    void AssignWhole(Ctx& c, const Var& v, const std::string& place) {
        // Writes every leaf of the place: two fields for a Pt, four for a Tag, with expressions of
        // depth 1.
        switch (v.kind) {
            case K::Pt:
                Emit(place + ".x = " + IntExpr(c, 1));
                Emit(place + ".y = " + LongExpr(c, 1));
                break;
            case K::Tag:
                Emit(place + ".n = " + IntExpr(c, 1));
                Emit(place + ".s = " + StrExpr(c, 1, false));
                Emit(place + ".p.x = " + IntExpr(c, 1));
                Emit(place + ".p.y = " + LongExpr(c, 1));
                break;
            default:
                Emit(place + " = " + ValueOf(c, v.kind, 1));
        }
    }

    void ShowAll(Ctx& c, const Var& v) {
        std::vector<std::string> places;
        if (v.size == 0) places.push_back(v.name);
        // For an array this lists every element, row by row. Example: rows 2 and size 3 give [0,
        // 0], [0, 1], … [1, 2], which is six places. The size test keeps scalars out of the loop.
        for (int r = 0; r < std::max(1, v.rows) && v.size > 0; ++r)
            for (int i = 0; i < v.size; ++i)
                places.push_back(v.name + "[" + (v.rows ? std::to_string(r) + ", " : "") +
                                 std::to_string(i) + "]");
        for (const std::string& p : places) {
            // A record shows its fields joined by commas. A scalar shows as "name=" followed by
            // its value.
            if (v.kind == K::Pt)
                Emit(Show(p + ".x & \",\" & " + p + ".y"));
            else if (v.kind == K::Tag)
                Emit(Show(p + ".n & \",\" & " + p + ".s & \",\" & " + p + ".p.x & \",\" & " + p +
                          ".p.y"));
            else
                Emit(Show("\"" + v.name + "=\" & " + p));
        }
        (void)c;
    }

    std::string Show(const std::string& expr) {
        // The row cycles 0, 8, … 88, which is twelve rows. Example: the fourteenth call (shown_
        // 13) computes 104 % 96 and uses row 8.
        const int y = (shown_++ * 8) % 96;
        return "Locate 0, " + std::to_string(y) + ", " + expr + ", 1";
    }

    // --- statements ---

    void Block(Ctx& c, int depth) {
        // Writes 1 to o_.statements statements. Writing stops once the program has 220 lines, but
        // the check falls between statements, so one nested statement can go past that count.
        const int count = 1 + rng_.Below(o_.statements);
        const std::size_t visible = c.vars.size();
        for (int i = 0; i < count && lines_.size() < 220; ++i) Statement(c, depth);
        // Drops the names declared in this block, including those from Declaration at depth 0.
        c.vars.resize(visible);  // names declared inside the block stay inside it
    }

    void Statement(Ctx& c, int depth) {
        // One roll chooses the statement. When a guard fails, the same roll moves on to the next
        // test. Example: roll 45 at full depth skips If, For and Do and makes a procedure call.
        const int roll = rng_.Below(100);
        const bool nest = depth < o_.blockDepth;
        if (roll < 30) return Assignment(c);
        // A pure routine never shows anything.
        if (roll < 42 && !c.pure) return Emit(Show(StrExpr(c, o_.expressionDepth, false)));
        if (roll < 54 && nest) return If(c, depth);
        if (roll < 64 && nest && c.loops < static_cast<int>(loopVars_.size())) return For(c, depth);
        if (roll < 70 && nest && c.loops < static_cast<int>(loopVars_.size())) return Do(c, depth);
        if (roll < 80) return ProcedureCall(c);
        // Return appears only in nested blocks. A bare Return appears only in a procedure, never
        // in MAIN.
        if (roll < 84 && c.inFunction && depth > 0) return Emit("Return " + ReturnValue(c));
        if (roll < 87 && !c.inFunction && depth > 0 && c.routine != nullptr) return Emit("Return");
        // Below the top level a declaration needs declarationsInBlocks. Otherwise the roll ends in
        // an assignment.
        if (roll < 93 && (depth == 0 || f_.declarationsInBlocks)) return Declaration(c);
        return Assignment(c);
    }

    void Declaration(Ctx& c) {
        Var v;
        v.name = Fresh("w");
        v.kind = AnyScalarKind();
        // A Long is always declared with Local. The other scalars are declared explicitly half the
        // time.
        if (v.kind == K::Long || rng_.Chance(50)) {
            Emit("Local " + v.name + " as " + TypeWord(v.kind));
            Emit(v.name + " = " + ValueOf(c, v.kind, 2));
        } else {
            // Implicit declaration: the type comes from the expression.
            Emit(v.name + " = " + (v.kind == K::Str ? StrExpr(c, 2, true) : IntExpr(c, 2)));
        }
        c.vars.push_back(v);
    }

    // A record result is returned from a record variable of the routine (never a parameter).
    std::string ReturnValue(Ctx& c) {
        // Called only in functions. A scalar result gets a fresh expression of depth 1.
        const K kind = c.routine->result;
        if (kind != K::Pt && kind != K::Tag) return ValueOf(c, kind, 1);
        // The result local that Routine made is always among these names, so the Pick below has a
        // choice.
        std::vector<std::string> names;
        for (const Var& v : c.vars)
            if (v.kind == kind && v.size == 0 && !v.recordParam) names.push_back(v.name);
        return Pick(names);
    }

    std::vector<const Var*> Assignable(const Ctx& c) {
        std::vector<const Var*> out;
        for (const Var& v : c.vars) {
            // Leaves out loop variables, the depth parameter and, in a pure routine, every public
            // and every record parameter.
            if (!v.assignable || (c.pure && v.isPublic)) continue;
            out.push_back(&v);
        }
        return out;
    }

    void Assignment(Ctx& c) {
        const auto targets = Assignable(c);
        // With no target at all, the statement emits nothing.
        if (targets.empty()) return;
        const Var& v = *Pick(targets);
        std::string place = v.name;
        // Target indices come from Index with forTarget set. These are constants or loop variables
        // in range, never a computed expression.
        if (v.size > 0)
            place +=
                "[" + (v.rows ? Index(c, v.rows, true) + ", " : "") + Index(c, v.size, true) + "]";
        K kind = v.kind;
        if (kind == K::Pt || kind == K::Tag) {
            // A field, or the whole record from another record or a function.
            const int roll = rng_.Below(10);
            // In 3 of 10 cases a scalar record is copied whole. If RecordSource finds no source,
            // it falls through to a field assignment.
            if (roll < 3 && v.size == 0) {
                // A public record takes another record variable only; a local one also a function's
                // result.
                const bool calls =
                    !v.isPublic && (!v.recordParam || f_.recordResultsIntoParameters);
                const std::string source = RecordSource(c, kind, v.name, calls);
                if (!source.empty()) return Emit(place + " = " + source);
            }
            struct FieldRow {
                const char* suffix;
                K kind;
            };
            static const FieldRow kPt[] = {{".x", K::Int}, {".y", K::Long}};
            static const FieldRow kTag[] = {
                {".n", K::Int}, {".s", K::Str}, {".p.x", K::Int}, {".p.y", K::Long}};
            const FieldRow& f = kind == K::Pt ? kPt[rng_.Below(2)] : kTag[rng_.Below(4)];
            place += f.suffix;
            kind = f.kind;
        }
        // In a pure routine a String field of a record parameter is left alone, and no statement
        // is written.
        if (v.recordParam && kind == K::Str && c.pure) return;
        if (kind == K::Str) {
            const bool mayReadTarget = f_.stringsReadingTheirTarget;
            // These members steer Readable and Functions only while the value below is built, then
            // they are reset. Example: with the feature off, "v3.s = …" never reads v3.
            avoid_ = mayReadTarget ? "" : v.name;
            noUserCalls_ = (!mayReadTarget && (v.isPublic || v.kind == K::Tag)) ||
                           (!f_.aliasedStringTargets && v.recordParam);
            noAliases_ =
                !f_.aliasedStringTargets;  // a record parameter's String field is its caller's
            const std::string value = StrExpr(c, o_.expressionDepth, false);
            avoid_.clear();
            noUserCalls_ = noAliases_ = false;
            return Emit(place + " = " + value);
        }
        // Scalars and numeric fields get an expression of the full expression depth.
        Emit(place + " = " + ValueOf(c, kind, o_.expressionDepth));
    }

    // A record of the same type to copy from: another variable or a function returning one.
    std::string RecordSource(Ctx& c, K kind, const std::string& target, bool calls = true) {
        std::vector<std::string> options;
        for (const Var& v : c.vars)
            if (v.kind == kind && v.size == 0 && v.name != target && !v.recordParam)
                options.push_back(v.name);
        for (std::size_t k = 0; k < static_cast<std::size_t>(c.index); ++k) {
            const Sig& s = sigs_[k];
            if (calls && s.function && s.result == kind && (!c.pure || s.pure) && !s.recursive)
                options.push_back(CallText(c, s, 1));
        }
        return options.empty() ? "" : Pick(options);
    }

    void If(Ctx& c, int depth) {
        // Writes an If with 1 to 3 conditional branches (ElseIf after the first), an Else in half
        // the cases, and a condition of depth 2 on each branch.
        const int branches = 1 + rng_.Below(3);
        for (int b = 0; b < branches; ++b) {
            Emit(std::string(b == 0 ? "If " : "ElseIf ") + Condition(c, 2) + " Then");
            ++indent_;
            Block(c, depth + 1);
            --indent_;
        }
        if (rng_.Chance(50)) {
            Emit("Else");
            ++indent_;
            Block(c, depth + 1);
            --indent_;
        }
        Emit("EndIf");
    }

    void For(Ctx& c, int depth) {
        // Takes the next free loop variable. The matching decrement is at the end.
        const std::string& i = loopVars_[static_cast<std::size_t>(c.loops++)];
        // From is 0 to 3 and to is from to from + 3. The second draw of kind picks: 0 step 1, 1
        // step 2, 2 falling with step -1 or -2, 3 a possible computed end or Step 0. Example: from
        // 2, to 4 and kind 2 give "For i = 4 To 2 Step -1" with lo 2 and hi 4.
        int from = rng_.Below(4), to = from + rng_.Below(4), step = 1;
        std::string stepText;
        const int kind = rng_.Below(4);
        if (kind == 1) {
            step = 2;
            stepText = " Step 2";
        } else if (kind == 2) {
            std::swap(from, to);
            step = -1 - rng_.Below(2);
            stepText = " Step " + std::to_string(step);
        }
        std::string toText = std::to_string(to);
        int lo = std::min(from, to), hi = std::max(from, to);
        if (f_.forBoundsAndSteps && kind == 3 && rng_.Chance(60)) {
            // A computed end from from - 3 to from + 3 (AbsInt of an Integer is at most 32768).
            toText = std::to_string(from) + " + (AbsInt(" + NumberExpr(c, K::Int, 1) + ") / 10923)";
            if (rng_.Chance(30))
                toText =
                    std::to_string(from) + " - (AbsInt(" + NumberExpr(c, K::Int, 1) + ") / 10923)";
            // The range covers any computed end. Example: from 1 gives lo -2, which fails Index's
            // lo >= 0 test, so this counter is never used as an index.
            lo = from - 3;
            hi = from + 3;
        } else if (f_.forBoundsAndSteps && kind == 3 && rng_.Chance(50)) {
            // Step 0 over a rising range runs no time: the test for a falling step fails.
            to = from + 1 + rng_.Below(3);
            toText = std::to_string(to);
            stepText = " Step 0";
            // The range recorded is from..to, and lo keeps the value of from.
            hi = to;
        }
        Emit("For " + i + " = " + std::to_string(from) + " To " + toText + stepText);
        Var v;
        v.name = i;
        // The counter can be read in the body but never assigned. Its lo..hi range lets Index use
        // it as an array index.
        v.assignable = false;
        v.lo = lo;
        v.hi = hi;
        c.vars.push_back(v);
        ++indent_;
        Block(c, depth + 1);
        --indent_;
        c.vars.pop_back();
        Emit("Next");
        --c.loops;
    }

    void Do(Ctx& c, int depth) {
        const std::string& n = loopVars_[static_cast<std::size_t>(c.loops++)];
        // The limit is 1 to 4. The counter n runs 0 .. limit - 1, recorded as lo and hi for Index.
        // Example: limit 3 gives lo 0 and hi 2.
        const std::string limit = std::to_string(1 + rng_.Below(4));
        Emit(n + " = 0");
        const bool testFirst = rng_.Chance(50);
        // Half the loops test before the body and half after it. Either way the body sees n only
        // below the limit, because the limit is at least 1.
        Emit(testFirst ? "Do While " + n + " < " + limit : "Do");
        ++indent_;
        Var v;
        v.name = n;
        v.assignable = false;
        v.lo = 0;
        v.hi = std::stoi(limit) - 1;
        c.vars.push_back(v);
        Block(c, depth + 1);
        c.vars.pop_back();
        // The increment comes after the counter is popped from c.vars, and it is the only write to
        // the counter.
        Emit(n + " = " + n + " + 1");
        --indent_;
        Emit(testFirst ? "Loop" : "Loop While " + n + " < " + limit);
        --c.loops;
    }

    void ProcedureCall(Ctx& c) {
        std::vector<const Sig*> callable;
        // Only procedures below the current index are called, so no procedure calls itself.
        for (int k = 0; k < c.index; ++k) {
            const Sig& s = sigs_[static_cast<std::size_t>(k)];
            if (!s.function && (!c.pure || s.pure)) callable.push_back(&s);
        }
        // With no procedure to call, the statement becomes an assignment.
        if (callable.empty()) return Assignment(c);
        const Sig& s = *Pick(callable);
        std::string args;
        // Uses the statement form without parentheses: "P4 a, b".
        for (const std::string& a : Arguments(c, s, 1)) args += (args.empty() ? " " : ", ") + a;
        Emit(s.name + args);
    }

    std::vector<std::string> Arguments(Ctx& c, const Sig& s, int depth) {
        std::vector<std::string> args;
        for (std::size_t k = 0; k < s.params.size(); ++k) {
            const Var& p = s.params[k];
            // A self call passes "d - 1". A call to a lower recursive function passes a literal
            // depth from 0 to 3.
            if (k == 0 && s.recursive) {
                const bool self = c.routine == &s;
                args.push_back(self ? s.params[0].name + " - 1" : std::to_string(rng_.Below(4)));
            } else if (p.recordParam) {
                args.push_back(RecordArgument(c, p.kind));
            } else if (p.kind == K::Str && inString_ > 0 && !f_.concatenatedStringArguments) {
                args.push_back(StringPiece(c, 0));
            } else {
                args.push_back(ValueOf(c, p.kind, depth));
            }
        }
        return args;
    }

    std::string RecordArgument(Ctx& c, K kind) {
        std::vector<std::string> options;
        // Uses the same filter as HasRecord, which Functions relies on to know such an argument
        // exists.
        for (const Var& v : c.vars)
            if (v.kind == kind && v.size == 0 && (!v.recordParam || f_.recordParametersPassedOn))
                options.push_back(v.name);
        return options.empty() ? "" : Pick(options);
    }

    // --- expressions ---

    std::string ValueOf(Ctx& c, K kind, int depth) {
        switch (kind) {
            case K::Int:
                return IntExpr(c, depth);
            case K::Long:
                return LongExpr(c, depth);
            case K::Str:
                return StrExpr(c, depth, false);
            default:
                // A record value comes from RecordSource with no excluded name. It is "" when no
                // source exists.
                return RecordSource(c, kind, "");
        }
    }

    bool HasRecord(const Ctx& c, K kind) const {
        for (const Var& v : c.vars)
            if (v.kind == kind && v.size == 0 && (!v.recordParam || f_.recordParametersPassedOn))
                return true;
        return false;
    }

    std::vector<const Sig*> Functions(const Ctx& c, K result) {
        std::vector<const Sig*> out;
        // Returns an empty list while an assignment to a String has barred user calls.
        if (noUserCalls_ || noCalls_) return out;
        // The bound k <= c.index admits the current routine, but only as a recursive function
        // inside its "d > 0" block. For MAIN the size check ends the loop.
        for (int k = 0; k <= c.index && k < static_cast<int>(sigs_.size()); ++k) {
            const Sig& s = sigs_[static_cast<std::size_t>(k)];
            if (!s.function || s.result != result || (c.pure && !s.pure)) continue;
            if (k == c.index && !(c.selfCallAllowed && s.recursive)) continue;
            bool recordsAvailable = true;
            // A function needing a record argument is offered only when such a record is visible,
            // so its argument list can be filled.
            for (std::size_t p = 0; p < s.params.size(); ++p)
                if (s.params[p].recordParam && !HasRecord(c, s.params[p].kind))
                    recordsAvailable = false;
            if (recordsAvailable) out.push_back(&s);
        }
        return out;
    }

    std::string CallText(Ctx& c, const Sig& s, int depth) {
        std::string args;
        for (const std::string& a : Arguments(c, s, depth)) args += (args.empty() ? "" : ", ") + a;
        // Always adds parentheses: "F2()" when there are no arguments.
        return s.name + "(" + args + ")";
    }

    // Places of a kind to read: scalars, record fields, array elements.
    std::vector<std::string> Readable(Ctx& c, K kind) {
        std::vector<std::string> out;
        for (const Var& v : c.vars) {
            // Skips the target of the String assignment under way, when one is set.
            if (!avoid_.empty() && v.name == avoid_) continue;
            // A record parameter's String field may be a public record's own, under another name.
            if (noAliases_ && kind == K::Str && v.kind == K::Tag && (v.recordParam || v.isPublic))
                continue;
            std::string element = v.name;
            // An index is drawn for every array variable, even one of another kind. That consumes
            // random numbers and may build an expression that is then unused.
            if (v.size > 0) {
                element += "[" + (v.rows ? Index(c, v.rows, false) + ", " : "") +
                           Index(c, v.size, false) + "]";
            }
            if (v.kind == kind) out.push_back(element);
            // A scalar Pt gives ".x" for an Integer and ".y" for a Long. A Pt array gives only
            // ".x", and only for Integer.
            if (v.kind == K::Pt && v.size == 0 && kind != K::Str)
                out.push_back(element + (kind == K::Int ? ".x" : ".y"));
            if (v.kind == K::Pt && v.size > 0 && kind == K::Int) out.push_back(element + ".x");
            if (v.kind == K::Tag && v.size == 0) {
                // A scalar Tag gives .n or .p.x for an Integer, .p.y for a Long and .s for a
                // String.
                if (kind == K::Int) out.push_back(element + (rng_.Chance(50) ? ".n" : ".p.x"));
                if (kind == K::Long) out.push_back(element + ".p.y");
                if (kind == K::Str) out.push_back(element + ".s");
            }
        }
        return out;
    }

    std::string Index(Ctx& c, int size, bool forTarget) {
        // Offers a constant from 0 to size - 1, plus each loop variable whose whole range fits.
        // Example: a counter with range 1..3 fits size 4 but not size 3.
        std::vector<std::string> options{std::to_string(rng_.Below(size))};
        for (const Var& v : c.vars)
            if (!v.assignable && v.hi >= v.lo && v.lo >= 0 && v.hi < size)
                options.push_back(v.name);
        // A computed index is used only when reading and never inside another computed index. The
        // text is the remainder of AbsInt(e) by size. Example: e of 14 and size 4 give 14 - 14 / 4
        // * 4, which is 2.
        if (!forTarget && f_.callsInIndices && inIndex_ == 0 && rng_.Chance(20)) {
            ++inIndex_;  // no computed index inside a computed index
            const std::string e = IntExpr(c, 1);
            --inIndex_;
            options.push_back("AbsInt(" + e + ") - AbsInt(" + e + ") / " + std::to_string(size) +
                              " * " + std::to_string(size));
        }
        return Pick(options);
    }

    std::string Literal(K kind) {
        // An Integer literal is 0 to 99 in 80 of 100 cases, otherwise 0 to 32767.
        if (kind == K::Int)
            return std::to_string(rng_.Chance(80) ? rng_.Below(100) : rng_.Below(32768));
        // A Long literal is 0 to 999 (6 in 10), 32769 to 1032768, perhaps negated (3 in 10), or 0
        // to 2147483647 (1 in 10).
        const int roll = rng_.Below(10);
        if (roll < 6) return std::to_string(rng_.Below(1000));
        if (roll < 9) {
            const std::string n = std::to_string(32769 + rng_.Below(1000000));
            return f_.signsAfterOperators && rng_.Chance(30) ? "-" + n : n;
        }
        return std::to_string(rng_.Next() % 2147483648ull);
    }

    std::string NumberExpr(Ctx& c, K kind, int depth) {
        const int roll = rng_.Below(100);
        // Depth 0 always gives a leaf. Otherwise the roll splits: 25 leaf, 15 user function or
        // builtin, 8 builtin, 5 negation, 7 parentheses, 40 binary operator.
        if (depth <= 0 || roll < 25) return Leaf(c, kind);
        if (roll < 40) {
            auto fns = Functions(c, kind);
            if (!fns.empty() && !noCalls_) return CallText(c, *Pick(fns), depth - 1);
            return BuiltinNumber(c, kind, depth);
        }
        if (roll < 48) return BuiltinNumber(c, kind, depth);
        if (roll < 53) return "(-" + NumberExpr(c, kind, depth - 1) + ")";
        if (roll < 60) return "(" + NumberExpr(c, kind, depth - 1) + ")";
        static const char ops[] = {'+', '-', '*', '/'};
        const char op = ops[rng_.Below(4)];
        // The right operand is built before the left one, so its random draws come first.
        std::string right = NumberExpr(c, kind, depth - 1);
        // Without longEdges a Long product takes a literal from -100 to 99 as its right operand.
        // The operand already built is dropped, but its draws have been used.
        if (op == '*' && kind == K::Long && !f_.longEdges)
            right = std::to_string(rng_.Below(200) - 100);
        // Without integerDivisionByZero an Integer divisor is a literal from 1 to 9 or "(AbsInt(x)
        // + 1)".
        if (op == '/' && !f_.integerDivisionByZero && kind == K::Int)
            right =
                rng_.Chance(50) ? std::to_string(1 + rng_.Below(9)) : "(AbsInt(" + right + ") + 1)";
        if (op == '/' && noCalls_ && kind == K::Int) right = std::to_string(1 + rng_.Below(9));
        // A right operand that starts with a minus sign is put in parentheses, except half the
        // time under signsAfterOperators: "a - (-5)" or "a - -5".
        if (right[0] == '-' && !(f_.signsAfterOperators && rng_.Chance(50)))
            right = "(" + right + ")";
        return NumberExpr(c, kind, depth - 1) + " " + op + " " + right;
    }

    std::string Leaf(Ctx& c, K kind) {
        // Gives a literal in 35 of 100 cases, or when there is no readable place of the kind.
        if (rng_.Chance(35)) return Literal(kind);
        const auto places = Readable(c, kind);
        return places.empty() ? Literal(kind) : Pick(places);
    }

    std::string BuiltinNumber(Ctx& c, K kind, int depth) {
        if (noCalls_) return Leaf(c, kind);
        // A Long builtin is always ValLong of a String argument.
        if (kind == K::Long) return "ValLong(" + StringArgument(c, depth) + ")";
        switch (rng_.Below(6)) {
            case 0:
                return "Len(" + StringArgument(c, depth) + ")";
            case 1:
                return "AbsInt(" + NumberExpr(c, K::Int, depth - 1) + ")";
            case 2:
                return "Random(" + std::to_string(1 + rng_.Below(20)) + ")";
            case 3:
                return "Rand()";
            case 4:
                return "ValInt(" + StringArgument(c, depth) + ")";
            default:
                // The text converted is a decimal string from 0 to 69999.
                return "ValInt(\"" + std::to_string(rng_.Below(70000)) + "\")";
        }
    }

    std::string StringArgument(Ctx& c, int depth) {
        // At depth 0 StringPiece can only give a literal or a String place, since its call and
        // builtin branches need depth > 0.
        if (inString_ > 0 && !f_.concatenatedStringArguments) return StringPiece(c, 0);
        return StrExpr(c, depth - 1, false);
    }

    std::string IntExpr(Ctx& c, int depth) { return NumberExpr(c, K::Int, depth); }
    std::string LongExpr(Ctx& c, int depth) { return NumberExpr(c, K::Long, depth); }

    std::string Text() {
        static const char alphabet[] =
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 !?:;#$%@_";
        static const char symbols[] = "'=<>&";
        std::string s;
        // Makes 0 to 6 characters. sizeof - 1 leaves out the terminating zero of each table.
        const int n = rng_.Below(7);
        const bool withSymbols = f_.stringSymbols && rng_.Chance(20);
        for (int i = 0; i < n; ++i)
            s += withSymbols && rng_.Chance(40)
                     ? symbols[rng_.Below(static_cast<int>(sizeof symbols) - 1)]
                     : alphabet[rng_.Below(static_cast<int>(sizeof alphabet) - 1)];
        return s;
    }

    // One piece of a String expression of String type (no number) when stringOnly.
    std::string StringPiece(Ctx& c, int depth, bool stringOnly = true) {
        const int roll = rng_.Below(100);
        // Rolls 0 to 29 give a literal, 30 to 54 a String place, 55 to 69 a user function, and 70
        // to 84 Left, Right, Mid or Chr. When a branch has nothing to offer, the same roll moves
        // on to the next one.
        if (roll < 30 || depth < 0) return "\"" + Text() + "\"";
        if (roll < 55) {
            const auto places = Readable(c, K::Str);
            if (!places.empty()) return Pick(places);
            return "\"" + Text() + "\"";
        }
        if (roll < 70 && depth > 0 && !noCalls_) {
            auto fns = Functions(c, K::Str);
            if (!fns.empty()) return CallText(c, *Pick(fns), depth - 1);
        }
        if (roll < 85 && depth > 0 && !noCalls_) {
            const std::string s = StringArgument(c, depth);
            switch (rng_.Below(4)) {
                case 0:
                    return "Left(" + s + ", " + IntExpr(c, depth - 1) + ")";
                case 1:
                    return "Right(" + s + ", " + IntExpr(c, depth - 1) + ")";
                case 2:
                    return "Mid(" + s + ", " + IntExpr(c, depth - 1) + ", " +
                           IntExpr(c, depth - 1) + ")";
                default:
                    // Chr takes a code from 32 to 126 in 80 of 100 cases, otherwise an Integer
                    // expression.
                    return "Chr(" +
                           (rng_.Chance(80) ? std::to_string(32 + rng_.Below(95))
                                            : IntExpr(c, depth - 1)) +
                           ")";
            }
        }
        if (stringOnly) return "\"" + Text() + "\"";
        // Only when stringOnly is false does a leftover roll give a number, as an Integer in 60
        // cases and a Long in 40.
        return rng_.Chance(60) ? IntExpr(c, depth) : LongExpr(c, depth);
    }

    // A String expression: pieces joined by &. With typed set, the first piece is a String, so
    // that the expression's type is String where the type is asked for.
    std::string StrExpr(Ctx& c, int depth, bool typed) {
        // The counter marks that a String expression is being built. Arguments and StringArgument
        // then keep nested String arguments to one piece.
        ++inString_;
        const int pieces = 1 + rng_.Below(4);
        std::string out;
        for (int i = 0; i < pieces; ++i) {
            if (i > 0) out += " & ";
            // Each of the 1 to 4 pieces gets depth - 1. Example: StrExpr at depth 1 gives pieces
            // of depth 0, so it makes no calls.
            out += StringPiece(c, depth - 1, typed && i == 0);
        }
        --inString_;
        return out;
    }

    // --- conditions ---

    std::string Condition(Ctx& c, int depth) {
        const int roll = rng_.Below(100);
        // With depth left, 40 of 100 rolls combine sub-conditions (And, Or, Not, parentheses).
        // Otherwise the condition is a comparison, and depth 2 allows two levels of combining.
        if (depth > 0 && roll < 15)
            return Condition(c, depth - 1) + " And " + Condition(c, depth - 1);
        if (depth > 0 && roll < 28)
            return Condition(c, depth - 1) + " Or " + Condition(c, depth - 1);
        if (depth > 0 && roll < 34) return "Not (" + Condition(c, depth - 1) + ")";
        if (depth > 0 && roll < 40) return "(" + Condition(c, depth - 1) + ")";
        static const char* const ops[] = {"=", "<>", "<", ">", "<=", ">=", "=<", "=>"};
        // Kind 0 and 1 give a String comparison, 2 a record comparison, and 3 to 9 numbers
        // (Integer up to 6, Long from 7). With no record in sight, kind 2 becomes an Integer
        // comparison.
        const int kind = rng_.Below(10);
        if (kind < 2) {
            const std::string op = rng_.Chance(50) ? "=" : "<>";
            return StrExpr(c, 2, true) + " " + op + " " + StrExpr(c, 2, true);
        }
        if (kind < 3) {
            std::vector<std::string> records;
            for (const Var& v : c.vars)
                if ((v.kind == K::Pt || v.kind == K::Tag) && v.size == 0) records.push_back(v.name);
            if (!records.empty()) {
                const std::string a = Pick(records);
                for (const Var& v : c.vars)
                    if (v.name == a) {
                        const std::string b = RecordArgument(c, v.kind);
                        return (rng_.Chance(20) ? "Not " : "") + a +
                               (rng_.Chance(50) ? " = " : " <> ") + b;
                    }
            }
        }
        const K k = kind < 7 ? K::Int : K::Long;
        std::string left = NumberExpr(c, k, 2);
        // Example: "(-x)" becomes "0 + (-x)", so the comparison never begins with a parenthesis.
        if (left[0] == '(') left = "0 + " + left;
        // The eight operators include the forms "=<" and "=>". Now and then the comparison is
        // preceded by Not.
        return (rng_.Chance(10) ? "Not " : "") + left + " " + ops[rng_.Below(8)] + " " +
               NumberExpr(c, k, 2);
    }

    // One random stream serves the whole program, so the order of every draw decides the output.
    Rng rng_;
    // A copy of the options that the constructor may deepen for one program.
    GeneratorOptions o_;
    bool manyLocals_ = false;
    const Features f_;
    std::vector<std::string> lines_;
    std::vector<Var> publics_;
    std::vector<Sig> sigs_;
    // Each routine's four loop variables, appended in generation order and never removed.
    std::vector<std::string> loopVars_;
    int indent_ = 0;
    int names_ = 0;
    // Holds only the lower-cased pool names already used. Fresh names are kept apart by the
    // counter.
    std::set<std::string> takenNames_;
    // Counts the Locate lines so far. It sets the row of the next one.
    int shown_ = 0;
    int inString_ = 0;
    // These members are set only while Assignment builds the value of a String target.
    std::string avoid_;
    bool noUserCalls_ = false;
    bool noCalls_ = false;
    bool noAliases_ = false;
    // Is nonzero while a computed index is being built.
    int inIndex_ = 0;
};

}  // namespace

// A new Generator is made for each call, so the program depends only on the seed and the options.
std::string GenerateProgram(uint64_t seed, const GeneratorOptions& options) {
    return Generator(seed, options).Program();
}

}  // namespace qor::difftest
