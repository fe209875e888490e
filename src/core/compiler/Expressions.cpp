// Integer and Long expressions: the word and long compilers, factors, array elements, types.
#include <string>

#include "core/compiler/Build.h"
#include "core/compiler/Scanning.h"

namespace qor::compiler {

namespace {

// text views the string passed to SplitAt, so a Piece is only valid while that string lives.
struct Piece {
    char op = 0;            // 0 for the first piece, else the operator in front of it
    std::string_view text;  // a view of the split text
};

// Splits text at the operators that next() finds; each piece after the first carries its operator.
template <typename Next>
std::vector<Piece> SplitAt(std::string_view text, Next next) {
    // next(text, from) gives the index of the next operator, or a value at or past the end; if it
    // returns 1 and then the end for "a+b", the pieces are {0,"a"} and {'+',"b"}.
    std::vector<Piece> pieces;
    std::size_t from = 0;
    char op = 0;
    for (;;) {
        // The first piece is scanned from its start so that a leading "(" is counted; later pieces
        // from just after their operator.
        const std::size_t at = next(text, from);
        // substr clamps an at past the end, so the last piece runs to the end of the text.
        pieces.push_back({op, text.substr(from, at - from)});
        if (at >= text.size()) break;
        op = text[at];
        from = at + 1;
    }
    return pieces;
}

// Signs written after an operator or in a row, at the top level of an expression without blanks:
// "a+-b" is "a-b", "a--b" is "a+b", "---1" is "-1", and a negative factor of a product or
// quotient is parenthesised ("l/-5" is "l/(0-5)"). A text without them is returned unchanged.
std::string FoldSigns(const std::string& e) {
    const auto isSign = [](char c) { return c == '+' || c == '-'; };
    bool needed = false;
    for (std::size_t i = 0; i + 1 < e.size() && !needed; ++i)
        needed = (isSign(e[i]) || e[i] == '*' || e[i] == '/') && isSign(e[i + 1]);
    if (!needed) return e;
    std::string out;
    int depth = 0;
    bool inString = false;
    bool afterOperator = true;  // at the start, or just after an operator
    char lastOperator = 0;
    std::size_t i = 0;
    while (i < e.size()) {
        const char c = e[i];
        if (c == '"') inString = !inString;
        // Only a run of signs at depth 0, outside a string, is folded.
        if (!inString && depth == 0 && isSign(c)) {
            std::size_t j = i;
            bool negative = false;
            while (j < e.size() && isSign(e[j])) negative = negative != (e[j++] == '-');
            // After an operand, the run becomes a single binary operator: in "a--b" the run is
            // positive, so '+' is written.
            if (!afterOperator) {
                out += negative ? '-' : '+';
                lastOperator = '+';
            } else if (lastOperator == '*' || lastOperator == '/') {
                // A positive run after '*' or '/' is dropped ("a*+b" becomes "a*b"), while a
                // negative one wraps the factor up to the next top-level operator, counted with
                // its own bracket depth: "l/-5" becomes "l/(0-5)".
                if (negative) {
                    std::size_t k = j;
                    int inner = 0;
                    for (; k < e.size(); ++k) {
                        const char d = e[k];
                        if (d == '(' || d == '[') ++inner;
                        if (d == ')' || d == ']') --inner;
                        if (inner == 0 && (isSign(d) || d == '*' || d == '/')) break;
                    }
                    out += "(0-" + e.substr(j, k - j) + ")";
                    afterOperator = false;
                    i = k;
                    continue;
                }
            } else if (j - i == 1) {
                out += c;  // one sign at the start stays as written
            } else if (negative) {
                out += '-';
            }
            afterOperator = true;
            i = j;
            continue;
        }
        if (!inString) {
            // The depth counts parentheses and brackets together, so signs inside either are
            // copied as written.
            if (c == '(' || c == '[') ++depth;
            if (c == ')' || c == ']') --depth;
        }
        out += c;
        // Only '*' and '/' at the top level set lastOperator, and it is read only while
        // afterOperator is true.
        if (!inString && depth == 0 && (c == '*' || c == '/')) {
            afterOperator = true;
            lastOperator = c;
        } else {
            afterOperator = false;
        }
        ++i;
    }
    return out;
}

bool IsArrayFactor(const std::string& f) {
    const auto b = f.find('[');
    const auto p = f.find('(');
    // "a[i]" is an array factor; "f(a[i])" is not, because its '(' comes first.
    return b != std::string::npos && (p == std::string::npos || b < p);
}

}  // namespace

std::string Build::CompileNumber(std::string_view expr, std::string_view typeName, int size) {
    // The guard lasts for the whole call, which recurses through parenthesised parts; a refusal,
    // or a type or size outside Integer/Long and 2/4, yields "" without a Fail here.
    const Nesting nesting(*this);
    if (!nesting.Ok()) return "";
    if (typeName != "Integer" && typeName != "Long") return "";
    if (size != 2 && size != 4) return "";
    std::string e = FoldSigns(StripBlanks(expr));
    // A leading sign gets a zero in front, so "-x" compiles as "0-x" and the first term is never
    // empty.
    if (!e.empty() && (e[0] == '+' || e[0] == '-')) e = "0" + e;
    return CompileArithmetic(e, size);
}

// The word compiler (size 2) and the long compiler (size 4).
std::string Build::CompileArithmetic(const std::string& expr, int size) {
    // The result ends in d1; with several terms, each term is built in d2 and then added to or
    // subtracted from d1, while a lone term is built in d1 directly.
    const bool isLong = size == 4;
    const std::string type = isLong ? "Long" : "Integer";
    const std::string sfx = isLong ? ".l" : ".w";
    auto mv = [&](const std::string& ops) { return Emitter::Ins("move" + sfx, ops); };

    const std::vector<Piece> terms = SplitAt(expr, NextAddSub);
    const bool single = terms.size() == 1;
    std::string code;
    for (const Piece& term : terms) {
        const std::vector<Piece> factors = SplitAt(term.text, NextMulDiv);
        const bool singleFactor = factors.size() == 1;
        const std::string r = single ? "d1" : "d2";
        std::string operand;
        for (const Piece& factor : factors) {
            const std::string f(factor.text);
            if (f.empty()) {
                Fail("Syntax Error: an operator without its operand: " + expr, KindExpressionError);
                return "";
            }
            if (f[0] == '(') {
                const std::size_t close = ClosingParen(f, 1);
                const std::string inner = f.substr(1, close - 1);
                // d1 holds the product so far, or the sum of earlier terms; d2 also needs saving
                // only when this multi-factor term sits among other terms, because the inner
                // compile overwrites both, and its result is copied to d3 before they come back.
                const bool saveBoth = !(single || singleFactor);
                code += emitter_.Push(size, "d1");
                if (saveBoth) code += emitter_.Push(size, "d2");
                const int before = errorCount_;
                const std::string innerCode = CompileNumber(inner, type, size);
                if (errorCount_ != before) return "";
                code += innerCode;
                code += mv("d1,d3");
                if (saveBoth) code += emitter_.Pop(size, "d2");
                code += emitter_.Pop(size, "d1");
                operand = "d3";
            } else if (IsNumericLiteral(f)) {
                // A numeric literal is used as an immediate operand and needs no code.
                operand = "#" + f;
            } else {
                // An array element's offset code uses d2: keep the term accumulated there.
                const bool keepD2 = !single && !singleFactor && IsArrayFactor(f);
                // top lets Discard remove the pushed d2 entry from the model if the factor fails.
                const int top = Locals.Top();
                if (keepD2) code += emitter_.Push(size, "d2", "_sys");
                const int before = errorCount_;
                const std::string result = CompileFactor(f, type, size);
                if (result.empty() || errorCount_ != before) {
                    emitter_.Discard(top);
                    return "";
                }
                // A "trm:" result is an operand that can be used directly, such as a stack slot or
                // a label; any other result is code that leaves the value in d0.
                if (result.rfind("trm:", 0) == 0) {
                    operand = result.substr(4);
                } else {
                    code += result;
                    operand = "d0";
                }
                if (keepD2) code += emitter_.Pop(size, "d2");
            }
            // A term made of one factor skips r and is combined straight into d1 below.
            if (!single && singleFactor) continue;
            if (factor.op == 0)
                code += mv(operand + "," + r);
            else if (factor.op == '*')
                code +=
                    isLong ? LongMultiply(operand, r) : Emitter::Ins("muls.w", operand + "," + r);
            else if (isLong)
                code += LongDivide(operand, r);
            else
                code += IntegerDivide(operand, r);
        }
        if (single) continue;
        // For "a*b+c", the first term builds a*b in d2 and moves it to d1, and then "c" is added
        // straight from its operand.
        const std::string src = singleFactor ? operand : "d2";
        if (term.op == 0)
            code += mv(src + ",d1");
        else if (term.op == '+')
            code += Emitter::Ins("add" + sfx, src + ",d1");
        else
            code += Emitter::Ins("sub" + sfx, src + ",d1");
    }
    return code;
}

// r := r / operand in 16 bits; a zero divisor gives 0 as the Long division does, instead of the
// processor's trap. divs.w divides all 32 bits: the high word must carry the sign of the low one.
std::string Build::IntegerDivide(const std::string& operand, const std::string& r) {
    // ext.l copies the sign of the low word into the high word, so -6 divided by #4 yields -1
    // rather than a quotient of the unsigned 32-bit value.
    std::string c = Emitter::Ins("ext.l", r);
    // A literal divisor needs no run-time test: #0 is settled at compile time by storing 0.
    if (IsNumericLiteral(operand.substr(1)) && operand[0] == '#') {
        if (operand != "#0") return c + Emitter::Ins("divs.w", operand + "," + r);
        return c + Emitter::Ins("move.l", "#0," + r);
    }
    std::string divisor = operand;
    // A divisor that is not already in d0 or d3 is copied to d0, so that the test and the division
    // read the same register.
    if (operand != "d0" && operand != "d3") {
        c += Emitter::Ins("move.w", operand + ",d0");
        divisor = "d0";
    }
    // Each call takes a new etq number, which keeps its two labels unique.
    const int e = ++Labels.etq;
    const std::string divide = "_sysdiv" + NumberText(e);
    const std::string done = "_sysdivend" + NumberText(e);
    c += Emitter::Ins("tst.w", divisor);
    c += Emitter::Ins("bne", divide);
    c += Emitter::Ins("move.l", "#0," + r);
    c += Emitter::Ins("bra", done);
    c += Emitter::Label(divide);
    c += Emitter::Ins("divs.w", divisor + "," + r);
    c += Emitter::Label(done);
    return c;
}

// r := r * operand modulo 2^32 by shift and add over the 32 bits of the multiplier: the low half
// of the product is the same for signed and unsigned operands, so no sign handling is needed.
// d3, d4 and d5 are kept.
std::string Build::LongMultiply(const std::string& operand, const std::string& r) {
    // Three numbers are reserved, and the first two name the loop and skip labels.
    Labels.etq += 3;
    const int e = Labels.etq;
    const std::string step = "_sysMultEtq" + NumberText(e - 2);
    const std::string next = "_sysMultEtq" + NumberText(e - 1);
    std::string c;
    c += emitter_.PushLong(operand);  // read before a7 moves: it may address the stack
    c += emitter_.PushLong("d3");
    c += emitter_.PushLong("d4");
    c += emitter_.PushLong("d5");
    // After the four pushes, the operand's copy lies at 12(a7) above d5, d4 and d3; d3 takes the
    // multiplier, d4 the multiplicand, and d5 = 31 makes dbf run 32 times.
    c += Emitter::Ins("move.l", "12(a7),d3");
    c += Emitter::Ins("move.l", r + ",d4");
    c += Emitter::Ins("move.l", "#0," + r);
    c += Emitter::Ins("move.l", "#31,d5");
    c += Emitter::Label(step);
    // Each step doubles r and shifts the multiplier's top bit into carry, adding the multiplicand
    // when that bit is set: for 5 * 3, r stays 0 until bit 1 gives 5, and bit 0 then gives 10 + 5
    // = 15.
    c += Emitter::Ins("add.l", r + "," + r);
    c += Emitter::Ins("add.l", "d3,d3");
    c += Emitter::Ins("bcc", next);
    c += Emitter::Ins("add.l", "d4," + r);
    c += Emitter::Label(next);
    c += Emitter::Ins("dbf", "d5," + step);
    c += emitter_.PopLong("d5");
    c += emitter_.PopLong("d4");
    c += emitter_.PopLong("d3");
    // The operand copy is dropped without being read back.
    c += emitter_.Release(4);
    return c;
}

// r := r / operand truncating toward zero: an unsigned shift-and-subtract division of the
// magnitudes in 32 steps (the smallest Long's magnitude, 2^31, is right as an unsigned number),
// then the sign. A zero divisor gives 0. d3, d4 and d5 are kept.
std::string Build::LongDivide(const std::string& operand, const std::string& r) {
    // Six numbers are reserved for l[1] to l[6]; l[0] is unused.
    Labels.etq += 6;
    const int e = Labels.etq;
    std::string l[7];
    for (int k = 1; k <= 6; ++k) l[k] = "_syslabel" + NumberText(e - 6 + k);
    std::string c;
    c += emitter_.PushLong(operand);
    c += emitter_.PushLong(r);
    c += emitter_.PushLong("d3");
    c += emitter_.PushLong("d4");
    c += emitter_.PushLong("d5");
    c += Emitter::Ins("move.l", "#0,d5");
    // After the five pushes, d5, d4 and d3 lie at 0, 4 and 8, r's copy (the dividend) at 12, and
    // the operand (the divisor) at 16.
    const char* slots[2] = {"16(a7)", "12(a7)"};  // divisor, dividend
    // Each negative slot is negated in place and counted in d5, so an odd count means a negative
    // quotient: 7 / -2 divides 7 by 2 with a count of 1.
    for (int k = 0; k < 2; ++k) {
        c += Emitter::Ins("tst.l", slots[k]);
        c += Emitter::Ins("bge", l[k + 1]);
        c += Emitter::Ins("add.b", "#1,d5");
        c += Emitter::Ins("move.l", "#0,d3");
        c += Emitter::Ins("sub.l", std::string(slots[k]) + ",d3");
        c += Emitter::Ins("move.l", "d3," + std::string(slots[k]));
        c += Emitter::Label(l[k + 1]);
    }
    // r is cleared only after its value was pushed, and a zero divisor jumps straight to the end,
    // leaving 0.
    c += Emitter::Ins("move.l", "#0," + r);
    c += Emitter::Ins("tst.l", "16(a7)");
    c += Emitter::Ins("beq", l[6]);
    c += Emitter::Ins("move.l", "12(a7),d3");  // dividend bits, shifted out from the top
    c += Emitter::Ins("move.l", "d5,12(a7)");  // the sign count waits in the dividend's slot
    c += Emitter::Ins("move.l", "#0,d4");      // remainder
    c += Emitter::Ins("move.l", "#31,d5");
    c += Emitter::Label(l[3]);
    // Each step doubles the quotient and the remainder, moves the dividend's top bit into the
    // remainder, and sets the quotient bit tentatively; a borrow (carry set) from the subtraction
    // means the divisor did not fit.
    c += Emitter::Ins("add.l", r + "," + r);
    c += Emitter::Ins("add.l", "d4,d4");
    c += Emitter::Ins("add.l", "d3,d3");
    c += Emitter::Ins("bcc", l[4]);
    c += Emitter::Ins("add.l", "#1,d4");
    c += Emitter::Label(l[4]);
    c += Emitter::Ins("add.l", "#1," + r);
    c += Emitter::Ins("sub.l", "16(a7),d4");
    c += Emitter::Ins("bcc", l[5]);
    c += Emitter::Ins("add.l", "16(a7),d4");  // the divisor did not fit: undo
    c += Emitter::Ins("sub.l", "#1," + r);
    c += Emitter::Label(l[5]);
    c += Emitter::Ins("dbf", "d5," + l[3]);
    // The low bit of the saved count gives the sign: 7 / -2 yields 3, and the count of 1 turns it
    // into -3, which truncates toward zero.
    c += Emitter::Ins("move.l", "12(a7),d5");
    c += Emitter::Ins("and.b", "#1,d5");
    c += Emitter::Ins("tst.b", "d5");
    c += Emitter::Ins("beq", l[6]);
    c += Emitter::Ins("move.l", "#0,d3");
    c += Emitter::Ins("sub.l", r + ",d3");
    c += Emitter::Ins("move.l", "d3," + r);
    c += Emitter::Label(l[6]);
    c += emitter_.PopLong("d5");
    c += emitter_.PopLong("d4");
    c += emitter_.PopLong("d3");
    // The dividend and divisor slots are dropped; r is not restored because it now holds the
    // quotient.
    c += emitter_.Release(8);
    return c;
}

std::string Build::CompileFactor(std::string_view textView, std::string_view type, int size) {
    const std::string text(textView);
    const int local = FindLocal(text);
    // Factors are looked up in this order: locals, publics, function calls, array elements.
    if (local < Locals.Top()) {
        const VarEntry& e = Locals[local];
        if (e.size == size) {
            if (!EqualsIgnoreCase(e.typeName, type))
                Report("Warning: same length but different types: " + text + " (" + e.typeName +
                           ") expected as:" + std::string(type),
                       KindWarning);
            // A local of the right size is accepted even under another type name, with a warning;
            // its operand is its current offset, so with x at entry 1 below one 4-byte entry, the
            // result is "trm:4(a7)", which holds only until a7 moves.
            return "trm:" + NumberText(Locals.StackOffset(local)) + "(a7)";
        }
        Fail("Type mismatch:" + text + " is declared as " + e.typeName);
        return "";
    }
    const int pub = FindPublic(text);
    if (pub < Publics.Top()) {
        if (Publics[pub].size == size) return "trm:" + UserLabel(ToLower(text));
        Fail("Type mismatch:" + text);
        return "";
    }
    const std::size_t paren = text.find('(');
    const std::size_t bracket = text.find('[');
    // When '(' comes before any '[', the factor is a call, and a nonzero index from
    // FunctionTable.Find marks a known function.
    if (paren != std::string::npos && (bracket == std::string::npos || paren < bracket)) {
        if (FunctionTable.Find(text.substr(0, paren)) != 0)
            return CompileFunctionCall(text, type, size);
        Fail("Undeclared:" + text);
        return "";
    }
    if (bracket != std::string::npos) return CompileArrayElement(text, type, size);
    Fail("Undeclared:" + text);
    return "";
}

std::string Build::ArrayOffsetExpression(std::string_view arrayName,
                                         const std::vector<std::string>& indices, int elementSize) {
    std::string s;
    const std::size_t k = indices.size();
    for (std::size_t j = 0; j < k; ++j) {
        if (j > 0) s += '+';
        if (j + 1 < k)
            s += "(" + indices[j] + ")";
        else
            s += indices[j];
        for (std::size_t m = j + 2; m <= k; ++m)
            s += "*" + std::string(arrayName) + ".dim" + NumberText(static_cast<long long>(m));
    }
    return "(" + s + ")*" + NumberText(elementSize);
}

std::string Build::CompileArrayElement(std::string_view textView, std::string_view type, int size) {
    const std::string text(textView);
    const std::size_t open = text.find('[');
    const std::size_t close = text.rfind(']');
    const std::string name = text.substr(0, open);
    int local = FindLocal(name);
    const bool isLocal = local < Locals.Top();
    const int pub = isLocal ? 0 : FindPublic(name);
    if (!isLocal && pub >= Publics.Top()) {
        Fail("Undeclared:" + text);
        return "";
    }
    // The entry is copied because the pushes below can grow the local table and move its entries.
    const VarEntry array = isLocal ? Locals[local] : Publics[pub];
    if (!array.isArray || close == std::string::npos || close < open) {
        Fail("ERROR: Array not expected:" + text);
        return "";
    }
    // The number of top-level indices must equal the array's declared dims.
    std::vector<std::string> indices = SplitTopLevel(text.substr(open + 1, close - open - 1));
    if (static_cast<int>(indices.size()) != array.dims) {
        Fail("ERROR:Dimension :" + text);
        return "";
    }
    // A field of a record element: name[...].field
    std::string elementType = array.typeName;
    int fieldOffset = 0;
    const std::string after = text.substr(close + 1);
    if (!after.empty()) {
        bool found = false;
        if (after[0] == '.') {
            // The field offset sums StorageSize of every field before the match: if the first
            // field takes 2 bytes, the second starts at 2.
            for (const TypeField* f : TypeFields.Fields(array.typeName)) {
                if (EqualsIgnoreCase(f->fieldName, after.substr(1))) {
                    elementType = f->fieldType;
                    found = true;
                    break;
                }
                fieldOffset += StorageSize(f->fieldType);
            }
        }
        if (!found) {
            Fail("Undeclared:" + text);
            return "";
        }
    }
    if (!EqualsIgnoreCase(elementType, type)) {
        Fail("Type mismatch:" + text + " is declared as " + elementType);
        return "";
    }
    std::string code;
    if (isLocal) {
        // A local array's slot holds the address of its data, so a7 plus the slot offset is
        // dereferenced; a public array is addressed by its label.
        code += Emitter::Ins("move.l", "a7,a0");
        const int off = Locals.StackOffset(local);
        if (off != 0) code += Emitter::Ins("add.l", "#" + NumberText(off) + ",a0");
        code += Emitter::Ins("move.l", "(a0),a0");
    } else {
        code += Emitter::Ins("lea.l", UserLabel(array.name) + "(pc),a0");
    }
    const int top = Locals.Top();
    // d1 is saved because the offset compile returns its result in d1, and a0 because nested
    // elements reload it; both entries let Discard undo the model on failure.
    code += emitter_.PushLong("d1", "_sys");
    code += emitter_.PushLong("a0", "_sysadr");
    // d1 is cleared because the offset is compiled at word size and may set only the low word,
    // while add.l reads all 32 bits.
    code += Emitter::Ins("move.l", "#0,d1");
    const int before = errorCount_;
    code += CompileNumber(ArrayOffsetExpression(array.name, indices, StorageSize(array.typeName)),
                          "Integer", 2);
    if (errorCount_ != before) {
        emitter_.Discard(top);
        return "";
    }
    // a0 was pushed last, so it is popped first.
    code += emitter_.PopLong("a0");
    code += Emitter::Ins("add.l", "d1,a0");
    code += emitter_.PopLong("d1");
    if (fieldOffset != 0) code += Emitter::Ins("add.l", "#" + NumberText(fieldOffset) + ",a0");
    // The element ends in d0, where CompileArithmetic looks for a factor's value.
    code += Emitter::Ins(size == 2 ? "move.w" : "move.l", "(a0),d0");
    return code;
}

std::string Build::FactorType(std::string_view f, const std::string& previous) {
    // An unresolved factor takes the type of the factor before it, which is empty for the first
    // factor of a text.
    if (f.empty()) return previous;
    if (f[0] == '(') return StrippedExpressionType(f.substr(1, ClosingParen(f, 1) - 1));
    if (IsNumericLiteral(f))
        return (f.size() > 5 || std::stol(std::string(f)) > 32768) ? "Long" : "LI";
    if (f[0] == '"') return "String";
    const int local = FindLocal(f);
    if (local < Locals.Top()) return Locals[local].typeName;
    const int pub = FindPublic(f);
    if (pub < Publics.Top()) return Publics[pub].typeName;
    const std::size_t paren = f.find('(');
    const std::size_t bracket = f.find('[');
    if (paren != std::string::npos && (bracket == std::string::npos || paren < bracket)) {
        const int fn = FunctionTable.Find(f.substr(0, paren));
        if (fn != 0) return FunctionTable[fn].result.typeName;
        return previous;
    }
    if (bracket != std::string::npos) {
        const std::string_view name = f.substr(0, bracket);
        int i = FindLocal(name);
        const VarEntry* array = nullptr;
        if (i < Locals.Top())
            array = &Locals[i];
        else if ((i = FindPublic(name)) < Publics.Top())
            array = &Publics[i];
        if (array == nullptr || !array->isArray) return previous;
        const std::size_t close = f.rfind(']');
        // For name[...].field, the field's type is returned; an unknown field falls back to
        // previous.
        if (close != std::string::npos && close + 1 < f.size() && f[close + 1] == '.') {
            for (const TypeField* fld : TypeFields.Fields(array->typeName))
                if (EqualsIgnoreCase(fld->fieldName, f.substr(close + 2))) return fld->fieldType;
            return previous;
        }
        return array->typeName;
    }
    return previous;
}

// Blanks go once, here; the nested parts are then read as views of this one text, so a deep
// expression is never copied level by level.
std::string Build::ExpressionType(std::string_view exprView) {
    return StrippedExpressionType(StripBlanks(exprView));
}

std::string Build::StrippedExpressionType(std::string_view expr) {
    const Nesting nesting(*this);
    if (!nesting.Ok()) return "";
    // Only one leading sign is skipped, so that the first factor is not read as empty.
    if (!expr.empty() && (expr[0] == '+' || expr[0] == '-')) expr.remove_prefix(1);
    std::string acc;
    std::string previous;
    bool first = true;
    for (const Piece& term : SplitAt(expr, NextAddSub)) {
        const std::string_view t = term.text;
        std::size_t p = 0;
        while (p <= t.size()) {
            std::size_t end = StringTermEnd(t, p);
            std::string_view factor;
            // A string factor includes its closing quote, so end is moved past it onto the
            // operator.
            if (p < t.size() && t[p] == '"') {
                factor = t.substr(p, end - p + 1);
                ++end;  // past the closing quote, onto the operator
            } else {
                factor = t.substr(p, end - p);
            }
            const std::string ft = FactorType(factor, previous);
            previous = ft;
            if (first) {
                acc = ft;
                first = false;
            } else if (acc.empty()) {
                acc = ft;
            } else if (acc == "Integer" || acc == "Long") {
                if (ft != acc && ft != "LI") {
                    Fail("Multiple types in expression");
                    return "";
                }
            } else if (acc == "LI") {
                if (ft == "String") {
                    Fail("Multiple types in expression");
                    return "";
                }
                if (ft != "LI") acc = ft;
            } else if (acc == "String") {
                if (ft != "String" && ft != "LI" && ft != "Integer" && ft != "Long") {
                    Fail("Multiple types in expression");
                    return "";
                }
            } else if (!EqualsIgnoreCase(ft, acc)) {
                Fail("Multiple types in expression");
                return "";
            }
            // A factor ending at the term's end closes the term; otherwise the operator after it
            // is skipped.
            if (end >= t.size()) break;
            p = end + 1;
        }
    }
    return acc;
}

}  // namespace qor::compiler
