// Integer and Long expressions: the word and long compilers, factors, array elements, types.
#include <string>

#include "core/compiler/Build.h"
#include "core/compiler/Scanning.h"

namespace qor::compiler {

namespace {

struct Piece {
    char op = 0;  // 0 for the first piece, else the operator in front of it
    std::string text;
};

// Splits text at the operators that next() finds; each piece after the first carries its operator.
template <typename Next>
std::vector<Piece> SplitAt(const std::string& text, Next next) {
    std::vector<Piece> pieces;
    std::size_t from = 0;
    char op = 0;
    for (;;) {
        // The first piece is scanned from its start so that a leading "(" is counted; later pieces
        // from just after their operator.
        const std::size_t at = next(text, from);
        pieces.push_back({op, text.substr(from, at - from)});
        if (at >= text.size()) break;
        op = text[at];
        from = at + 1;
    }
    return pieces;
}

bool IsArrayFactor(const std::string& f) {
    const auto b = f.find('[');
    const auto p = f.find('(');
    return b != std::string::npos && (p == std::string::npos || b < p);
}

}  // namespace

std::string Build::CompileNumber(std::string_view expr, std::string_view typeName, int size) {
    const Nesting nesting(*this);
    if (!nesting.Ok()) return "";
    if (typeName != "Integer" && typeName != "Long") return "";
    if (size != 2 && size != 4) return "";
    std::string e = StripBlanks(expr);
    if (!e.empty() && (e[0] == '+' || e[0] == '-')) e = "0" + e;
    return CompileArithmetic(e, size);
}

// The word compiler (size 2) and the long compiler (size 4).
std::string Build::CompileArithmetic(const std::string& expr, int size) {
    const bool isLong = size == 4;
    const std::string type = isLong ? "Long" : "Integer";
    const std::string sfx = isLong ? ".l" : ".w";
    auto mv = [&](const std::string& ops) { return Instr("move" + sfx, ops); };

    const std::vector<Piece> terms = SplitAt(expr, NextAddSub);
    const bool single = terms.size() == 1;
    std::string code;
    for (const Piece& term : terms) {
        const std::vector<Piece> factors = SplitAt(term.text, NextMulDiv);
        const bool singleFactor = factors.size() == 1;
        const std::string r = single ? "d1" : "d2";
        std::string operand;
        for (const Piece& factor : factors) {
            const std::string& f = factor.text;
            if (!f.empty() && f[0] == '(') {
                const std::size_t close = ClosingParen(f, 1);
                const std::string inner = f.substr(1, close - 1);
                const bool saveBoth = !(single || singleFactor);
                code += mv("d1,-(a7)");
                if (saveBoth) code += mv("d2,-(a7)");
                Locals.PushTemp((saveBoth ? 2 : 1) * size);
                const int before = errorCount_;
                const std::string innerCode = CompileNumber(inner, type, size);
                if (errorCount_ != before) return "";
                code += innerCode;
                code += mv("d1,d3");
                if (saveBoth) code += mv("(a7)+,d2");
                code += mv("(a7)+,d1");
                Locals.PopTemp(1);
                operand = "d3";
            } else if (IsNumericLiteral(f)) {
                operand = "#" + f;
            } else {
                // An array element's offset code uses d2: keep the term accumulated there.
                const bool keepD2 = !single && !singleFactor && IsArrayFactor(f);
                if (keepD2) {
                    code += mv("d2,-(a7)");
                    Locals.PushTemp(size, "_sys");
                }
                const int before = errorCount_;
                const std::string result = CompileFactor(f, type, size);
                if (result.empty() || errorCount_ != before) {
                    if (keepD2) Locals.PopTemp(1);
                    return "";
                }
                if (result.rfind("trm:", 0) == 0) {
                    operand = result.substr(4);
                } else {
                    code += result;
                    operand = "d0";
                }
                if (keepD2) {
                    code += mv("(a7)+,d2");
                    Locals.PopTemp(1);
                }
            }
            if (!single && singleFactor) continue;
            if (factor.op == 0)
                code += mv(operand + "," + r);
            else if (factor.op == '*')
                code += isLong ? LongMultiply(operand, r) : Instr("muls.w", operand + "," + r);
            else if (isLong)
                code += LongDivide(operand, r);
            else
                code += IntegerDivide(operand, r);
        }
        if (single) continue;
        const std::string src = singleFactor ? operand : "d2";
        if (term.op == 0)
            code += mv(src + ",d1");
        else if (term.op == '+')
            code += Instr("add" + sfx, src + ",d1");
        else
            code += Instr("sub" + sfx, src + ",d1");
    }
    return code;
}

// r := r / operand in 16 bits; a zero divisor gives 0 as the Long division does, instead of the
// processor's trap. divs.w divides all 32 bits: the high word must carry the sign of the low one.
std::string Build::IntegerDivide(const std::string& operand, const std::string& r) {
    std::string c = Instr("ext.l", r);
    if (IsNumericLiteral(operand.substr(1)) && operand[0] == '#') {
        if (operand != "#0") return c + Instr("divs.w", operand + "," + r);
        return c + Instr("move.l", "#0," + r);
    }
    std::string divisor = operand;
    if (operand != "d0" && operand != "d3") {
        c += Instr("move.w", operand + ",d0");
        divisor = "d0";
    }
    const int e = ++Labels.etq;
    const std::string divide = "_sysdiv" + NumberText(e);
    const std::string done = "_sysdivend" + NumberText(e);
    c += Instr("tst.w", divisor);
    c += Instr("bne", divide);
    c += Instr("move.l", "#0," + r);
    c += Instr("bra", done);
    c += LabelLine(divide);
    c += Instr("divs.w", divisor + "," + r);
    c += LabelLine(done);
    return c;
}

// r := r * operand modulo 2^32 by shift and add over the 32 bits of the multiplier: the low half
// of the product is the same for signed and unsigned operands, so no sign handling is needed.
// d3, d4 and d5 are kept.
std::string Build::LongMultiply(const std::string& operand, const std::string& r) {
    Labels.etq += 3;
    const int e = Labels.etq;
    const std::string step = "_sysMultEtq" + NumberText(e - 2);
    const std::string next = "_sysMultEtq" + NumberText(e - 1);
    std::string c;
    c += Instr("move.l", operand + ",-(a7)");  // read before a7 moves: it may address the stack
    c += Instr("move.l", "d3,-(a7)");
    c += Instr("move.l", "d4,-(a7)");
    c += Instr("move.l", "d5,-(a7)");
    c += Instr("move.l", "12(a7),d3");
    c += Instr("move.l", r + ",d4");
    c += Instr("move.l", "#0," + r);
    c += Instr("move.l", "#31,d5");
    c += LabelLine(step);
    c += Instr("add.l", r + "," + r);
    c += Instr("add.l", "d3,d3");
    c += Instr("bcc", next);
    c += Instr("add.l", "d4," + r);
    c += LabelLine(next);
    c += Instr("dbf", "d5," + step);
    c += Instr("move.l", "(a7)+,d5");
    c += Instr("move.l", "(a7)+,d4");
    c += Instr("move.l", "(a7)+,d3");
    c += Instr("add.l", "#4,a7");
    return c;
}

// r := r / operand truncating toward zero: an unsigned shift-and-subtract division of the
// magnitudes in 32 steps (the smallest Long's magnitude, 2^31, is right as an unsigned number),
// then the sign. A zero divisor gives 0. d3, d4 and d5 are kept.
std::string Build::LongDivide(const std::string& operand, const std::string& r) {
    Labels.etq += 6;
    const int e = Labels.etq;
    std::string l[7];
    for (int k = 1; k <= 6; ++k) l[k] = "_syslabel" + NumberText(e - 6 + k);
    std::string c;
    c += Instr("move.l", operand + ",-(a7)");
    c += Instr("move.l", r + ",-(a7)");
    c += Instr("move.l", "d3,-(a7)");
    c += Instr("move.l", "d4,-(a7)");
    c += Instr("move.l", "d5,-(a7)");
    c += Instr("move.l", "#0,d5");
    const char* slots[2] = {"16(a7)", "12(a7)"};  // divisor, dividend
    for (int k = 0; k < 2; ++k) {
        c += Instr("tst.l", slots[k]);
        c += Instr("bge", l[k + 1]);
        c += Instr("add.b", "#1,d5");
        c += Instr("move.l", "#0,d3");
        c += Instr("sub.l", std::string(slots[k]) + ",d3");
        c += Instr("move.l", "d3," + std::string(slots[k]));
        c += LabelLine(l[k + 1]);
    }
    c += Instr("move.l", "#0," + r);
    c += Instr("tst.l", "16(a7)");
    c += Instr("beq", l[6]);
    c += Instr("move.l", "12(a7),d3");  // dividend bits, shifted out from the top
    c += Instr("move.l", "d5,12(a7)");  // the sign count waits in the dividend's slot
    c += Instr("move.l", "#0,d4");      // remainder
    c += Instr("move.l", "#31,d5");
    c += LabelLine(l[3]);
    c += Instr("add.l", r + "," + r);
    c += Instr("add.l", "d4,d4");
    c += Instr("add.l", "d3,d3");
    c += Instr("bcc", l[4]);
    c += Instr("add.l", "#1,d4");
    c += LabelLine(l[4]);
    c += Instr("add.l", "#1," + r);
    c += Instr("sub.l", "16(a7),d4");
    c += Instr("bcc", l[5]);
    c += Instr("add.l", "16(a7),d4");  // the divisor did not fit: undo
    c += Instr("sub.l", "#1," + r);
    c += LabelLine(l[5]);
    c += Instr("dbf", "d5," + l[3]);
    c += Instr("move.l", "12(a7),d5");
    c += Instr("and.b", "#1,d5");
    c += Instr("tst.b", "d5");
    c += Instr("beq", l[6]);
    c += Instr("move.l", "#0,d3");
    c += Instr("sub.l", r + ",d3");
    c += Instr("move.l", "d3," + r);
    c += LabelLine(l[6]);
    c += Instr("move.l", "(a7)+,d5");
    c += Instr("move.l", "(a7)+,d4");
    c += Instr("move.l", "(a7)+,d3");
    c += Instr("add.l", "#8,a7");
    return c;
}

std::string Build::CompileFactor(std::string_view textView, std::string_view type, int size) {
    const std::string text(textView);
    const int local = FindLocal(text);
    if (local < Locals.Top()) {
        const VarEntry& e = Locals[local];
        if (e.size == size) {
            if (!EqualsIgnoreCase(e.typeName, type))
                Report("Warning: same length but different types: " + text + " (" + e.typeName +
                           ") expected as:" + std::string(type),
                       KindWarning);
            return "trm:" + NumberText(Locals.StackOffset(local)) + "(a7)";
        }
        Fail("Type mismatch:" + text + " is declared as " + e.typeName);
        return "";
    }
    const int pub = FindPublic(text);
    if (pub < Publics.Top()) {
        if (Publics[pub].size == size) return "trm:" + ToLower(text);
        Fail("Type mismatch:" + text);
        return "";
    }
    const std::size_t paren = text.find('(');
    const std::size_t bracket = text.find('[');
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
    const VarEntry array = isLocal ? Locals[local] : Publics[pub];
    if (!array.isArray || close == std::string::npos || close < open) {
        Fail("ERROR: Array not expected:" + text);
        return "";
    }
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
        code += Instr("move.l", "a7,a0");
        const int off = Locals.StackOffset(local);
        if (off != 0) code += Instr("add.l", "#" + NumberText(off) + ",a0");
        code += Instr("move.l", "(a0),a0");
    } else {
        code += Instr("lea.l", array.name + "(pc),a0");
    }
    code += Instr("move.l", "d1,-(a7)");
    code += Instr("move.l", "a0,-(a7)");
    Locals.PushTemp(4, "_sys");
    Locals.PushTemp(4, "_sysadr");
    code += Instr("move.l", "#0,d1");
    const int before = errorCount_;
    code += CompileNumber(ArrayOffsetExpression(array.name, indices, StorageSize(array.typeName)),
                          "Integer", 2);
    Locals.PopTemp(2);
    if (errorCount_ != before) return "";
    code += Instr("move.l", "(a7)+,a0");
    code += Instr("add.l", "d1,a0");
    code += Instr("move.l", "(a7)+,d1");
    if (fieldOffset != 0) code += Instr("add.l", "#" + NumberText(fieldOffset) + ",a0");
    code += Instr(size == 2 ? "move.w" : "move.l", "(a0),d0");
    return code;
}

std::string Build::FactorType(const std::string& f, const std::string& previous) {
    if (f.empty()) return previous;
    if (f[0] == '(') return ExpressionType(f.substr(1, ClosingParen(f, 1) - 1));
    if (IsNumericLiteral(f)) return (f.size() > 5 || std::stol(f) > 32768) ? "Long" : "LI";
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
        const std::string name = f.substr(0, bracket);
        int i = FindLocal(name);
        const VarEntry* array = nullptr;
        if (i < Locals.Top())
            array = &Locals[i];
        else if ((i = FindPublic(name)) < Publics.Top())
            array = &Publics[i];
        if (array == nullptr || !array->isArray) return previous;
        const std::size_t close = f.rfind(']');
        if (close != std::string::npos && close + 1 < f.size() && f[close + 1] == '.') {
            for (const TypeField* fld : TypeFields.Fields(array->typeName))
                if (EqualsIgnoreCase(fld->fieldName, f.substr(close + 2))) return fld->fieldType;
            return previous;
        }
        return array->typeName;
    }
    return previous;
}

std::string Build::ExpressionType(std::string_view exprView) {
    const Nesting nesting(*this);
    if (!nesting.Ok()) return "";
    std::string expr = StripBlanks(exprView);
    if (!expr.empty() && (expr[0] == '+' || expr[0] == '-')) expr.erase(0, 1);
    std::string acc;
    std::string previous;
    bool first = true;
    for (const Piece& term : SplitAt(expr, NextAddSub)) {
        const std::string& t = term.text;
        std::size_t p = 0;
        while (p <= t.size()) {
            std::size_t end = StringTermEnd(t, p);
            std::string factor;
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
            if (end >= t.size()) break;
            p = end + 1;
        }
    }
    return acc;
}

}  // namespace qor::compiler
