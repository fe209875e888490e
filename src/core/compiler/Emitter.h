// The instruction lines of the assembly text and the model of the run-time stack, in one place:
// every line that moves a7 is written by a call that updates the model in the same step.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qor::compiler {

// Capacity of the local table; reaching it is a compile error naming the limit.
constexpr int MaxLocals = 3000;

inline constexpr std::string_view CrLf = "\r\n";

// Decimal text of a number without a leading blank (labels and offsets).
std::string NumberText(long long n);

// An entry of the local and public tables.
struct VarEntry {
    std::string name;       // record fields are "rec.field"; "" for anonymous temporaries
    int size = 0;           // bytes on the stack or in the data section; 0 for a record marker
    std::string typeName;   // Integer, Long, String, Boolean, a user type, system, bsr, @res
    bool owned = false;     // removed by the routine's exit code
    bool indirect = false;  // the slot holds the address of the value
    bool isArray = false;
    int dims = 0;
};

// A table reached its capacity: reported as a compile error naming the limit, then the build stops.
struct TableFull {
    std::string message;
};

// The emitted code and the stack model disagree: a fault of the compiler, reported as an
// internal error rather than a program that crashes the calculator.
struct StackDrift {
    std::string message;
};

// The exact model of the run-time stack. Entries are numbered from 1 (deepest); Top() is
// LocalTop, the number of the next free entry. The address of entry i is a7 + StackOffset(i).
class LocalStack {
public:
    int Top() const { return static_cast<int>(entries_.size()) + 1; }
    bool Empty() const { return entries_.empty(); }
    VarEntry& operator[](int i) { return entries_[static_cast<std::size_t>(i - 1)]; }
    const VarEntry& operator[](int i) const { return entries_[static_cast<std::size_t>(i - 1)]; }

    // Adds an entry on top. Throws TableFull past MaxLocals.
    void Push(VarEntry entry);
    // A temporary: typeName "system", not owned, not indirect.
    void PushTemp(int size, std::string_view name = {});
    // Removes the k top entries.
    void PopTemp(int k = 1);
    // Sum of the sizes of the entries above i.
    int StackOffset(int i) const;
    // First entry from 1 upwards whose name equals name ignoring case; Top() when none.
    int Find(std::string_view name) const;
    // Like Find, but searching from the top down.
    int FindFromTop(std::string_view name) const;
    void Clear();

private:
    std::vector<VarEntry> entries_;
    std::vector<int> below_;  // below_[k]: total size of entries 1..k+1
};

// Writes instruction lines. The static forms write lines that leave a7 alone (or move it inside
// a hand-written routine whose stack the model does not follow); the members write the lines
// that move a7 in compiled code and keep the stack model in step with them.
class Emitter {
public:
    explicit Emitter(LocalStack& stack) : stack_(stack) {}

    // TAB, mnemonic, TAB, operands, CR LF (TAB, mnemonic, CR LF without operands).
    static std::string Ins(std::string_view mnemonic, std::string_view operands = {});
    // TAB, mnemonic, one blank, operands, CR LF: the form of the screen save and restore code.
    static std::string InsSpaced(std::string_view mnemonic, std::string_view operands);
    // The label, ":" and CR LF.
    static std::string Label(std::string_view label);
    static std::string RomCall(std::string_view routine) { return Ins("ROM_CALL", routine); }
    // A label family followed by its number.
    static std::string Numbered(std::string_view family, long long n) {
        return std::string(family) + NumberText(n);
    }

    LocalStack& Stack() { return stack_; }
    const LocalStack& Stack() const { return stack_; }

    // move.w / move.l source,-(a7): a temporary of 2 / 4 bytes.
    std::string PushWord(std::string_view source, std::string_view name = {});
    std::string PushLong(std::string_view source, std::string_view name = {});
    // PushWord for size 2, PushLong otherwise; the same for Pop.
    std::string Push(int size, std::string_view source, std::string_view name = {}) {
        return size == 2 ? PushWord(source, name) : PushLong(source, name);
    }
    std::string Pop(int size, std::string_view destination) {
        return size == 2 ? PopWord(destination) : PopLong(destination);
    }
    // pea.l operand: a temporary of 4 bytes.
    std::string PushAddress(std::string_view operand, std::string_view name = {});
    // move.w / move.l (a7)+,destination: the top entry, which must be of that size, goes.
    std::string PopWord(std::string_view destination);
    std::string PopLong(std::string_view destination);
    // sub.l #bytes,a7: a temporary of that size.
    std::string Reserve(int bytes, std::string_view name = {});
    // add.l #bytes,a7 (nothing for 0): the top entries, whose sizes must add up to bytes, go.
    std::string Release(int bytes);
    // add.l #bytes,a7 on a path that leaves the routine or joins one that releases the same
    // bytes: the model stays as it is for the code that follows.
    static std::string ReleaseOnPath(int bytes);
    // A declared variable whose slot is made by pushing source (move.w for an entry of 2 bytes,
    // move.l for 4).
    std::string DeclarePushed(VarEntry entry, std::string_view source);
    // A declared variable whose slot is reserved with sub.l #size,a7.
    std::string DeclareReserved(VarEntry entry);
    // An entry whose slot someone else made: the caller's arguments, the return address.
    void Enter(VarEntry entry) { stack_.Push(std::move(entry)); }
    // Drops the entries from top upwards without code: the code that made them was discarded
    // after an error.
    void Discard(int top);

private:
    void Drop(int bytes, std::string_view what);

    LocalStack& stack_;
};

}  // namespace qor::compiler
