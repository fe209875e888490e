// The tree walker: frames of cells, Integer arithmetic on 16 bits and Long on 32 with
// wrap-around, Strings of at most 49 characters, calls with the language's argument order (last
// argument first), and the built-ins with the calculator's random generator.
#include "core/interp/Interpreter.h"

#include <cstdio>
#include <limits>

#include "core/compiler/Scanning.h"
#include "core/interp/Parser.h"
#include "core/project/Project.h"

namespace qor::interp {

namespace {

// The longest text a String buffer keeps; Materialise, Prefix and InputString all cut to it.
constexpr std::size_t MaxStringLength = 49;
// A Long multiplier or quotient beyond plus or minus this bound adds a note.
constexpr int64_t LoopNoteLimit = 10000;

// One stored value. Records hold their fields in `items`, arrays their elements; a String field
// of a record parameter refers to the caller's field (`ref`), which is how records are passed.
struct Cell {
    Base base = Base::None;
    // False until a value is stored; globals and array cells start true.
    bool init = false;
    int32_t number = 0;
    std::string text;
    std::vector<Cell> items;
    // Non-empty only for arrays, one entry per dimension; elements are stored row-major in items.
    std::vector<int> sizes;  // arrays
    // Set only on String fields of a record parameter, pointing at the caller's field.
    Cell* ref = nullptr;

    // Follows ref links to the cell that holds the value, so reads and writes through a parameter
    // reach the caller's field.
    Cell& Target() { return ref != nullptr ? ref->Target() : *this; }
};

int32_t Wrap(int64_t v, bool isLong) {
    // Keeps the low 32 or 16 bits as two's complement. For an Integer, 32767 + 1 = 32768 becomes
    // -32768.
    return isLong ? static_cast<int32_t>(static_cast<uint32_t>(v))
                  : static_cast<int16_t>(static_cast<uint16_t>(v));
}

bool IsLong(const Type& t) { return t.base == Base::Long; }

// Text as a String buffer holds it: at most 49 characters, up to the first zero byte.
std::string Materialise(std::string raw) {
    // Cut to 49 characters first, then at the first zero byte, so "AB\0CD" becomes "AB".
    if (raw.size() > MaxStringLength) raw.resize(MaxStringLength);
    const std::size_t zero = raw.find('\0');
    if (zero != std::string::npos) raw.resize(zero);
    return raw;
}

struct Value {
    // Holds a result of any type; only the member matching the type is read.
    int32_t number = 0;
    std::string text;  // raw String result (not yet cut to a buffer)
    Cell record;
};

class Machine {
public:
    Machine(const Program& program, const Options& options, Result& result)
        : p_(program), options_(options), result_(result) {
        // Globals are built zeroed, so they read as 0 or empty before any assignment, while locals
        // start uninitialised.
        for (const auto& g : p_.globals) globals_.push_back(MakeCell(g->type, true, g->sizes));
    }

    void RunMain() {
        Frame frame;
        frame.routine = p_.main;
        for (const auto& v : p_.main->locals) frame.cells.push_back(MakeCell(v->type, false, {}));
        // Main's frame counts as depth 1 against maxDepth.
        frames_ = 1;
        ExecBlock(p_.main->body, frame);
    }

private:
    struct Frame {
        const Routine* routine = nullptr;
        std::vector<Cell> cells;
        Value result;
        bool returned = false;
        bool hasResult = false;
    };

    [[noreturn]] void Halt(Ending ending, const std::string& message) {
        // The Stop carries the ending plus the module and line of the statement running. Before
        // any statement has run, these are empty and 0.
        throw Stop{ending, message, where_ != nullptr ? where_->module : "",
                   where_ != nullptr ? where_->line : 0};
    }

    void Step() {
        // Statements, loop passes and calls each cost a step; going past maxSteps ends the run
        // with OutOfSteps.
        if (++result_.steps > options_.maxSteps)
            Halt(Ending::OutOfSteps, "the step budget ran out");
    }

    Cell MakeCell(const Type& t, bool zeroed, const std::vector<int>& sizes) {
        Cell c;
        c.base = t.base;
        c.init = zeroed;
        // An array gets one element cell per position, where the count is the product of the
        // sizes, for example 3 x 4 = 12. The array cell itself counts as initialised.
        if (!sizes.empty()) {
            std::size_t count = 1;
            for (int s : sizes) count *= static_cast<std::size_t>(s);
            c.sizes = sizes;
            c.items.assign(count, MakeCell(t, zeroed, {}));
            c.init = true;
            return c;
        }
        if (t.base == Base::Record) {
            // Record fields are built recursively from the record type's field list.
            for (const Field& f : p_.types[static_cast<std::size_t>(t.record)].fields)
                c.items.push_back(MakeCell(f.type, zeroed, {}));
        }
        return c;
    }

    // --- places ---

    Cell& Resolve(const Ref& ref, Frame& frame) {
        // A variable is found by slot, in the globals or in the current frame.
        Cell* c = ref.var->global ? &globals_[static_cast<std::size_t>(ref.var->slot)]
                                  : &frame.cells[static_cast<std::size_t>(ref.var->slot)];
        if (!ref.indices.empty()) {
            // Only DeclareArray or the global setup give an array its sizes, so an array cell
            // without them has not been declared yet.
            if (c->sizes.empty())
                Halt(Ending::Undefined,
                     "array " + ref.var->name + " used before its declaration ran");
            std::vector<int32_t> idx;
            // Indices are evaluated as Integer.
            for (const auto& e : ref.indices) idx.push_back(Number(*e, false, frame));
            std::size_t offset = 0;
            for (std::size_t k = 0; k < idx.size(); ++k) {
                if (idx[k] < 0 || idx[k] >= c->sizes[k])
                    Halt(Ending::Undefined,
                         "index " + std::to_string(idx[k]) + " outside array " + ref.var->name);
                // Row-major offset: sizes {3, 4} and indices (2, 1) give 2 * 4 + 1 = 9.
                offset = offset * static_cast<std::size_t>(c->sizes[k]) +
                         static_cast<std::size_t>(idx[k]);
            }
            c = &c->items[offset];
        }
        // Each field step goes through Target, so a field of a bound record parameter resolves in
        // the caller's record.
        for (int f : ref.fields) c = &c->Target().items[static_cast<std::size_t>(f)];
        return c->Target();
    }

    Cell& Read(const Ref& ref, Frame& frame) {
        Cell& c = Resolve(ref, frame);
        // A record counts as set only when every field is; see Initialised.
        if (!Initialised(c))
            Halt(Ending::Undefined, "read of " + ref.var->name + " before it was given a value");
        return c;
    }

    static bool Initialised(Cell& c) {
        Cell& t = c.Target();
        // Arrays of records have sizes, so they fall through to the array cell's own init, which
        // MakeCell sets.
        if (t.base == Base::Record && t.sizes.empty()) {
            for (Cell& item : t.items)
                if (!Initialised(item)) return false;
            return true;
        }
        return t.init;
    }

    void Store(Cell& c, const Value& v, const Type& t) {
        // Strings are cut to buffer form. Numbers are stored as given, since Number has already
        // wrapped them to the target width.
        if (t.base == Base::String)
            c.text = Materialise(v.text);
        else if (t.base == Base::Record)
            CopyRecord(c, v.record);
        else
            c.number = v.number;
        c.init = true;
    }

    // Writes through Target on both sides, so a bound String field is written in the caller. init
    // is copied too, so an unset field stays unset.
    static void CopyRecord(Cell& to, const Cell& from) {
        for (std::size_t k = 0; k < to.items.size(); ++k) {
            Cell& dst = to.items[k].Target();
            const Cell& src = const_cast<Cell&>(from.items[k]).Target();
            if (dst.base == Base::Record)
                CopyRecord(dst, src);
            else {
                dst.number = src.number;
                dst.text = src.text;
                dst.init = src.init;
            }
        }
    }

    // --- expressions ---

    int32_t Number(const Expr& e, bool isLong, Frame& frame) {
        switch (e.kind) {
            case Expr::Kind::Number:
                // A literal is wrapped to the width in use: 40000 as an Integer gives -25536.
                return Wrap(e.number, isLong);
            case Expr::Kind::Place:
                return Read(e.place, frame).number;
            case Expr::Kind::Call:
                return Call(*e.routine, e.args, frame).number;
            case Expr::Kind::Binary: {
                // Both operands are evaluated left then right, at the width of the result.
                const int64_t a = Number(*e.args[0], isLong, frame);
                const int64_t b = Number(*e.args[1], isLong, frame);
                switch (e.op) {
                    case '+':
                        return Wrap(a + b, isLong);
                    case '-':
                        return Wrap(a - b, isLong);
                    case '*':
                        return Multiply(a, b, isLong);
                    default:
                        // Any operator other than + - * is taken as division.
                        return Divide(a, b, isLong);
                }
            }
            default:
                // Text, Concat and any other non-numeric kind end here.
                Halt(Ending::Refused, "a String where a number is expected");
        }
    }

    int32_t Multiply(int64_t a, int64_t b, bool isLong) {
        if (isLong) {
            if (a == std::numeric_limits<int32_t>::min() ||
                b == std::numeric_limits<int32_t>::min())
                result_.notes.insert(notes::LongSmallest);
            if (b > LoopNoteLimit || b < -LoopNoteLimit)
                result_.notes.insert(notes::LongProductLoop);
        }
        // The product is formed in 64 bits and then wrapped: Integer 300 * 300 = 90000 gives
        // 24464. The notes above are only recorded for Long.
        return Wrap(a * b, isLong);
    }

    // Truncating division; a zero divisor gives 0.
    int32_t Divide(int64_t a, int64_t b, bool isLong) {
        if (b == 0) {
            // The note names the width of the division that met the zero.
            result_.notes.insert(isLong ? notes::LongDivisionByZero : notes::IntegerDivisionByZero);
            return 0;
        }
        if (isLong) {
            if (a == std::numeric_limits<int32_t>::min() ||
                b == std::numeric_limits<int32_t>::min())
                result_.notes.insert(notes::LongSmallest);
            if (a / b > LoopNoteLimit || a / b < -LoopNoteLimit)
                result_.notes.insert(notes::LongQuotientLoop);
            // For example, 2000000000 / 200000000 gives a sum of 2.2e9, above 2147483647, so it is
            // noted.
            if ((a < 0 ? -a : a) + (b < 0 ? -b : b) > std::numeric_limits<int32_t>::max())
                result_.notes.insert(notes::LongLargeDivision);
        }
        // C++ division truncates toward zero: -7 / 2 gives -3.
        return Wrap(a / b, isLong);
    }

    // A String expression as written into a buffer, before the buffer's limit is applied.
    std::string Raw(const Expr& e, Frame& frame) {
        switch (e.kind) {
            case Expr::Kind::Text:
                return e.text;
            case Expr::Kind::Concat: {
                std::string out;
                for (const auto& piece : e.args) {
                    out += Raw(*piece, frame);
                    // After each piece the text is capped at four buffers (196 characters), so a
                    // long chain cannot grow without bound. Materialise cuts it to 49 later.
                    if (out.size() > 4 * MaxStringLength) out.resize(4 * MaxStringLength);
                }
                return out;
            }
            case Expr::Kind::Place:
                if (e.type.base == Base::String) return Read(e.place, frame).text;
                break;
            case Expr::Kind::Call:
                if (e.type.base == Base::String) return Call(*e.routine, e.args, frame).text;
                break;
            default:
                break;
        }
        // A numeric expression in a String context becomes decimal text, for example 5 becomes
        // "5". Number halts when it is not numeric.
        return std::to_string(Number(e, IsLong(e.type), frame));  // a number as decimal text
    }

    // --- conditions ---

    bool Holds(const Condition& c, Frame& frame) {
        switch (c.kind) {
            case Condition::Kind::Or:
                // Or and And stop at the first deciding part, so calls in later parts are not run.
                for (const auto& p : c.parts)
                    if (Holds(*p, frame)) return true;
                return false;
            case Condition::Kind::And:
                for (const auto& p : c.parts)
                    if (!Holds(*p, frame)) return false;
                return true;
            case Condition::Kind::Not:
                return !Holds(*c.parts[0], frame);
            case Condition::Kind::Key:
                // A key test ends the run as NotModelled.
                Halt(Ending::NotModelled, "key tests read the keyboard matrix");
            case Condition::Kind::Compare:
                break;
        }
        bool equal = false;
        int order = 0;
        if (c.type.base == Base::String) {
            // Both sides are cut to buffer form before comparing, so "AB\0X" equals "AB".
            const std::string a = Materialise(Raw(*c.left, frame));
            equal = a == Materialise(Raw(*c.right, frame));
        } else if (c.type.base == Base::Record) {
            // Both records must be fully set, because Read halts otherwise.
            equal = SameRecord(Read(c.left->place, frame), Read(c.right->place, frame));
        } else {
            const int32_t a = Number(*c.left, IsLong(c.type), frame);
            const int32_t b = Number(*c.right, IsLong(c.type), frame);
            equal = a == b;
            // The order is taken on the wrapped values.
            order = a < b ? -1 : a > b ? 1 : 0;
        }
        if (c.op == "=") return equal;
        if (c.op == "<>") return !equal;
        if (c.op == "<") return order < 0;
        if (c.op == ">") return order > 0;
        if (c.op == "<=") return order <= 0;
        // The only operator left is ">=".
        return order >= 0;
    }

    static bool SameRecord(const Cell& a, const Cell& b) {
        for (std::size_t k = 0; k < a.items.size(); ++k) {
            const Cell& x = const_cast<Cell&>(a.items[k]).Target();
            const Cell& y = const_cast<Cell&>(b.items[k]).Target();
            // Non-record fields compare both number and text, each read through Target.
            const bool same = x.base == Base::Record ? SameRecord(x, y)
                                                     : x.number == y.number && x.text == y.text;
            if (!same) return false;
        }
        return true;
    }

    // --- calls ---

    Value Call(const Routine& r, const std::vector<ExprPtr>& args, Frame& caller) {
        // Every call costs one step, built-ins included.
        Step();
        // Arguments are evaluated from the last to the first, as they are pushed. A record's
        // numbers are copied when it is pushed: a call among the later-evaluated (earlier)
        // arguments that changes them does not reach the routine.
        std::vector<Value> values(args.size());
        std::vector<Cell> records(args.size());
        // Counting k-- > 0 runs from the last argument down to index 0 without unsigned
        // wrap-around.
        for (std::size_t k = args.size(); k-- > 0;) {
            const Type& t = r.params[k]->type;
            if (t.base == Base::Record) {
                // A fresh cell is bound now, so its numbers are taken at push time while its
                // String fields point back at the caller.
                records[k] = MakeCell(t, false, {});
                BindRecord(records[k], Read(args[k]->place, caller));
            } else if (t.base == Base::String)
                values[k].text = Materialise(Raw(*args[k], caller));
            else
                values[k].number = Number(*args[k], IsLong(t), caller);
        }
        // Built-ins get only the values: no frame, and no depth is counted.
        if (r.builtin != Builtin::None) return Builtin(r, values);
        Frame frame;
        frame.routine = &r;
        for (const auto& v : r.locals) frame.cells.push_back(MakeCell(v->type, false, {}));
        for (std::size_t k = 0; k < args.size(); ++k) {
            // Parameter k is taken to be local slot k.
            Cell& c = frame.cells[k];
            if (r.params[k]->type.base == Base::Record)
                BindRecord(c, records[k]);
            else
                Store(c, values[k], r.params[k]->type);
        }
        // Depth is counted only after the arguments are evaluated; going past maxDepth ends the
        // run as Undefined.
        if (++frames_ > options_.maxDepth)
            Halt(Ending::Undefined, "calls nested deeper than the stack allows");
        // The caller's statement is put back, so a later halt reports the caller's line.
        const Statement* saved = where_;
        ExecBlock(r.body, frame);
        where_ = saved;
        --frames_;
        // A function that ends without a Return carrying a value halts the run.
        if (r.function && !frame.hasResult)
            Halt(Ending::Undefined, "function " + r.name + " ended without a value");
        return std::move(frame.result);
    }

    // Integer and Long fields are copied; String fields stay the caller's own.
    static void BindRecord(Cell& param, Cell& arg) {
        for (std::size_t k = 0; k < param.items.size(); ++k) {
            Cell& p = param.items[k];
            Cell& a = arg.items[k].Target();
            if (p.base == Base::Record)
                BindRecord(p, a);
            else if (p.base == Base::String)
                p.ref = &a;
            else {
                p.number = a.number;
                // Numbers are copied together with their set flag, so an unset field stays unset
                // in the routine.
                p.init = a.init;
            }
        }
    }

    // --- statements ---

    void ExecBlock(const Block& block, Frame& frame) {
        for (const auto& st : block) {
            Exec(*st, frame);
            // A Return, in this block or a nested one, stops the remaining statements.
            if (frame.returned) return;
        }
    }

    void Exec(const Statement& st, Frame& frame) {
        // where_ is set before Step, so an OutOfSteps halt names this statement.
        where_ = &st;
        Step();
        switch (st.kind) {
            case Statement::Kind::Assign:
                return Assign(st, frame);
            case Statement::Kind::DeclareArray:
                return DeclareArray(st, frame);
            case Statement::Kind::Call:
                Call(*st.routine, st.args, frame);
                // The call moved where_ into the routine, so it is pointed back at this statement.
                where_ = &st;
                return;
            case Statement::Kind::If:
                for (std::size_t k = 0; k < st.conditions.size(); ++k) {
                    // Only the first condition that holds runs its block. The else block, when
                    // present, is the last one.
                    if (Holds(*st.conditions[k], frame)) return ExecBlock(st.blocks[k], frame);
                }
                if (st.hasElse) ExecBlock(st.blocks.back(), frame);
                return;
            case Statement::Kind::Do:
                return Do(st, frame);
            case Statement::Kind::For:
                return For(st, frame);
            case Statement::Kind::Return:
                return Return(st, frame);
            // Other statement kinds do nothing.
            default:
                return;
        }
    }

    // The place is found first (its indices evaluated once), then the value, then the store.
    void Assign(const Statement& st, Frame& frame) {
        Cell& target = Resolve(st.target, frame);
        Value v;
        const Type& t = st.target.type;
        if (t.base == Base::String)
            v.text = Raw(*st.value, frame);
        else if (t.base == Base::Record)
            v.record = RecordValue(*st.value, frame);
        else
            v.number = Number(*st.value, IsLong(t), frame);
        Store(target, v, t);
    }

    Cell RecordValue(const Expr& e, Frame& frame) {
        // A record value is either a function's result or a place, and a place must be fully set.
        if (e.kind == Expr::Kind::Call) return Call(*e.routine, e.args, frame).record;
        return Read(e.place, frame);
    }

    void DeclareArray(const Statement& st, Frame& frame) {
        std::vector<int> sizes;
        for (const auto& d : st.dims) {
            // Dimensions are evaluated as Integer; any below 1 halts the run.
            const int32_t n = Number(*d, false, frame);
            if (n < 1)
                Halt(Ending::Undefined,
                     "array " + st.target.var->name + " sized " + std::to_string(n));
            sizes.push_back(n);
        }
        int64_t count = 1;
        for (int s : sizes) count *= s;
        // The count is taken in 64 bits. A total above 16000 elements halts, for example 200 x 100
        // = 20000.
        if (count > 16000) Halt(Ending::Undefined, "array " + st.target.var->name + " too large");
        // The array is built in the frame's cells at the variable's slot.
        Cell& c = frame.cells[static_cast<std::size_t>(st.target.var->slot)];
        c = MakeCell(st.target.type, false, sizes);
        // Every element starts unset, so it must be stored before it is read.
        for (Cell& item : c.items) item.init = false;
    }

    void Do(const Statement& st, Frame& frame) {
        for (;;) {
            // Each pass costs a step, so an endless loop ends with OutOfSteps.
            Step();
            // With testFirst the condition is checked before each pass. Otherwise it is checked
            // after the body, so the body runs at least once.
            if (st.testFirst && !Holds(*st.conditions[0], frame)) return;
            ExecBlock(st.blocks[0], frame);
            if (frame.returned) return;
            // where_ is pointed back at the loop, so a halt in the condition names it.
            where_ = &st;
            if (!st.testFirst && !Holds(*st.conditions[0], frame)) return;
        }
    }

    // The end and the step are evaluated again before every pass; a step of 0 counts as negative.
    void For(const Statement& st, Frame& frame) {
        const bool isLong = IsLong(st.target.type);
        // The start value is stored and marked set. Resolve is called twice, so the target's
        // indices are evaluated twice.
        Resolve(st.target, frame).number = Number(*st.value, isLong, frame);
        Resolve(st.target, frame).init = true;
        for (;;) {
            Step();
            where_ = &st;
            // The direction is decided on each pass; a step of 0 is not above 0, so the loop runs
            // while the counter is at least the end.
            const bool up =
                st.step == nullptr || Number(*st.step, IsLong(st.step->type), frame) > 0;
            const int32_t v = Read(st.target, frame).number;
            const int32_t end = Number(*st.end, isLong, frame);
            // FOR i = 1 TO 3 runs passes at 1, 2 and 3; at 4, v > end ends the loop.
            if (up ? v > end : v < end) return;
            ExecBlock(st.blocks[0], frame);
            if (frame.returned) return;
            where_ = &st;
            // The counter is read after the body, so changes the body makes to it count. The sum
            // is wrapped to the counter's width.
            const int32_t now = Read(st.target, frame).number;
            const int32_t step = st.step == nullptr ? 1 : Number(*st.step, isLong, frame);
            Resolve(st.target, frame).number = Wrap(int64_t{now} + step, isLong);
        }
    }

    void Return(const Statement& st, Frame& frame) {
        const Routine& r = *frame.routine;
        if (st.value != nullptr) {
            // The value is stored according to the routine's result type. A Return without a value
            // only sets returned.
            if (r.result.base == Base::String)
                frame.result.text = Raw(*st.value, frame);
            else if (r.result.base == Base::Record)
                frame.result.record = Read(st.value->place, frame);
            else
                frame.result.number = Number(*st.value, IsLong(r.result), frame);
            frame.hasResult = true;
        }
        frame.returned = true;
        // A Return in main ends the whole run through Stop, and Run records it as Returned.
        if (r.main) throw Stop{Ending::Returned, "", "", 0};
    }

    // --- built-ins ---

    void Trace(const std::string& line) { result_.trace.push_back(line); }

    uint16_t NextKey() {
        if (keyIndex_ >= options_.keys.size())
            Halt(Ending::WaitingForKey, "the program waits for a key and none is left");
        // Keys are used in the order given in the options, and each one is traced.
        const uint16_t key = options_.keys[keyIndex_++];
        Trace("ngetchx -> " + std::to_string(key));
        return key;
    }

    int16_t Rand() {
        // A linear congruential step from a state that starts at 1 for each Machine, so every run
        // gets the same sequence. The result is 15 bits, 0 to 32767.
        randState_ = randState_ * 1103515245u + 12345u;
        return static_cast<int16_t>((randState_ >> 8) & 0x7FFF);
    }

    static std::string Words(const std::vector<Value>& v) {
        std::string s;
        // Each number is written with a leading space, for example " 1 2".
        for (const Value& x : v) s += " " + std::to_string(x.number);
        return s;
    }

    static int32_t ParseDecimal(const std::string& s, bool isLong) {
        // Takes an optional leading minus, then digits up to the first non-digit. "12ab" gives 12
        // and "x" gives 0.
        std::size_t i = s.size() > 0 && s[0] == '-' ? 1 : 0;
        int64_t n = 0;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
            n = Wrap(n * 10 + (s[i] - '0'), isLong);
        return Wrap(s.size() > 0 && s[0] == '-' ? -n : n, isLong);
    }

    static std::string Prefix(const std::string& s, int32_t n) {
        // n of 0 or less gives empty text; otherwise at most n characters and never more than 49.
        return n <= 0 ? ""
                      : s.substr(
                            0, std::min<std::size_t>(static_cast<std::size_t>(n), MaxStringLength));
    }

    Value Builtin(const Routine& r, std::vector<Value>& a) {
        Value v;
        switch (r.builtin) {
            case Builtin::Locate:
                Trace("DrawStr " + std::to_string(a[0].number) + " " + std::to_string(a[1].number) +
                      " " + QuoteTraceText(a[2].text) + " " + std::to_string(a[3].number));
                break;
            case Builtin::Line:
                Trace("DrawLine" + Words(a));
                break;
            case Builtin::DrawPixel:
                Trace("DrawPix" + Words(a));
                break;
            case Builtin::Font:
                Trace("FontSetSys" + Words(a));
                break;
            case Builtin::Clear:
                Trace("ScreenClear");
                break;
            case Builtin::ClearAll:
                // ClearAll is traced as two clears.
                Trace("ScreenClear"), Trace("ScreenClear");
                break;
            case Builtin::ContrastUp:
                Trace("OSContrastUp");
                break;
            case Builtin::ContrastDown:
                Trace("OSContrastDn");
                break;
            case Builtin::Wait:
                // Wait is traced as freeing timer 6 and registering it again with the arguments.
                Trace("OSFreeTimer 6"), Trace("OSRegisterTimer 6" + Words(a));
                break;
            case Builtin::WaitKey:
                NextKey();
                break;
            case Builtin::GetKey:
                // The key is read as a 16-bit signed value, so codes above 32767 come out
                // negative.
                v.number = static_cast<int16_t>(NextKey());
                break;
            case Builtin::Rand:
                v.number = Rand();
                break;
            case Builtin::Random:
                // Scales Rand (0..32767) by the argument: with 10, 32767 * 10 / 32768 gives at
                // most 9, so the results are 0 to 9.
                v.number = Wrap(int64_t{Rand()} * static_cast<int16_t>(a[0].number) / 32768, false);
                break;
            case Builtin::AbsInt:
                // Worked in 16 bits, so -32768 wraps back to -32768.
                v.number = Wrap(a[0].number < 0 ? -int64_t{a[0].number} : a[0].number, false);
                break;
            case Builtin::Len:
                v.number = static_cast<int32_t>(a[0].text.size());
                break;
            case Builtin::ValInt:
                v.number = ParseDecimal(a[0].text, false);
                break;
            case Builtin::ValLong:
                v.number = ParseDecimal(a[0].text, true);
                break;
            case Builtin::Chr:
                // Only the low byte is kept: 321 gives the character 65.
                v.text = std::string(1, static_cast<char>(a[0].number & 0xFF));
                break;
            case Builtin::Left:
                v.text = Prefix(a[0].text, a[1].number);
                break;
            case Builtin::Right: {
                const auto n =
                    std::min<int32_t>(a[1].number, static_cast<int32_t>(a[0].text.size()));
                v.text = Prefix(
                    n <= 0 ? "" : a[0].text.substr(a[0].text.size() - static_cast<std::size_t>(n)),
                    n);
                break;
            }
            case Builtin::Mid: {
                // The position is 1-based, and any value below 2 starts at the first character.
                // "HELLO", 2, 3 gives "ELL".
                const std::size_t skip =
                    a[1].number < 2 ? 0 : static_cast<std::size_t>(a[1].number - 1);
                v.text =
                    Prefix(skip >= a[0].text.size() ? "" : a[0].text.substr(skip), a[2].number);
                break;
            }
            case Builtin::InputString:
                v.text = InputString(a[0].number, a[1].number);
                break;
            case Builtin::Silent:
            case Builtin::Message:
                // These return the default Value: 0 and empty text.
                break;
            default:
                // Any other built-in ends the run as NotModelled.
                Halt(Ending::NotModelled, r.name + " is not modelled");
        }
        return v;
    }

    // ENTER ends, BACKSPACE (257) takes the last character back, keys beyond 255 are ignored.
    std::string InputString(int32_t x, int32_t y) {
        std::string typed;
        for (;;) {
            // The typed text is echoed before each key read, so the trace shows every state of the
            // field.
            Trace("DrawStr " + std::to_string(x) + " " + std::to_string(y) + " " +
                  QuoteTraceText(typed) + " 4");
            const uint16_t key = NextKey();
            if (key == 13) return typed;
            if (key == 257) {
                if (!typed.empty()) typed.pop_back();
            } else if (key <= 255 && typed.size() < MaxStringLength) {
                typed.push_back(static_cast<char>(key));
            }
        }
    }

    const Program& p_;
    const Options& options_;
    Result& result_;
    std::vector<Cell> globals_;
    const Statement* where_ = nullptr;
    int frames_ = 0;
    std::size_t keyIndex_ = 0;
    // Seeded at 1 for each Machine, so Rand repeats the same sequence on every run.
    uint32_t randState_ = 1;
};

Result Run(const std::vector<Module>& modules, const std::vector<std::string>& spriteTypes,
           const Options& options) {
    Result result;
    Program program;
    // A Stop thrown while parsing or running becomes the result's ending, message, module and
    // line.
    try {
        ParseProgram(modules, spriteTypes, program);
        Machine machine(program, options, result);
        machine.RunMain();
        // Reaching the end of main without a Return also counts as Returned.
        result.ending = Ending::Returned;
    } catch (const Stop& stop) {
        result.ending = stop.ending;
        result.message = stop.message;
        result.module = stop.module;
        result.line = stop.line;
    }
    return result;
}

}  // namespace

Result Interpret(const std::vector<Module>& modules, const Options& options) {
    // No sprite type names are passed to the parser.
    return Run(modules, {}, options);
}

// The map display macros draw from map files and declare locals of their own in the routine
// that calls them: a program that calls one is not modelled.
bool CallsMapMacro(const std::vector<Module>& modules, const std::vector<std::string>& macros) {
    for (const Module& m : modules) {
        // The first word of each statement is compared, ignoring case, with every map macro's file
        // name.
        for (const auto& line : compiler::ScanStatements(m.text)) {
            for (const std::string& macro : macros)
                if (compiler::EqualsIgnoreCase(compiler::FirstWord(line.text), macro)) return true;
        }
    }
    return false;
}

Result Interpret(const Project& project, const Options& options) {
    std::vector<Module> modules;
    std::vector<std::string> sprites, macros;
    // Files are read in number order, so modules keep that order.
    for (int n = 1; n <= MaxFiles; ++n) {
        const ProjectFile& f = project.File(n);
        if (f.IsFree()) continue;
        if (f.Kind == FileKind::Module) modules.push_back({f.Name, f.Text});
        if (f.Kind == FileKind::Sprite) sprites.push_back(f.Name);
        if (f.Kind == FileKind::AutomationInit || f.Kind == FileKind::AutomationRender)
            macros.push_back(f.Name);
    }
    // The check runs before parsing, so such a program gives NotModelled with no trace.
    if (CallsMapMacro(modules, macros)) {
        Result r;
        r.ending = Ending::NotModelled;
        r.message = "map display macros are not modelled";
        return r;
    }
    return Run(modules, sprites, options);
}

const char* EndingName(Ending ending) {
    switch (ending) {
        case Ending::Returned:
            return "returned";
        case Ending::WaitingForKey:
            return "waiting for a key";
        case Ending::Refused:
            return "refused";
        case Ending::Undefined:
            return "undefined";
        case Ending::OutOfSteps:
            return "out of steps";
        case Ending::NotModelled:
            return "not modelled";
    }
    // Reached only for a value outside the listed endings.
    return "";
}

bool IsComparedTraceLine(std::string_view line) {
    static constexpr std::string_view kRoutines[] = {
        "DrawStr", "DrawLine",     "DrawPix",      "FontSetSys",  "ScreenClear",
        "ngetchx", "OSContrastUp", "OSContrastDn", "OSFreeTimer", "OSRegisterTimer"};
    // The routine name is the text up to the first space, or the whole line when there is none.
    const std::string_view word = line.substr(0, line.find(' '));
    for (const std::string_view r : kRoutines)
        if (word == r) return true;
    return false;
}

std::vector<std::string> ComparedTrace(const std::vector<std::string>& trace) {
    std::vector<std::string> out;
    // Lines keep their order; any other lines are dropped.
    for (const std::string& line : trace)
        if (IsComparedTraceLine(line)) out.push_back(line);
    return out;
}

}  // namespace qor::interp
