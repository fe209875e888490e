// String expressions: literals, copies of String variables, numbers as text, String functions.
//
// Every destination is a 50-byte buffer: at most 49 characters and the terminating zero. While a
// string with pieces of unknown length is built, a5 holds the address of the 50th byte of the
// destination; copies, number texts and literals placed after such pieces stop there. A String
// function writes its result under the limit its caller set.
#include <string>

#include "core/compiler/Build.h"
#include "core/compiler/Scanning.h"

namespace qor::compiler {

namespace {

constexpr int MaxStringLength = 49;

bool IsLiteral(const std::string& piece) { return !piece.empty() && piece[0] == '"'; }

std::string LiteralBody(const std::string& piece) {
    const std::size_t close = piece.find('"', 1);
    return piece.substr(1, close == std::string::npos ? std::string::npos : close - 1);
}

}  // namespace

std::string Build::CompileString(std::string_view expr, bool terminate) {
    const Nesting nesting(*this);
    if (!nesting.Ok()) return "";
    const std::string e = StripBlanks(expr);
    std::vector<std::string> pieces;
    for (std::size_t from = 0;;) {
        const std::size_t amp = NextAmpersand(e, from);
        pieces.push_back(e.substr(from, amp - from));
        if (amp >= e.size()) break;
        from = amp + 1;
    }
    bool allLiterals = true;
    for (const auto& p : pieces) allLiterals = allLiterals && (p.empty() || IsLiteral(p));
    const bool setLimit = terminate && !allLiterals;

    const int savedPosition = literalPosition_;
    literalPosition_ = terminate ? 0 : -1;
    const int top = Locals.Top();
    const int before = errorCount_;
    std::string code;
    if (setLimit) {
        code += emitter_.PushLong("a5", "_sys");
        code += Emitter::Ins("lea.l", NumberText(MaxStringLength) + "(a6),a5");
    }
    for (const auto& piece : pieces) {
        if (piece.empty()) continue;
        code += StringPiece(piece);
        if (errorCount_ != before) break;
    }
    literalPosition_ = savedPosition;
    if (errorCount_ != before) {
        emitter_.Discard(top);
        return "";
    }
    if (terminate) code += Emitter::Ins("move.b", "#0,(a6)+");
    if (setLimit) {
        code += emitter_.PopLong("a5");
    }
    return code;
}

// The copy loop from a4 to a6: stops before the source's zero byte (an empty source copies
// nothing) and at the destination's limit.
std::string Build::LimitedCopy() {
    const std::string n = NumberText(++Labels.copy);
    const std::string loop = "sys_strcpy" + n;
    const std::string end = "sys_strend" + n;
    std::string code = Emitter::Label(loop);
    code += Emitter::Ins("tst.b", "(a4)");
    code += Emitter::Ins("beq", end);
    code += Emitter::Ins("cmpa.l", "a5,a6");
    code += Emitter::Ins("bcc", end);
    code += Emitter::Ins("move.b", "(a4)+,d1");
    code += Emitter::Ins("move.b", "d1,(a6)+");
    code += Emitter::Ins("bra", loop);
    code += Emitter::Label(end);
    literalPosition_ = -1;
    return code;
}

// A number as decimal text: sprintf into a 12-byte scratch on the stack, then a limited copy.
// valueCode leaves the value in d1; a0 is kept.
std::string Build::NumberToText(const std::string& piece, bool isLong) {
    std::string code = emitter_.PushLong("a0", "_sys");
    const int local = FindLocal(piece);
    const bool plainVariable = local < Locals.Top() || FindPublic(piece) < Publics.Top();
    const std::string type = isLong ? "Long" : "Integer";
    const int before = errorCount_;
    if (plainVariable) {
        code += CompileNumber(piece, type, isLong ? 4 : 2);
    } else {
        // A computation may call functions that build strings and move a6.
        code += emitter_.PushLong("a6", "_sys");
        code += CompileNumber(piece, type, isLong ? 4 : 2);
        code += emitter_.PopLong("a6");
    }
    if (errorCount_ != before) return "";
    code += emitter_.Reserve(12, "_sys");
    code += isLong ? emitter_.PushLong("d1") : emitter_.PushWord("d1");
    code += emitter_.PushAddress(isLong ? "_syslformat(pc)" : "_sysiformat(pc)");
    code += emitter_.PushAddress(isLong ? "8(a7)" : "6(a7)");
    code += Emitter::RomCall("sprintf");
    code += emitter_.Release(isLong ? 12 : 10);
    code += Emitter::Ins("move.l", "a7,a4");
    code += LimitedCopy();
    code += emitter_.Release(12);
    code += emitter_.PopLong("a0");
    return code;
}

bool Build::ElementOffsetCode(const VarEntry& array, const std::string& indexText,
                              std::string& code) {
    const std::vector<std::string> indices = SplitTopLevel(indexText);
    if (static_cast<int>(indices.size()) != array.dims) return false;
    code += CompileNumber(ArrayOffsetExpression(array.name, indices, StorageSize(array.typeName)),
                          "Integer", 2);
    return true;
}

// One piece of a string expression: a literal, a String variable or element, a numeric
// variable, a String function call, or any other numeric expression, written as text.
std::string Build::StringPiece(const std::string& piece) {
    if (IsLiteral(piece)) return LiteralPiece(piece);
    // Name and index list of an element of a String array.
    std::string name = piece;
    std::string indexText;
    bool indexed = false;
    const std::size_t open = piece.find('[');
    const std::size_t paren = piece.find('(');
    if (open != std::string::npos && (paren == std::string::npos || open < paren)) {
        const std::size_t close = piece.rfind(']');
        name = piece.substr(0, open);
        indexText = close == std::string::npos || close < open
                        ? ""
                        : piece.substr(open + 1, close - open - 1);
        indexed = close != std::string::npos && close + 1 == piece.size();
    }
    const int local = FindLocal(name);
    const int pub = local < Locals.Top() ? Publics.Top() : FindPublic(name);
    const VarEntry* entry = local < Locals.Top()  ? &Locals[local]
                            : pub < Publics.Top() ? &Publics[pub]
                                                  : nullptr;
    const bool stringEntry = entry != nullptr && entry->typeName == "String" &&
                             (indexed ? entry->isArray : !entry->isArray && name == piece);
    if (stringEntry)
        return StringVariablePiece(*entry, local < Locals.Top() ? local : 0, name,
                                   indexed ? &indexText : nullptr);

    // Plain numeric variables.
    if (name == piece && entry != nullptr) {
        if (entry->typeName == "Integer" || entry->typeName == "Long")
            return NumberToText(piece, entry->typeName == "Long");
        Fail("Overloading not allowed there:" + piece, KindExpressionError);
        return "";
    }

    // A String function.
    if (paren != std::string::npos) {
        const int fn = FunctionTable.Find(piece.substr(0, paren));
        if (fn != 0 && FunctionTable[fn].result.typeName == "String") {
            literalPosition_ = -1;
            return CompileStringFunctionCall(fn, piece);
        }
    }
    return NumericPiece(piece);
}

// A literal's bytes, each stored after a check of the limit unless the position is known.
std::string Build::LiteralPiece(const std::string& piece) {
    const std::string body = LiteralBody(piece);
    const int length = static_cast<int>(body.size());
    if (length == 0) return "";
    if (length > MaxStringLength ||
        (literalPosition_ >= 0 && literalPosition_ + length > MaxStringLength)) {
        Fail("ERROR: String too long (more than " + NumberText(MaxStringLength) +
                 " characters): " + piece,
             KindExpressionError);
        return "";
    }
    std::string code;
    const bool guarded = literalPosition_ < 0;
    const std::string end = guarded ? "sys_strend" + NumberText(++Labels.copy) : "";
    for (const char c : body) {
        if (guarded) {
            code += Emitter::Ins("cmpa.l", "a5,a6");
            code += Emitter::Ins("bcc", end);
        }
        code += Emitter::Ins("move.b", "#" + NumberText(static_cast<unsigned char>(c)) + ",(a6)+");
    }
    if (guarded)
        code += Emitter::Label(end);
    else
        literalPosition_ += length;
    return code;
}

// A copy of a String variable (local entry number local, or 0 for a public) or, with
// indexText, of an element of a String array; name as written, for the messages.
std::string Build::StringVariablePiece(const VarEntry& entry, int local, const std::string& name,
                                       const std::string* indexText) {
    const VarEntry array = entry;
    std::string code;
    if (indexText != nullptr && !ElementOffsetIntoD1(array, name, *indexText, code)) return "";
    if (local != 0) {
        code += Emitter::Ins("move.l", "a7,a4");
        const int off = Locals.StackOffset(local);
        if (off != 0) code += Emitter::Ins("add.l", "#" + NumberText(off) + ",a4");
        if (array.indirect) code += Emitter::Ins("move.l", "(a4),a4");
    } else {
        code += Emitter::Ins("lea.l", UserLabel(array.name) + "(pc),a4");
    }
    if (indexText != nullptr) code += Emitter::Ins("add.l", "d1,a4");
    return code + LimitedCopy();
}

// The offset first, into d1 (the copy loop's byte register, free here): an index that calls a
// routine may change a0, a4 and a6, so a0 and a6 wait on the stack and the array's address is
// taken after it.
bool Build::ElementOffsetIntoD1(const VarEntry& array, const std::string& name,
                                const std::string& indexText, std::string& code) {
    const bool calls = HasCall(indexText);
    const int top = Locals.Top();
    if (calls) {
        code += emitter_.PushLong("a0", "_sys");
        code += emitter_.PushLong("a6", "_sys");
    }
    code += Emitter::Ins("move.l", "#0,d1");
    if (!ElementOffsetCode(array, indexText, code)) {
        emitter_.Discard(top);
        Fail("ERROR:Dimension :" + name, KindExpressionError);
        return false;
    }
    if (calls) {
        code += emitter_.PopLong("a6");
        code += emitter_.PopLong("a0");
    }
    return true;
}

// Any other numeric expression, written as decimal text.
std::string Build::NumericPiece(const std::string& piece) {
    const int before = errorCount_;
    std::string type = ExpressionType(piece);
    if (errorCount_ != before) return "";
    if (type == "LI") type = "Integer";
    if (type.empty()) {
        Fail("Undeclared:" + piece, KindExpressionError);
        return "";
    }
    if (type == "Integer" || type == "Long") return NumberToText(piece, type == "Long");
    Fail("Overloading not allowed there:" + piece, KindExpressionError);
    return "";
}

}  // namespace qor::compiler
