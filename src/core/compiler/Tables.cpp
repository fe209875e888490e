// The compiler's tables: publics, routines, type fields; the size rules; the locals' exit code.
#include <string>

#include "core/compiler/Build.h"
#include "core/compiler/Scanning.h"

namespace qor::compiler {

// ---- PublicTable ----

void PublicTable::Add(VarEntry entry) {
    // The new entry's number is the count before the push plus one, so numbering starts at 1; at
    // MaxPublics the table throws TableFull instead of growing.
    if (static_cast<int>(entries_.size()) >= MaxPublics)
        throw TableFull{"Too many public variables (limit " + std::to_string(MaxPublics) + ")"};
    // The key is the lower-cased name, so lookups ignore case; emplace leaves an existing key
    // alone, so a repeated name keeps the number of its first entry.
    index_.emplace(ToLower(entry.name), static_cast<int>(entries_.size()) + 1);
    entries_.push_back(std::move(entry));
}

int PublicTable::Find(std::string_view name) const {
    const auto it = index_.find(ToLower(name));
    // A name not in the index yields Top() rather than an entry number.
    return it == index_.end() ? Top() : it->second;
}

void PublicTable::Clear() {
    entries_.clear();
    index_.clear();
}

// ---- RoutineTable ----

int RoutineTable::Add(RoutineEntry entry) {
    if (static_cast<int>(entries_.size()) >= MaxRoutines)
        throw TableFull{"Too many procedures or functions (limit " + std::to_string(MaxRoutines) +
                        ")"};
    // The number is taken before push_back, so it is the 1-based position the entry lands at and
    // the value the caller gets back.
    const int number = static_cast<int>(entries_.size()) + 1;
    index_.emplace(ToLower(entry.name), number);
    entries_.push_back(std::move(entry));
    return number;
}

int RoutineTable::Find(std::string_view name) const {
    // The key is the lower-cased name with a colon appended, so only an entry added under a name
    // ending in ':' can match; a miss returns 0, which no entry carries since numbering starts at
    // 1.
    std::string key = ToLower(name);
    key += ':';
    const auto it = index_.find(key);
    return it == index_.end() ? 0 : it->second;
}

void RoutineTable::Clear() {
    entries_.clear();
    index_.clear();
}

// ---- TypeFieldTable ----

void TypeFieldTable::Add(TypeField field) {
    if (static_cast<int>(entries_.size()) >= MaxTypeFields)
        throw TableFull{"Too many fields in user types (limit " + std::to_string(MaxTypeFields) +
                        ")"};
    // Records the 1-based position where an owner type's fields begin; Fields reads forward from
    // there while the owner stays the same, so a type's fields must be added one after another.
    start_.emplace(ToLower(field.ownerType), static_cast<int>(entries_.size()) + 1);
    entries_.push_back(std::move(field));
}

int TypeFieldTable::FindTypeStart(std::string_view type) const {
    const auto it = start_.find(ToLower(type));
    // An unknown type gets Count() + 1, one past the last field, so Fields yields nothing and
    // TypeExists is false.
    return it == start_.end() ? Count() + 1 : it->second;
}

std::vector<const TypeField*> TypeFieldTable::Fields(std::string_view type) const {
    std::vector<const TypeField*> out;
    for (int i = FindTypeStart(type); i <= Count(); ++i) {
        const TypeField& f = (*this)[i];
        // The run ends at the first field of another owner, ignoring case.
        if (!EqualsIgnoreCase(f.ownerType, type)) break;
        out.push_back(&f);
    }
    return out;
}

void TypeFieldTable::Clear() {
    entries_.clear();
    start_.clear();
}

// ---- Size rules ----

namespace {
// Depth guard for the size recursions: circular types are refused when declared, but a field of
// a type declared later may still close a circle through a second Type block.
constexpr int MaxTypeDepth = 64;

// A type the leaf rule knows gives its size directly; any other type is the sum over its fields,
// recursively, and a type with no fields adds 0. Example: a type with an Integer and a String
// field gives 2 + 50 = 52 by the storage rule, 2 + 4 = 6 by the slot rule and 2 by the count rule.
int SizeRule(const TypeFieldTable& fields, std::string_view type, int depth,
             int (*leaf)(std::string_view)) {
    const int l = leaf(type);
    if (l >= 0) return l;
    // Past the depth limit the branch counts as 0 instead of recursing further.
    if (depth > MaxTypeDepth) return 0;
    int sum = 0;
    for (const TypeField* f : fields.Fields(type))
        sum += SizeRule(fields, f->fieldType, depth + 1, leaf);
    return sum;
}

// -1 marks a type whose size must be summed from its fields.
int StorageLeaf(std::string_view t) {
    if (EqualsIgnoreCase(t, "Integer")) return 2;
    if (EqualsIgnoreCase(t, "Long")) return 4;
    if (EqualsIgnoreCase(t, "String")) return 50;
    if (EqualsIgnoreCase(t, "Boolean")) return 2;  // a full word keeps a7 and the data even
    return -1;
}
// Sizes of fields inside an expanded local: a String takes 4 here against 50 in storage.
int SlotLeaf(std::string_view t) {
    if (EqualsIgnoreCase(t, "Integer")) return 2;
    if (EqualsIgnoreCase(t, "Long") || EqualsIgnoreCase(t, "String")) return 4;
    if (EqualsIgnoreCase(t, "Boolean")) return 2;
    return -1;
}
// Each built-in type counts as one leaf, so LeafCount is the number of built-in fields a type
// flattens to.
int CountLeaf(std::string_view t) {
    if (EqualsIgnoreCase(t, "Integer") || EqualsIgnoreCase(t, "Long") ||
        EqualsIgnoreCase(t, "String") || EqualsIgnoreCase(t, "Boolean"))
        return 1;
    return -1;
}
}  // namespace

int Build::StorageSize(std::string_view type) const {
    return SizeRule(TypeFields, type, 0, StorageLeaf);
}
int Build::SlotSize(std::string_view type) const { return SizeRule(TypeFields, type, 0, SlotLeaf); }
int Build::LeafCount(std::string_view type) const {
    return SizeRule(TypeFields, type, 0, CountLeaf);
}

bool Build::TypeExists(std::string_view type) const {
    return TypeFields.FindTypeStart(type) <= TypeFields.Count();
}

bool Build::TypeContains(std::string_view owner, std::string_view fieldType) const {
    // Iterative walk with a visited set, so a circle that does not pass through owner ends.
    std::vector<std::string> stack{std::string(fieldType)};
    std::vector<std::string> seen;
    while (!stack.empty()) {
        const std::string t = stack.back();
        stack.pop_back();
        // fieldType itself is tested first, so a field of the owner's own type counts.
        if (EqualsIgnoreCase(t, owner)) return true;
        const std::string key = ToLower(t);
        bool visited = false;
        // Visited keys are lower-cased to match the case-blind comparisons; a type already seen is
        // not expanded again.
        for (const auto& s : seen) visited = visited || s == key;
        if (visited) continue;
        seen.push_back(key);
        for (const TypeField* f : TypeFields.Fields(t)) stack.push_back(f->fieldType);
    }
    return false;
}

// ---- Locals ----

void Build::DeclareLocal(std::string_view name, std::string_view type, int size, bool indirect) {
    // A type with no storage size is expanded: each field becomes its own local named name.field,
    // sized by the slot rule and marked indirect, and nested types expand the same way, e.g. p
    // with an Integer field x gives p.x of size 2.
    if (StorageLeaf(type) < 0) {
        for (const TypeField* f : TypeFields.Fields(type)) {
            std::string fieldName(name);
            fieldName += '.';
            fieldName += f->fieldName;
            DeclareLocal(fieldName, f->fieldType, SlotSize(f->fieldType), true);
        }
        // After its fields, an entry with the plain name and type is entered, with no size set
        // here.
        VarEntry marker;
        marker.name = std::string(name);
        marker.typeName = std::string(type);
        emitter_.Enter(std::move(marker));
        return;
    }
    VarEntry e;
    e.name = std::string(name);
    e.size = size;
    e.typeName = std::string(type);
    e.indirect = indirect;
    emitter_.Enter(std::move(e));
}

std::string Build::UnwindCode(bool keepTable, bool keepResult) {
    // The heap releases are ROM calls, which may change d0: a function's result waits on the
    // stack meanwhile.
    bool releases = false;
    // Locals holds entries 1 to Top() - 1; this pass only decides whether any heap release will be
    // emitted.
    for (int i = 1; i < Locals.Top(); ++i)
        releases =
            releases || (Locals[i].isArray && !EqualsIgnoreCase(Locals[i].name, "mapsprites"));
    // d0 is pushed only when a result must survive and a ROM call will run.
    const bool saveResult = keepResult && releases;
    std::string code;
    if (saveResult) code += Emitter::Ins("move.l", "d0,-(a7)");
    int acc = 0;
    const int base = saveResult ? 4 : 0;
    // Walking from the newest local down, acc is the byte total of the owned locals already
    // passed, so the current local sits at a7 + acc + base. Example: owned array 1 (4 bytes) under
    // owned Integer 2 (2 bytes), d0 saved: local 2 adds 2, then the pointer of 1 is read at a7 +
    // 6.
    for (int i = Locals.Top() - 1; i >= 1; --i) {
        const VarEntry& e = Locals[i];
        // Locals named mapsprites in any case are passed over; for other arrays the stored pointer
        // is pushed as HeapFreePtr's argument and popped again, leaving a7 as it was so acc stays
        // valid.
        if (e.isArray && !EqualsIgnoreCase(e.name, "mapsprites")) {
            code += Emitter::Ins("move.l", "a7,a4");
            if (acc + base > 0) code += Emitter::Ins("add.l", "#" + NumberText(acc + base) + ",a4");
            code += Emitter::Ins("move.l", "(a4),a4");
            code += Emitter::Ins("move.l", "a4,-(a7)");
            code += Emitter::Ins("ROM_CALL", "HeapFreePtr");
            code += Emitter::Ins("add.l", "#4,a7");
        }
        // Only owned entries take stack space; others leave the offset unchanged.
        if (e.owned) acc += e.size;
    }
    if (saveResult) code += Emitter::Ins("move.l", "(a7)+,d0");
    // acc now covers all owned locals, released in one step after d0 is restored.
    code += Emitter::ReleaseOnPath(acc);
    if (!keepTable) Locals.Clear();
    return code;
}

}  // namespace qor::compiler
