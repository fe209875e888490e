// The emitter's line forms and stack operations, and the stack model they keep.
#include "core/compiler/Emitter.h"

#include "core/Text.h"

namespace qor::compiler {

// The reserve of four extra characters covers the two tabs and CR LF; for example, Ins("move.w",
// "d1,-(a7)") gives "\tmove.w\td1,-(a7)\r\n".
std::string Emitter::Ins(std::string_view mnemonic, std::string_view operands) {
    std::string s;
    s.reserve(mnemonic.size() + operands.size() + 4);
    s += '\t';
    s += mnemonic;
    if (!operands.empty()) {
        s += '\t';
        s += operands;
    }
    s += CrLf;
    return s;
}

std::string Emitter::Label(std::string_view label) {
    std::string s(label);
    s += ':';
    s += CrLf;
    return s;
}

std::string NumberText(long long n) { return std::to_string(n); }

// ---- LocalStack ----

void LocalStack::Push(VarEntry entry) {
    // The count includes every kind of entry, such as frame entries, record markers and
    // temporaries, so the limit is checked before anything is added.
    if (static_cast<int>(entries_.size()) >= MaxLocals)
        throw TableFull{"Too many local variables and temporaries in one routine (limit " +
                        std::to_string(MaxLocals) + ")"};
    // below_ keeps running totals; pushing sizes 2, 4 and 4 leaves below_ as 2, 6 and 10.
    const int total = below_.empty() ? 0 : below_.back();
    below_.push_back(total + entry.size);
    entries_.push_back(std::move(entry));
}

void LocalStack::PushTemp(int size, std::string_view name) {
    VarEntry e;
    e.name = std::string(name);
    e.size = size;
    e.typeName = "system";
    Push(std::move(e));
}

void LocalStack::PopTemp(int k) {
    // The loop stops once the table is empty, so a k larger than the count just empties it, and a
    // k of zero or less does nothing.
    for (int i = 0; i < k && !entries_.empty(); ++i) {
        entries_.pop_back();
        below_.pop_back();
    }
}

int LocalStack::StackOffset(int i) const {
    if (entries_.empty() || i < 1 || i > static_cast<int>(entries_.size())) return 0;
    // With sizes 2, 4 and 4 (below_ 2, 6, 10), entry 1 lies at 10 - 2 = 8 and entry 3 at 0; an
    // out-of-range i also gives 0.
    return below_.back() - below_[static_cast<std::size_t>(i - 1)];
}

int LocalStack::Find(std::string_view name) const {
    // Find returns the deepest match and FindFromTop the newest, so the two differ only when a
    // name is entered more than once.
    if (name.empty()) return Top();  // anonymous temporaries and frame entries are never found
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (EqualsIgnoreCase(entries_[i].name, name)) return static_cast<int>(i) + 1;
    return Top();
}

int LocalStack::FindFromTop(std::string_view name) const {
    if (name.empty()) return Top();
    for (std::size_t i = entries_.size(); i > 0; --i)
        if (EqualsIgnoreCase(entries_[i - 1].name, name)) return static_cast<int>(i);
    return Top();
}

void LocalStack::Clear() {
    entries_.clear();
    below_.clear();
}

// ---- Emitter ----

std::string Emitter::InsSpaced(std::string_view mnemonic, std::string_view operands) {
    // The blank and the operands are written even when the operands are empty.
    std::string s = "\t";
    s += mnemonic;
    s += ' ';
    s += operands;
    s += CrLf;
    return s;
}

namespace {

VarEntry Temp(int size, std::string_view name) {
    VarEntry e;
    e.name = std::string(name);
    e.size = size;
    e.typeName = "system";
    return e;
}

}  // namespace

std::string Emitter::PushWord(std::string_view source, std::string_view name) {
    // The model is updated before the line is built, so a TableFull throw leaves neither the entry
    // nor the line.
    stack_.Push(Temp(2, name));
    return Ins("move.w", std::string(source) + ",-(a7)");
}

std::string Emitter::PushLong(std::string_view source, std::string_view name) {
    stack_.Push(Temp(4, name));
    return Ins("move.l", std::string(source) + ",-(a7)");
}

std::string Emitter::PushAddress(std::string_view operand, std::string_view name) {
    stack_.Push(Temp(4, name));
    return Ins("pea.l", operand);
}

std::string Emitter::PopWord(std::string_view destination) {
    // Drop throws StackDrift unless the top entry is exactly 2 bytes.
    Drop(2, "a word pop");
    return Ins("move.w", "(a7)+," + std::string(destination));
}

std::string Emitter::PopLong(std::string_view destination) {
    Drop(4, "a long pop");
    return Ins("move.l", "(a7)+," + std::string(destination));
}

std::string Emitter::Reserve(int bytes, std::string_view name) {
    stack_.Push(Temp(bytes, name));
    return Ins("sub.l", "#" + NumberText(bytes) + ",a7");
}

std::string Emitter::Release(int bytes) {
    // Release(0) pops nothing, because Drop's loop never runs, and writes nothing.
    Drop(bytes, "a release");
    return ReleaseOnPath(bytes);
}

std::string Emitter::ReleaseOnPath(int bytes) {
    if (bytes == 0) return {};
    return Ins("add.l", "#" + NumberText(bytes) + ",a7");
}

std::string Emitter::DeclarePushed(VarEntry entry, std::string_view source) {
    const int size = entry.size;
    // Only these two sizes have a single move instruction that pushes them.
    if (size != 2 && size != 4)
        throw StackDrift{"a pushed declaration of " + NumberText(size) + " bytes"};
    stack_.Push(std::move(entry));
    return Ins(size == 2 ? "move.w" : "move.l", std::string(source) + ",-(a7)");
}

std::string Emitter::DeclareReserved(VarEntry entry) {
    const int size = entry.size;
    stack_.Push(std::move(entry));
    return Ins("sub.l", "#" + NumberText(size) + ",a7");
}

// top is a Top() value saved earlier; if nothing was pushed since, the count is zero or less and
// nothing is removed.
void Emitter::Discard(int top) { stack_.PopTemp(stack_.Top() - top); }

// Removes the top entries that the instruction frees; their sizes must add up to exactly bytes,
// else the code and the model have drifted apart.
void Emitter::Drop(int bytes, std::string_view what) {
    // Entries are popped even when the sizes then fail to match: with a 2-byte entry above a
    // 4-byte one, Drop(4) pops both and throws with left at -2.
    int left = bytes;
    while (left > 0 && !stack_.Empty()) {
        left -= stack_[stack_.Top() - 1].size;
        stack_.PopTemp(1);
    }
    if (left != 0)
        throw StackDrift{std::string(what) + " of " + NumberText(bytes) +
                         " bytes does not match the stack model"};
}

}  // namespace qor::compiler
