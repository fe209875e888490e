// Procedures and functions: headers, stack frames, argument passing, calls and Return.
#include <string>

#include "core/compiler/Build.h"
#include "core/compiler/Scanning.h"
#include "core/library/Library.h"

namespace qor::compiler {

namespace {

// Only Integer and Long count as numeric: their results come back in d0, while String and record
// results are written through a pointer held in the "@res" slot.
bool IsNumericType(std::string_view t) { return t == "Integer" || t == "Long"; }

// The arguments of a call, from the last to the first, empty ones skipped.
std::vector<std::string> ArgumentsLastFirst(std::string_view text) {
    // The pieces are reversed so the first element is the last argument, the same order in which
    // ParseParameters stores parameters; for "a,b,c" the result is {c,b,a}, and blank pieces are
    // dropped.
    std::vector<std::string> all = SplitTopLevel(text);
    std::vector<std::string> out;
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (!it->empty()) out.push_back(*it);
    return out;
}

}  // namespace

// Parses "(" parameters ")" at text[open]; fills entry. Returns the position after ")" or npos
// after an error.
std::size_t Build::ParseParameters(const std::string& text, std::size_t open, RoutineEntry& entry) {
    // ClosingParen starts just inside the parenthesis; a position at or past the end means no
    // matching ")" was found.
    const std::size_t close = ClosingParen(text, open + 1);
    if (close >= text.size()) {
        Fail("Missing: \")\"");
        return std::string::npos;
    }
    const std::string list = text.substr(open + 1, close - open - 1);
    std::vector<std::string> params = SplitTopLevel(list);
    // Parameters are walked last to first, so params[0] is the last declared parameter, which
    // lines params[j] up with args[j] from ArgumentsLastFirst when PushArguments runs.
    for (auto it = params.rbegin(); it != params.rend(); ++it) {
        const std::string p = Trim(*it);
        if (p.empty()) continue;
        const std::size_t nameEnd = WordEnd(p, 0);
        const std::string name = p.substr(0, nameEnd);
        const std::size_t asStart = SkipBlanks(p, nameEnd);
        const std::size_t asEnd = WordEnd(p, asStart);
        // Each parameter must read "name as Type"; for "x as Long", name is "x" and type is
        // "Long".
        if (p.substr(asStart, asEnd - asStart) != "as") {
            Fail("Expected: \"as\"");
            return std::string::npos;
        }
        const std::size_t typeStart = SkipBlanks(p, asEnd);
        const std::size_t typeEnd = ArgEnd(p, typeStart);
        const std::string type = p.substr(typeStart, typeEnd - typeStart);
        VarEntry param;
        param.name = name;
        param.typeName = type;
        if (type == "Integer") {
            param.size = 2;
        } else if (type == "Long") {
            param.size = 4;
        } else if (type == "String") {
            // A String parameter takes a 4-byte slot holding an address, hence indirect; the count
            // lets each call reserve one 50-byte buffer per String parameter.
            param.size = 4;
            param.indirect = true;
            ++entry.stringParamCount;
        } else if (!type.empty() && TypeExists(type)) {
            // Records use SlotSize, not StorageSize, because PushArgument passes their String
            // fields as 4-byte addresses rather than the texts.
            param.size = SlotSize(type);
        } else {
            Fail("Unknown type:" + type);
            return std::string::npos;
        }
        const std::string extra = Trim(p.substr(typeEnd));
        if (!extra.empty()) {
            Fail("Unexpected: " + extra);
            return std::string::npos;
        }
        // The limit is checked before each push, so a routine never holds more than MaxParameters
        // parameters.
        if (entry.ParamCount() >= MaxParameters) {
            Fail("ERROR: Too many parameters (at most " + NumberText(MaxParameters) + ")");
            return std::string::npos;
        }
        entry.params.push_back(std::move(param));
    }
    return close + 1;
}

void Build::DeclareProcedure(std::string_view restView) {
    const std::string rest = Trim(restView);
    const std::size_t nameEnd = NameEnd(rest, 0);
    std::string name = rest.substr(0, nameEnd);
    // Table names end in ':' while Find takes the bare name, so the colon is stripped for the
    // lookup; Find returns 0 when the name is absent.
    if (name.empty() || name.back() != ':') name += ':';
    if (name == "MAIN:") name = "_main:";
    RoutineEntry entry;
    entry.name = name;
    const bool duplicate = ProcedureTable.Find(name.substr(0, name.size() - 1)) != 0;
    if (duplicate) Fail("Multiple definition of procedure:" + name);
    const std::size_t at = SkipBlanks(rest, nameEnd);
    // A header with nothing after the name declares no parameters; a duplicate skips parameter
    // parsing but is still added below.
    if (!duplicate && at < rest.size()) {
        if (rest[at] != '(') {
            Fail("Unexpected:" + rest.substr(at));
        } else if (name == "_main:") {
            Fail("Main procedure doesn't accept any arguments");
        } else {
            const std::size_t after = ParseParameters(rest, at, entry);
            // Anything left after ")" is an error, such as "P(a as Integer) x".
            if (after != std::string::npos && !Trim(rest.substr(after)).empty())
                Fail("Unexpected: " + Trim(rest.substr(after)));
        }
    }
    ProcedureTable.Add(std::move(entry));
}

void Build::DeclareFunction(std::string_view restView) {
    const std::string rest = Trim(restView);
    const std::size_t nameEnd = NameEnd(rest, 0);
    std::string name = rest.substr(0, nameEnd);
    if (name.empty() || name.back() != ':') name += ':';
    RoutineEntry entry;
    entry.name = name;
    // A duplicate is still added, with no parameters and no result type, before returning.
    if (FunctionTable.Find(name.substr(0, name.size() - 1)) != 0) {
        Fail("Multiple definition of function:" + name);
        FunctionTable.Add(std::move(entry));
        return;
    }
    const std::size_t at = SkipBlanks(rest, nameEnd);
    // Unlike a procedure, a function needs parentheses even with no parameters, and then "as
    // Type".
    if (at >= rest.size() || rest[at] != '(') {
        Fail("Unexpected:" + rest);
    } else {
        const std::size_t after = ParseParameters(rest, at, entry);
        if (after != std::string::npos) {
            const std::string tail = rest.substr(after);
            if (FirstWord(tail) != "as") {
                Fail("Expected word : \"as\"");
            } else {
                const std::string typeText = RestAfterFirstWord(tail);
                const std::string type = typeText.substr(0, WordEnd(typeText, 0));
                entry.result.typeName = type;
                // A record result takes its full StorageSize because the function writes the whole
                // record into the caller's result area, not slot addresses.
                if (type == "Integer")
                    entry.result.size = 2;
                else if (type == "Long" || type == "String")
                    entry.result.size = 4;
                else if (!type.empty() && TypeExists(type))
                    entry.result.size = StorageSize(type);
                else
                    Fail("Unknown type:" + type);
            }
        }
    }
    FunctionTable.Add(std::move(entry));
}

// Runs after DeclareProcedure or DeclareFunction has filled the tables and only reads the entry
// back; index 0 means no such routine was declared.
std::string Build::CompileRoutineHeader(std::string_view lineView) {
    const std::string line(lineView);
    const bool isFunction = FirstWord(line) == "Function";
    const std::string rest = RestAfterFirstWord(line);
    const std::size_t nameEnd = NameEnd(rest, 0);
    std::string bare = rest.substr(0, nameEnd);
    if (!bare.empty() && bare.back() == ':') bare.pop_back();
    const RoutineTable& table = isFunction ? FunctionTable : ProcedureTable;
    const int index = table.Find(bare == "MAIN" ? std::string("_main") : bare);
    if (index == 0) {
        Fail("Unexpected:" + rest);
        return "";
    }
    const RoutineEntry routine = table[index];
    const std::string label = routine.name.substr(0, routine.name.size() - 1);
    // "_main" keeps its name as the entry label, while every other routine gets a UserLabel.
    std::string code = Emitter::Label(label == "_main" ? label : UserLabel(label));
    if (isFunction) {
        CurrentFunction = index;
        InMain = false;
        // Non-numeric functions get a 4-byte "@res" entry before the parameters, matching the
        // caller, which pushes a6 (the result area's address) before its arguments.
        if (!IsNumericType(routine.result.typeName)) {
            VarEntry res;
            res.size = 4;
            res.typeName = "@res";
            res.indirect = true;
            emitter_.Enter(std::move(res));
        }
        InFunction = true;
        InProcedure = false;
    } else {
        InMain = routine.name == "_main:";
        InProcedure = true;
        InFunction = false;
        // For a procedure, the text after the name is only checked here; its parameters were
        // already parsed by DeclareProcedure.
        const std::size_t at = SkipBlanks(rest, nameEnd);
        if (at >= rest.size()) return code;
        if (rest[at] != '(') {
            Fail("Unexpected:" + rest.substr(at));
            return code;
        }
        if (InMain) {
            Fail("Main procedure doesn't accept any arguments");
            return code;
        }
    }
    // Parameters are entered in params order (last declared first), mirroring the caller's pushes,
    // so each local's StackOffset finds the pushed value.
    for (const VarEntry& p : routine.params)
        DeclareLocal(p.name, p.typeName, SlotSize(p.typeName), p.indirect);
    // The 4-byte "bsr" entry accounts for the return address the call pushed above the arguments.
    VarEntry ret;
    ret.size = 4;
    ret.typeName = "bsr";
    emitter_.Enter(std::move(ret));
    return code;
}

// The address of the function's result area into a6.
std::string Build::ResultAddressToA6() {
    std::string code = Emitter::Ins("move.l", "a7,a6");
    // Searches from the top of Locals for "@res"; at offset 12 the code is move.l a7,a6; add.l
    // #12,a6; move.l (a6),a6, which loads the pointer stored there.
    for (int i = Locals.Top() - 1; i >= 1; --i) {
        if (Locals[i].typeName == "@res") {
            const int off = Locals.StackOffset(i);
            if (off != 0) code += Emitter::Ins("add.l", "#" + NumberText(off) + ",a6");
            break;
        }
    }
    code += Emitter::Ins("move.l", "(a6),a6");
    return code;
}

std::string Build::CompileReturn(std::string_view lineView) {
    const std::string line(lineView);
    const std::string expr = RestAfterFirstWord(line);
    // Return is accepted only between a routine header and its end, when InProcedure or InFunction
    // is set.
    if (!InProcedure && !InFunction) {
        Fail("Return is not allowed here");
        return "";
    }
    if (InProcedure) {
        if (!Trim(expr).empty()) {
            Fail("A procedure can't return a value");
            return "";
        }
        std::string code = UnwindCode(true);
        // The main procedure ends by compiling RestoreScreen instead of returning with rts.
        code += InMain ? CompileStatement("RestoreScreen") : Emitter::Ins("rts", "");
        return code;
    }
    // A bare Return in a function leaves without writing a result.
    if (Trim(expr).empty()) return UnwindCode(true) + Emitter::Ins("rts", "");
    const RoutineEntry& fn = FunctionTable[CurrentFunction];
    const std::string type = fn.result.typeName;
    std::string code;
    if (type == "Integer" || type == "Long") {
        const int size = type == "Integer" ? 2 : 4;
        code += CompileNumber(expr, type, size);
        // CompileNumber leaves the value in d1; d0 is the register that carries numeric results
        // back to the caller.
        code += Emitter::Ins(size == 2 ? "move.w" : "move.l", "d1,d0");
        code += UnwindCode(true, true);
        return code + Emitter::Ins("rts", "");
    } else if (type == "String") {
        // a6 points to the caller's result area, and CompileString writes the text there.
        code += ResultAddressToA6();
        code += CompileString(expr, false);
    } else {
        if (!EqualsIgnoreCase(ExpressionType(expr), type)) {
            Fail("ERROR:Type Mismatch :" + line);
            return "";
        }
        code += ResultAddressToA6();
        const std::string name = StripBlanks(expr);
        const int local = Locals.FindFromTop(name);
        // A record parameter whose type has String fields differs in SlotSize and StorageSize; its
        // leaves hold addresses, so each text is fetched through its address.
        if (local < Locals.Top() && HoldsSlots(local) && SlotSize(type) != StorageSize(type)) {
            // A record parameter holds the addresses of its String fields: copy leaf by leaf,
            // the texts themselves, last field first as the result area is laid out.
            std::vector<std::pair<std::string, int>> leaves;
            CollectLeaves(ToLower(name), type, leaves);
            for (auto it = leaves.rbegin(); it != leaves.rend(); ++it) {
                const int leaf = Locals.FindFromTop(it->first);
                code += Emitter::Ins("move.l", "a7,a0");
                const int off = Locals.StackOffset(leaf);
                if (off != 0) code += Emitter::Ins("add.l", "#" + NumberText(off) + ",a0");
                // Only a String leaf held indirectly stores an address that must be followed;
                // numeric leaves are copied from the slot itself.
                if (Locals[leaf].indirect && Locals[leaf].typeName == "String")
                    code += Emitter::Ins("move.l", "(a0),a0");
                code += CopyBytes(it->second);
            }
        } else if (local < Locals.Top()) {
            // A local record's storage already has the result area's layout, so one block of
            // StorageSize bytes is copied.
            code += Emitter::Ins("move.l", "a7,a0");
            const int off = Locals.StackOffset(local);
            if (off != 0) code += Emitter::Ins("add.l", "#" + NumberText(off) + ",a0");
            code += CopyBytes(StorageSize(type));
        } else if (FindPublic(name) < Publics.Top()) {
            // A public record lies in field order, while the result area has the layout of a
            // local record (last field at the lowest address): copy field by field, last first.
            std::vector<std::pair<std::string, int>> leaves;
            CollectLeaves(ToLower(name), type, leaves);
            for (auto it = leaves.rbegin(); it != leaves.rend(); ++it) {
                code += Emitter::Ins("lea.l", UserLabel(it->first) + "(pc),a0");
                code += CopyBytes(it->second);
            }
        } else {
            Fail("ERROR: Can't define:" + expr);
            return "";
        }
    }
    code += UnwindCode(true);
    code += Emitter::Ins("rts", "");
    return code;
}

// A plain Integer variable (not an array), local or public.
bool Build::IsIntegerVariable(const std::string& text) const {
    // A local is looked up first, so a local of the same name hides a public one.
    const int local = FindLocal(text);
    const VarEntry* e = local < Locals.Top()               ? &Locals[local]
                        : FindPublic(text) < Publics.Top() ? &Publics[FindPublic(text)]
                                                           : nullptr;
    // Arrays and anything not a 2-byte Integer are rejected; this decides whether a Long parameter
    // gets a sign-extended value.
    return e != nullptr && !e->isArray && e->typeName == "Integer" && e->size == 2;
}

// Whether the record whose marker is entry is a parameter: its leaves are the caller's slots
// (String fields hold addresses) rather than a record's storage. The marker's last leaf lies just
// below it, under the markers of any records nested last.
bool Build::HoldsSlots(int entry) const {
    int i = entry - 1;
    // Skips the size-0 markers of nested records below the entry to reach the first real leaf;
    // that leaf's indirect flag shows whether the record is a parameter's slots.
    while (i >= 1 && Locals[i].size == 0 && !Locals[i].isArray && TypeExists(Locals[i].typeName))
        --i;
    return i >= 1 && Locals[i].indirect;
}

// Copies size bytes from a0 to a6 (both advance).
std::string Build::CopyBytes(int size) {
    // Each copy loop gets a fresh label from the shared counter, so several copies in one routine
    // never collide.
    const std::string label = "_syscopy" + NumberText(++Labels.loop);
    // dbra stops after the counter passes zero, so d1 starts at size-1: size 4 gives 3, 2, 1, 0,
    // four bytes; size must be at least 1, and d0 and d1 are overwritten.
    std::string code = Emitter::Ins("move.l", "#" + NumberText(size - 1) + ",d1");
    code += Emitter::Label(label);
    code += Emitter::Ins("move.b", "(a0)+,d0");
    code += Emitter::Ins("move.b", "d0,(a6)+");
    code += Emitter::Ins("dbra", "d1," + label);
    return code;
}

// The data labels and sizes of the scalar fields of a public record, in declaration order.
void Build::CollectLeaves(const std::string& name, const std::string& type,
                          std::vector<std::pair<std::string, int>>& leaves) {
    std::vector<TypeField> fields;
    // Fields are walked depth first, so a nested record's leaves appear in place as "p.pos.x",
    // "p.pos.y".
    for (const TypeField* f : TypeFields.Fields(type)) fields.push_back(*f);
    for (const TypeField& f : fields) {
        // The field name is lowercased to match the lowercased record name the callers pass,
        // giving the data label.
        const std::string label = name + "." + ToLower(f.fieldName);
        if (TypeExists(f.fieldType))
            CollectLeaves(label, f.fieldType, leaves);
        else
            leaves.emplace_back(label, StorageSize(f.fieldType));
    }
}

// Reserves the 50-byte buffers of a call's String arguments.
std::string Build::ReserveStringBuffers(int count) {
    std::string code;
    for (int k = 1; k <= count; ++k) {
        // Buffers are numbered from 1, and PushArguments finds the nth String argument's buffer by
        // that number.
        code += emitter_.Reserve(50, "_sysLocalString" + NumberText(k));
    }
    return code;
}

std::string Build::ReleaseStringBuffers(int count) {
    if (count == 0) return "";
    // Releases all buffers at once, 50 bytes each, the inverse of ReserveStringBuffers; zero
    // buffers produce no code.
    return emitter_.Release(50 * count);
}

// Pushes the arguments (last first) matched with the parameters; returns false after an error.
bool Build::PushArguments(const RoutineEntry& routine, const std::vector<std::string>& args,
                          bool checkRecordTypes, std::string& code, int& bytes) {
    int stringNumber = 0;
    for (std::size_t j = 0; j < args.size(); ++j) {
        const VarEntry& p = routine.params[j];
        const std::string& arg = args[j];
        // A rise in errorCount_ after any compile helper marks the argument as failed, even when
        // the helper still returned code.
        const int before = errorCount_;
        // An Integer variable passed to a Long parameter is loaded as a word and sign-extended
        // with ext.l, so -1 stays -1 in the 4-byte slot.
        if (p.typeName == "Long" && IsIntegerVariable(arg)) {
            // An Integer variable passed for a Long keeps its sign.
            code += CompileNumber(arg, "Integer", 2);
            code += Emitter::Ins("ext.l", "d1");
            code += emitter_.Push(4, "d1");
        } else if (p.typeName == "Integer" || p.typeName == "Long") {
            code += CompileNumber(arg, p.typeName, p.size);
            code += emitter_.Push(p.size, "d1");
        } else if (p.typeName == "String") {
            ++stringNumber;
            // The argument text is written into its reserved buffer through a6, and the address
            // left in a0 is pushed as the 4-byte argument.
            const int buffer = Locals.FindFromTop("_sysLocalString" + NumberText(stringNumber));
            code += Emitter::Ins("move.l", "a7,a0");
            const int off = Locals.StackOffset(buffer);
            if (off != 0) code += Emitter::Ins("add.l", "#" + NumberText(off) + ",a0");
            code += Emitter::Ins("move.l", "a0,a6");
            code += CompileString(arg, true);
            code += emitter_.PushLong("a0", "_sysadr");
        } else {
            // Record types are checked only for function calls; procedure calls pass false and
            // skip the check.
            if (checkRecordTypes && !EqualsIgnoreCase(ExpressionType(arg), p.typeName)) {
                Fail("ERROR: Type mismatch:" + arg, KindExpressionError);
                return false;
            }
            code += PushArgument(arg, p.typeName);
        }
        if (errorCount_ != before) return false;
        // bytes totals the parameter slot sizes so the caller releases exactly what was pushed
        // after the call.
        bytes += p.size;
    }
    return true;
}

std::string Build::CallCode(const RoutineEntry& routine) {
    // Built-in routines expand to library code in place; the others branch to their label,
    // followed by CallMark.
    if (routine.builtIn) return library::BuiltInCode(*this, routine.name);
    return Emitter::Ins("bsr", UserLabel(routine.name.substr(0, routine.name.size() - 1))) +
           CallMark();
}

std::string Build::CompileProcedureCall(int procedure, std::string_view argumentText) {
    const RoutineEntry routine = ProcedureTable[procedure];
    const std::vector<std::string> args = ArgumentsLastFirst(StripBlanks(argumentText));
    if (static_cast<int>(args.size()) != routine.ParamCount()) {
        Fail("Wrong number of arguments");
        return "";
    }
    // On failure Discard drops every entry made since this point, both the buffers and any pushed
    // arguments.
    const int top = Locals.Top();
    std::string code = ReserveStringBuffers(routine.stringParamCount);
    int bytes = 0;
    if (!PushArguments(routine, args, false, code, bytes)) {
        emitter_.Discard(top);
        return "";
    }
    // Only the argument entries go: a built-in without parameters (the map initialisation)
    // declares locals that later statements of the routine use.
    code += CallCode(routine);
    // Arguments are released first, then the string buffers, the reverse of the order they were
    // reserved.
    code += emitter_.Release(bytes);
    code += ReleaseStringBuffers(routine.stringParamCount);
    return code;
}

std::string Build::CompileFunctionCall(std::string_view textView, std::string_view type, int size) {
    const std::string text(textView);
    const std::size_t open = text.find('(');
    // With no "(" open is npos and the whole text is looked up as the function name.
    const int index = FunctionTable.Find(text.substr(0, open));
    if (index == 0) {
        Fail("Undeclared:" + text);
        return "";
    }
    const RoutineEntry routine = FunctionTable[index];
    const std::string& rt = routine.result.typeName;
    const bool numeric = IsNumericType(type);
    // The result must fit the requested slot and kind: a Long function used where a 2-byte Integer
    // is expected fails, and non-numeric types must have the same name, ignoring case.
    if (routine.result.size != size || (numeric != IsNumericType(rt)) ||
        (!numeric && !EqualsIgnoreCase(rt, type))) {
        Fail("Type mismatch: the function returns " + rt + " value.", KindExpressionError);
        return "";
    }
    const std::size_t close =
        open == std::string::npos ? text.size() : ClosingParen(text, open + 1);
    if (close >= text.size()) {
        Fail("Missing: \")\"", KindExpressionError);
        return "";
    }
    const std::vector<std::string> args =
        ArgumentsLastFirst(StripBlanks(text.substr(open + 1, close - open - 1)));
    if (static_cast<int>(args.size()) != routine.ParamCount()) {
        Fail("Wrong number of arguments", KindExpressionError);
        return "";
    }
    const int top = Locals.Top();
    std::string code = ReserveStringBuffers(routine.stringParamCount);
    // d1 and d2 are saved around the call because a called routine may change d0-d2, and they are
    // popped back in reverse order.
    const bool saves = size == 2 || size == 4;
    if (saves) {
        code += emitter_.Push(size, "d1", "_sys");
        code += emitter_.Push(size, "d2", "_sys");
    }
    int bytes = 0;
    // A non-numeric function gets the current a6 as the address of its result area; it counts in
    // bytes, so it is released with the arguments.
    if (!numeric) {
        code += emitter_.PushLong("a6", "_sys");
        bytes += 4;
    }
    if (!PushArguments(routine, args, true, code, bytes)) {
        emitter_.Discard(top);
        return "";
    }
    code += CallCode(routine);
    code += emitter_.Release(bytes);
    if (saves) {
        code += emitter_.Pop(size, "d2");
        code += emitter_.Pop(size, "d1");
    }
    code += ReleaseStringBuffers(routine.stringParamCount);
    return code;
}

std::string Build::CompileStringFunctionCall(int function, std::string_view textView) {
    const std::string text(textView);
    const RoutineEntry routine = FunctionTable[function];
    const std::size_t open = text.find('(');
    const int top = Locals.Top();
    std::string code = ReserveStringBuffers(routine.stringParamCount);
    // a0 is saved first and restored after the call, under the a6 slot and the arguments.
    code += emitter_.PushLong("a0", "_sys");
    const std::size_t close = ClosingParen(text, open + 1);
    if (close >= text.size()) {
        Fail("Missing: \")\"", KindExpressionError);
        emitter_.Discard(top);
        return "";
    }
    const std::vector<std::string> args =
        ArgumentsLastFirst(StripBlanks(text.substr(open + 1, close - open - 1)));
    if (static_cast<int>(args.size()) != routine.ParamCount()) {
        Fail("Wrong number of arguments", KindExpressionError);
        emitter_.Discard(top);
        return "";
    }
    // The a6 pushed here becomes the callee's "@res" slot, the write position for the resulting
    // text.
    code += emitter_.PushLong("a6", "_sys");
    int bytes = 0;
    if (!PushArguments(routine, args, true, code, bytes)) {
        emitter_.Discard(top);
        return "";
    }
    code += CallCode(routine);
    // The extra 4 is the a6 slot, which is not counted in bytes.
    code += emitter_.Release(4 + bytes);
    code += emitter_.PopLong("a0");
    code += ReleaseStringBuffers(routine.stringParamCount);
    return code;
}

std::string Build::PushArgument(std::string_view argView, std::string_view typeView) {
    const std::string arg(argView);
    std::vector<TypeField> fields;
    for (const TypeField* f : TypeFields.Fields(typeView)) fields.push_back(*f);
    std::string code;
    // Fields are pushed in declaration order; the callee's HoldsSlots and CompileReturn rely on
    // this layout of the slots.
    for (const TypeField& f : fields) {
        const std::string argField = arg + "." + f.fieldName;
        if (f.fieldType == "Integer" || f.fieldType == "Long") {
            const int size = f.fieldType == "Integer" ? 2 : 4;
            code += CompileNumber(argField, f.fieldType, size);
            code += emitter_.Push(size, "d1");
        } else if (f.fieldType == "String") {
            // A String field is passed as an address: a local's stack address, or the stored
            // address when the field is itself a parameter's slot.
            const int local = FindLocal(argField);
            if (local < Locals.Top()) {
                code += Emitter::Ins("move.l", "a7,a0");
                const int off = Locals.StackOffset(local);
                if (off != 0) code += Emitter::Ins("add.l", "#" + NumberText(off) + ",a0");
                // A field of a record parameter holds the text's address: pass that on.
                if (Locals[local].indirect) code += Emitter::Ins("move.l", "(a0),a0");
            } else if (FindPublic(argField) < Publics.Top()) {
                // A String field of a public record: its own label is its address.
                code += Emitter::Ins("lea.l", UserLabel(ToLower(argField)) + "(pc),a0");
            } else {
                Fail("Undeclared:" + argField, KindExpressionError);
                // Returns the code built so far after the failure, and the caller sees the error
                // through errorCount_.
                return code;
            }
            code += emitter_.PushLong("a0", "_sysadr");
        } else {
            // Nested record fields recurse with the longer name, such as "p.pos".
            code += PushArgument(argField, f.fieldType);
        }
    }
    return code;
}

}  // namespace qor::compiler
