// Blocks and conditions: If / ElseIf / Else / EndIf, Do ... Loop, For ... Next, and the tests.
#include <string>

#include "core/compiler/Build.h"
#include "core/compiler/Scanning.h"

namespace qor::compiler {

namespace {

struct Operator {
    std::size_t at = std::string::npos;
    std::string text;  // "=", "<>", "<=", ...
    std::string code;  // condition code when the comparison holds
};

// The first of "=", "<", ">" in the raw text and the two-character operator starting there.
Operator FindOperator(const std::string& part) {
    Operator op;
    op.at = part.find_first_of("=<>");
    if (op.at == std::string::npos) return op;
    const std::string two = part.substr(op.at, 2);
    if (two == "<>")
        op = {op.at, two, "ne"};
    else if (two == "<=" || two == "=<")
        op = {op.at, two, "le"};
    else if (two == ">=" || two == "=>")
        op = {op.at, two, "ge"};
    else if (part[op.at] == '=')
        op = {op.at, "=", "eq"};
    else if (part[op.at] == '>')
        op = {op.at, ">", "gt"};
    else
        op = {op.at, "<", "lt"};
    return op;
}

std::string Inverse(const std::string& cc) {
    if (cc == "eq") return "ne";
    if (cc == "ne") return "eq";
    if (cc == "le") return "gt";
    if (cc == "gt") return "le";
    if (cc == "ge") return "lt";
    return "ge";  // lt
}

// Removes a leading "Not" standing as a word; true when there was one.
bool StripNot(std::string& part) {
    if (part.rfind("Not", 0) != 0) return false;
    if (part.size() > 3 && IsIdentChar(part[3])) return false;  // Nothing, Note, ...
    part = Trim(part.substr(3));
    return true;
}

// First word of a body line, for nesting counts.
std::string Head(const SourceLine& l) { return FirstWord(l.text); }

// Text between the keyword at the start of line and the whole word "word" (exclusive); rest
// receives what follows word. found tells whether word was there.
std::string Between(const std::string& line, const std::string& word, std::string& rest,
                    bool& found) {
    const std::size_t start = WordEnd(line, SkipBlanks(line, 0));
    const std::size_t at = FindWord(line, word, start);
    found = at < line.size();
    rest = found ? Trim(line.substr(at + word.size())) : "";
    return Trim(line.substr(start, (found ? at : line.size()) - start));
}

}  // namespace

std::string Build::CompileBlock(std::string_view text) {
    std::vector<SourceLine> lines;
    for (auto& s : ScanStatements(text)) lines.push_back({std::move(s.text), -1, s.line});
    return CompileBlock(lines);
}

std::string Build::CompileBlock(const std::vector<SourceLine>& lines) {
    BlockLines b{lines, {}};
    if (!MatchBlocks(b)) return "";
    std::string code;
    if (!CompileSpan(b, 0, lines.size(), code)) return "";
    return code;
}

// Pairs every If, Do and For with its EndIf, Loop and Next (each kind counted on its own, as the
// blocks are read), and measures the nesting of all three together.
bool Build::MatchBlocks(BlockLines& b) {
    const std::vector<SourceLine>& lines = b.lines;
    b.close.assign(lines.size(), std::string::npos);
    std::vector<std::size_t> open[3];
    int depth = 0;
    for (std::size_t j = 0; j < lines.size(); ++j) {
        const std::string w = Head(lines[j]);
        const int kind = w == "If" ? 0 : w == "Do" ? 1 : w == "For" ? 2 : -1;
        if (kind >= 0) {
            open[kind].push_back(j);
            if (++depth > MaxBlockDepth) {
                SetLocation(lines[j]);
                Fail("ERROR: Nested too deeply (more than " + NumberText(MaxBlockDepth) +
                     " levels of If, Do and For blocks)");
                return false;
            }
            continue;
        }
        const int closes = w == "EndIf" ? 0 : w == "Loop" ? 1 : w == "Next" ? 2 : -1;
        if (closes >= 0 && !open[closes].empty()) {
            b.close[open[closes].back()] = j;
            open[closes].pop_back();
            --depth;
        }
    }
    return true;
}

bool Build::CompileSpan(const BlockLines& b, std::size_t begin, std::size_t end, std::string& out) {
    const std::size_t before = out.size();
    for (std::size_t i = begin; i < end; ++i) {
        const SourceLine& line = b.lines[i];
        SetLocation(line);
        out += LineMark(line);
        const std::string word = Head(line);
        bool ok = true;
        const bool structure = word == "If" || word == "Do" || word == "For";
        if (structure) ++blockDepth_;
        if (word == "If") {
            ok = CompileIf(b, i, end, out);
        } else if (word == "Do") {
            ok = CompileDo(b, i, end, out);
        } else if (word == "For") {
            ok = CompileFor(b, i, end, out);
        } else if (word == "Type") {
            Fail("ERROR: Type declaration in a procedure of function");
            ok = false;
        } else {
            out += CompileStatement(line.text);
        }
        if (structure) --blockDepth_;
        // An error in the block's structure ends the block.
        if (!ok) {
            out.resize(before);
            return false;
        }
    }
    return true;
}

bool Build::CompileIf(const BlockLines& b, std::size_t& i, std::size_t end, std::string& out) {
    const std::vector<SourceLine>& lines = b.lines;
    const std::size_t endIf = b.close[i];
    if (endIf >= end) {
        Fail("If without EndIf");
        return false;
    }
    const std::string e = "EndIf" + NumberText(++Labels.endIf);
    std::size_t at = i;  // the If, ElseIf or Else line that starts the current branch
    while (at < endIf) {
        const SourceLine& head = lines[at];
        SetLocation(head);
        // The branch body: up to the next ElseIf or Else at this level, or the EndIf; nested
        // Ifs are stepped over whole.
        std::size_t stop = at + 1;
        while (stop < endIf) {
            const std::string w = Head(lines[stop]);
            if (w == "ElseIf" || w == "Else") break;
            if (w == "If" && b.close[stop] != std::string::npos && b.close[stop] < endIf)
                stop = b.close[stop];
            ++stop;
        }
        if (Head(head) == "Else") {
            if (stop != endIf) {
                Fail("Expected EndIf after Else");
                return false;
            }
            // A failed inner block has reported its error; the rest is still compiled.
            CompileSpan(b, at + 1, stop, out);
            out += Emitter::Label(e);
            break;
        }
        std::string rest;
        bool hasThen = false;
        const std::string condition = Between(head.text, "Then", rest, hasThen);
        if (!hasThen)
            Fail("Expected: Then");
        else if (!rest.empty())
            Fail("Unexpected: " + rest);
        const std::string th = "Then" + NumberText(++Labels.then);
        const std::string endWord = stop < endIf ? Head(lines[stop]) : "EndIf";
        const std::string x = endWord == "ElseIf" ? "ElseIf" + NumberText(++Labels.elseIf)
                              : endWord == "Else" ? "Else" + NumberText(++Labels.else_)
                                                  : e;
        out += LineMark(head);
        out += CompileCondition(condition, th, x, 1, false);
        out += Emitter::Label(th);
        CompileSpan(b, at + 1, stop, out);
        if (stop < endIf) out += Emitter::Ins("bra", e);
        out += Emitter::Label(x);
        at = stop;
    }
    i = endIf;
    return true;
}

bool Build::CompileDo(const BlockLines& b, std::size_t& i, std::size_t end, std::string& out) {
    const std::vector<SourceLine>& lines = b.lines;
    const std::string doRest = RestAfterFirstWord(lines[i].text);
    const std::string doWord = FirstWord(doRest);
    if (!doRest.empty() && doWord != "While") {
        Fail("Unexpected: " + doRest);
        return false;
    }
    const std::size_t loopLine = b.close[i];
    if (loopLine >= end) {
        Fail("Do without Loop");
        return false;
    }
    const std::string loopRest = RestAfterFirstWord(lines[loopLine].text);
    const bool whileOnDo = doWord == "While";
    const bool whileOnLoop = FirstWord(loopRest) == "While";
    if (whileOnDo == whileOnLoop || (!whileOnLoop && !loopRest.empty())) {
        SetLocation(lines[loopLine]);
        if (!whileOnDo && loopRest.empty())
            Fail("Unexpected: Loop (a Do loop needs While after Do or after Loop)");
        else
            Fail("Unexpected: " + (loopRest.empty() ? std::string("Loop") : loopRest));
        return false;
    }
    const std::string d = "_sysdo" + NumberText(++Labels.do_);
    const std::string l = "_sysloop" + NumberText(++Labels.loop);
    if (whileOnDo) {
        const std::string s = "_sysetq" + NumberText(++Labels.etq);
        out += Emitter::Label(d);
        out += CompileCondition(RestAfterFirstWord(doRest), s, l, 1, false);
        out += Emitter::Label(s);
        CompileSpan(b, i + 1, loopLine, out);
        out += Emitter::Ins("bra", d);
        out += Emitter::Label(l);
    } else {
        out += Emitter::Label(d);
        CompileSpan(b, i + 1, loopLine, out);
        SetLocation(lines[loopLine]);
        out += LineMark(lines[loopLine]);
        out += CompileCondition(RestAfterFirstWord(loopRest), d, l, 2, false);
        out += Emitter::Label(l);
    }
    i = loopLine;
    return true;
}

bool Build::CompileFor(const BlockLines& b, std::size_t& i, std::size_t end, std::string& out) {
    const std::vector<SourceLine>& lines = b.lines;
    const std::string& line = lines[i].text;
    std::string afterTo;
    bool hasTo = false;
    const std::string assignment = Between(line, "To", afterTo, hasTo);
    if (!hasTo) {
        Fail("Expected: To");
        return false;
    }
    const std::size_t stepAt = FindWord(afterTo, "Step");
    const std::string last = Trim(afterTo.substr(0, stepAt));
    const std::string step = stepAt < afterTo.size() ? StripBlanks(afterTo.substr(stepAt + 4)) : "";
    const std::size_t nextLine = b.close[i];
    if (nextLine >= end) {
        Fail("For without Next");
        return false;
    }
    const std::size_t eq = assignment.find('=');
    if (eq == std::string::npos) {
        Fail("Expected affectation in expression:" + assignment);
        return false;
    }
    const std::string v = StripBlanks(assignment.substr(0, eq));
    const std::string type = ExpressionType(v);
    if (type.empty() || type == "LI") {
        Fail("The variable must be explicitly declared:" + v);
        return false;
    }
    if (type != "Integer" && type != "Long") {
        Fail("The variable must be Integer or Long:" + v);
        return false;
    }
    const std::string start = StripBlanks(assignment);
    const std::string f = "_sysFor" + NumberText(++Labels.for_);
    const std::string s = "_sysEtq" + NumberText(++Labels.etq);
    const std::string n = "_sysNext" + NumberText(++Labels.next);
    Labels.loop += 5;
    const std::string l0 = "_sysloop" + NumberText(Labels.loop);
    const std::string l1 = "_sysloop" + NumberText(Labels.loop - 1);

    out += CompileStatement(start);
    out += Emitter::Label(f);
    if (step.empty()) {
        out += CompileCondition(v + "=<" + last, s, n, 1, false);
    } else {
        out += CompileCondition(step + ">0", l0, l1, 1, false);
        out += Emitter::Label(l0);
        out += CompileCondition(v + "=<" + last, s, n, 1, false);
        out += Emitter::Ins("bra", s);
        out += Emitter::Label(l1);
        out += CompileCondition(v + ">=" + last, s, n, 1, false);
    }
    out += Emitter::Label(s);
    CompileSpan(b, i + 1, nextLine, out);
    SetLocation(lines[nextLine]);
    out += LineMark(lines[nextLine]);
    std::string increment;
    if (step.empty())
        increment = v + "=" + v + "+1";
    else if (step[0] == '+' || step[0] == '-')
        increment = v + "=" + v + step;
    else
        increment = v + " = " + v + "+" + step;
    out += CompileStatement(increment);
    out += Emitter::Ins("bra", f);
    out += Emitter::Label(n);
    i = nextLine;
    return true;
}

namespace {

// Splits text at the top-level separators that next finds (each width characters long) and
// trims the pieces.
std::vector<std::string> SplitCondition(const std::string& text,
                                        std::size_t (*next)(std::string_view, std::size_t),
                                        std::size_t width) {
    std::vector<std::string> pieces;
    for (std::size_t from = 0;;) {
        const std::size_t at = next(text, from);
        pieces.push_back(Trim(text.substr(from, at - from)));
        if (at >= text.size()) break;
        from = at + width;
    }
    return pieces;
}

}  // namespace

std::string Build::CompileCondition(std::string_view condView, std::string t, std::string f,
                                    int mode, bool negate) {
    const Nesting nesting(*this);
    if (!nesting.Ok()) return "";
    if (negate) {
        std::swap(t, f);
        mode = 3 - mode;
    }
    const std::vector<std::string> terms = SplitCondition(Trim(condView), NextOr, 2);
    std::string code;
    for (std::size_t k = 0; k < terms.size(); ++k) {
        PartPlace at;
        at.lastTerm = k + 1 == terms.size();
        at.mode = mode;
        at.t = t;
        at.f = f;
        const std::string n = at.lastTerm ? "" : "etq" + NumberText(++Labels.etq);
        at.next = at.lastTerm ? f : n;
        const std::vector<std::string> parts = SplitCondition(terms[k], NextAnd, 3);
        for (std::size_t p = 0; p < parts.size(); ++p) {
            at.lastPart = p + 1 == parts.size();
            bool stop = false;
            code += CompilePart(parts[p], at, stop);
            if (stop) return "";
        }
        if (!at.lastTerm) code += Emitter::Label(n);
    }
    return code;
}

// Where the part goes when it holds and when it fails ("" = falls through).
Build::PartTargets Build::PartPlace::Targets() const {
    PartTargets to;
    if (lastPart && lastTerm)
        (mode == 1 ? to.fail : to.hold) = mode == 1 ? f : t;
    else if (lastPart)
        to.hold = t;
    else
        to.fail = next;
    return to;
}

// The branch taken when the condition code cc holds.
std::string Build::PartTargets::Branch(const std::string& cc) const {
    if (!hold.empty()) return Emitter::Ins("b" + cc, hold);
    return Emitter::Ins("b" + Inverse(cc), fail);
}

// One part of an Or-term: a parenthesised condition, a key test or a comparison, followed by
// the branch that its position in the condition asks for.
std::string Build::CompilePart(const std::string& partText, const PartPlace& at, bool& stop) {
    std::string part = partText;
    const bool neg = StripNot(part);
    if (!part.empty() && part[0] == '(') {
        const std::size_t close = ClosingParen(part, 1);
        if (close >= part.size()) {
            Fail("Missing \")\"");
            stop = true;
            return "";
        }
        // "(a + b) > c" is a comparison whose left side opens with a parenthesis.
        if (Trim(std::string_view(part).substr(close + 1)).empty())
            return NestedCondition(part.substr(1, close - 1), neg, at);
    }
    const Operator op = FindOperator(part);
    const std::string left = Trim(part.substr(0, op.at == std::string::npos ? part.size() : op.at));
    if (IsKeyPart(left, op.at == std::string::npos)) {
        const std::string test = KeyTestText(StripBlanks(left));
        if (test.empty()) return "";
        return test + at.Targets().Branch(neg ? "ne" : "eq");
    }
    if (op.at == std::string::npos) {
        Fail("Can't resolve symbol:" + part);
        return "";
    }
    const std::string right = Trim(part.substr(op.at + op.text.size()));
    const std::string type = ComparisonType(left, right);
    if (type.empty()) return "";
    if (type == "Integer" || type == "Long")
        return CompareNumbers(left, right, type == "Long") +
               at.Targets().Branch(neg ? Inverse(op.code) : op.code);
    if (op.text != "=" && op.text != "<>") {
        if (type == "String")
            Fail("Unacceptable comparator:" + op.text);
        else if (!TypeExists(type))
            Fail("Can't resolve symbol:" + part);
        else
            Fail("ERROR: Unable to compare variables declared as user-defined types");
        return "";
    }
    // Equal: the condition holds for "=" and fails for "<>" (and the other way with Not).
    const bool holdsWhenEqual = (op.text == "=") != neg;
    if (type == "String") return CompareStrings(left, right, holdsWhenEqual, at.Targets());
    if (!TypeExists(type)) {
        Fail("Can't resolve symbol:" + part);
        return "";
    }
    return NestedCondition(RecordComparison(left, right, type, op.text == "="), neg, at);
}

// A parenthesised condition, or a comparison built from record fields, compiled in place.
std::string Build::NestedCondition(const std::string& inner, bool negated, const PartPlace& at) {
    if (at.lastPart && !at.lastTerm) return CompileCondition(inner, at.t, at.next, 2, negated);
    if (at.lastPart) return CompileCondition(inner, at.t, at.f, at.mode, negated);
    const std::string p = "parenEtq" + NumberText(++Labels.etq);
    return CompileCondition(inner, p, at.next, 1, negated) + Emitter::Label(p);
}

// Key names are upper case; a key name written otherwise (and naming no variable) is still
// reported as a key.
bool Build::IsKeyPart(const std::string& left, bool noOperator) const {
    if (left.rfind("KEY", 0) == 0 && left.size() > 2) return true;
    return noOperator && left.size() > 2 && EqualsIgnoreCase(left.substr(0, 3), "KEY") &&
           FindLocal(StripBlanks(left)) >= Locals.Top() &&
           FindPublic(StripBlanks(left)) >= Publics.Top();
}

// The type both sides of a comparison share (a literal takes the other side's number type), or
// "" after an error.
std::string Build::ComparisonType(const std::string& left, const std::string& right) {
    const int before = errorCount_;
    std::string lt = ExpressionType(left);
    std::string rt = ExpressionType(right);
    if (errorCount_ != before) return "";
    if (lt.empty() || rt.empty()) {
        Fail("Undeclared:" + (lt.empty() ? left : right));
        return "";
    }
    if (lt == "LI" && rt == "LI") lt = rt = "Integer";
    if (lt == "LI" && (rt == "Integer" || rt == "Long")) lt = rt;
    if (rt == "LI" && (lt == "Integer" || lt == "Long")) rt = lt;
    if (!EqualsIgnoreCase(lt, rt)) {
        Fail("Type mismatch: can't compare: " + left + " and " + right);
        return "";
    }
    return lt;
}

// Sets the flags for left compared with right: left waits in d5.
std::string Build::CompareNumbers(const std::string& left, const std::string& right, bool isLong) {
    const int size = isLong ? 4 : 2;
    const std::string type = isLong ? "Long" : "Integer";
    std::string code = CompileNumber(left, type, size);
    code += Emitter::Ins(isLong ? "move.l" : "move.w", "d1,d5");
    // A function called on the right may compare values of its own in d5.
    bool callsOnRight = false;
    for (std::size_t k = 1; k < right.size(); ++k)
        callsOnRight = callsOnRight || (right[k] == '(' && IsIdentChar(right[k - 1]));
    if (callsOnRight) code += emitter_.PushLong("d5", "_sys");
    code += CompileNumber(right, type, size);
    if (callsOnRight) code += emitter_.PopLong("d5");
    code += Emitter::Ins(isLong ? "cmp.l" : "cmp.w", "d1,d5");
    return code;
}

// Both strings are built into two 50-byte buffers on the stack and compared byte by byte; each
// way out frees the buffers before its branch.
std::string Build::CompareStrings(const std::string& left, const std::string& right,
                                  bool holdsWhenEqual, const PartTargets& to) {
    std::string code = emitter_.Reserve(100, "_sys");
    code += Emitter::Ins("move.l", "a7,a0");
    code += Emitter::Ins("move.l", "a0,a6");
    code += CompileString(left, true);
    code += Emitter::Ins("move.l", "a7,a0");
    code += Emitter::Ins("add.l", "#50,a0");
    code += Emitter::Ins("move.l", "a0,a6");
    code += CompileString(right, true);
    code += Emitter::Ins("move.l", "a7,a0");
    code += Emitter::Ins("move.l", "a7,a4");
    code += Emitter::Ins("add.l", "#50,a4");
    Labels.loop += 3;
    const std::string head = "_sysloop" + NumberText(Labels.loop - 2);
    const std::string differ = "_sysloop" + NumberText(Labels.loop - 1);
    const std::string end = "_sysloop" + NumberText(Labels.loop);
    code += Emitter::Label(head);
    code += Emitter::Ins("move.b", "(a0)+,d1");
    code += Emitter::Ins("move.b", "(a4)+,d2");
    code += Emitter::Ins("cmp.b", "d1,d2");
    code += Emitter::Ins("bne", differ);
    code += Emitter::Ins("tst.b", "d1");
    code += Emitter::Ins("bne", head);
    const std::string& equalTarget = holdsWhenEqual ? to.hold : to.fail;
    const std::string& differTarget = holdsWhenEqual ? to.fail : to.hold;
    code += Emitter::ReleaseOnPath(100);
    code += Emitter::Ins("bra", equalTarget.empty() ? end : equalTarget);
    code += Emitter::Label(differ);
    code += emitter_.Release(100);
    if (!differTarget.empty()) code += Emitter::Ins("bra", differTarget);
    code += Emitter::Label(end);
    return code;
}

// Records compare field by field: "a.x=b.x And a.y=b.y", or "(a.x<>b.x Or a.y<>b.y)".
std::string Build::RecordComparison(const std::string& left, const std::string& right,
                                    const std::string& type, bool equal) const {
    std::string built;
    for (const TypeField* fld : TypeFields.Fields(type)) {
        if (!built.empty()) built += equal ? " And " : " Or ";
        built += left + "." + fld->fieldName + (equal ? "=" : "<>") + right + "." + fld->fieldName;
    }
    return equal ? built : "(" + built + ")";
}

}  // namespace qor::compiler
