// Reading variables by type: the slot layouts the compiler gives each kind of variable.
#include "debug/Variables.h"

#include <cctype>

#include "core/TraceText.h"
#include "core/compiler/Scanning.h"

namespace qor::debug {
namespace {

using compiler::SplitTopLevel;
using compiler::Trim;

// Bytes kept for every String: Text never reads past this many. It is also the element size of a
// String array, so element i of such an array starts 50*i bytes into its storage.
constexpr int kStringBuffer = 50;

// Case-insensitive equality. Lengths are compared first, so "ab" and "abc" differ without a scan.
// Each char goes through unsigned char before tolower, so bytes above 127 are valid arguments.
bool Same(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Type names match ignoring case, so "integer" and "INTEGER" are both Integer.
bool IsType(const std::string& type, const char* name) { return Same(type, name); }

// Bytes of one element of an array of type; 0 for a record type (its layout is not kept).
int ElementSize(const std::string& type) {
    // Any type not named here, such as a record type, gives 0, which makes Array show "?".
    if (IsType(type, "Integer") || IsType(type, "Boolean")) return 2;
    if (IsType(type, "Long")) return 4;
    if (IsType(type, "String")) return kStringBuffer;
    return 0;
}

// A name the user declared, not a field, a dimension word or a compiler temporary.
bool IsUserName(const std::string& name) {
    // A '.' marks a field ("p.x") or a dimension ("grid.dim1"). The '@' and "_sys" prefixes mark
    // the other excluded names. rfind(x, 0) == 0 is a prefix test.
    return !name.empty() && name.find('.') == std::string::npos && name[0] != '@' &&
           name.rfind("_sys", 0) != 0;
}

// Commas with no spaces: withNames gives "x=1,y=2" for a record, and without names it gives "1,2"
// for an array row.
std::string Joined(const std::vector<Value>& values, bool withNames) {
    std::string text;
    for (const Value& v : values) {
        if (!text.empty()) text += ',';
        text += withNames ? v.name + "=" + v.text : v.text;
    }
    return text;
}

}  // namespace

// Each frame slot lies v.below bytes under base; for example, base 0x1000 and below 4 give 0xFFC.
// addresses stays index-parallel to entries, which Read and Find rely on.
VariableSet FrameVariables(const std::vector<compiler::FrameVariable>& scope, uint32_t base) {
    VariableSet set;
    for (const compiler::FrameVariable& v : scope) {
        set.entries.push_back(v.entry);
        set.addresses.push_back(base - static_cast<uint32_t>(v.below));
    }
    return set;
}

// Public addresses are offsets from where the program was loaded. publics tells Array that an
// array's slot is its storage.
VariableSet PublicVariables(const std::vector<DebugPublic>& publics, uint32_t programBase) {
    VariableSet set;
    set.publics = true;
    for (const DebugPublic& p : publics) {
        set.entries.push_back(p.entry);
        set.addresses.push_back(programBase + p.address);
    }
    return set;
}

// Big-endian: bytes 00 01 02 03 give 0x00010203.
uint32_t VariableReader::Long(uint32_t a) const {
    return static_cast<uint32_t>(read_(a)) << 24 | static_cast<uint32_t>(read_(a + 1)) << 16 |
           static_cast<uint32_t>(read_(a + 2)) << 8 | read_(a + 3);
}

// Stops at the first zero byte or after limit bytes, whichever comes first, so a buffer with no
// zero gives exactly limit characters.
std::string VariableReader::Text(uint32_t address, int limit) const {
    std::string text;
    for (int i = 0; i < limit; ++i) {
        const uint8_t c = read_(address + static_cast<uint32_t>(i));
        if (c == 0) break;
        text += static_cast<char>(c);
    }
    return text;
}

int VariableReader::Find(const VariableSet& set, const std::string& name) const {
    // The last entry of a name is the innermost declaration.
    for (std::size_t i = set.entries.size(); i-- > 0;)
        if (Same(set.entries[i].name, name)) return static_cast<int>(i);
    return -1;
}

// A String keeps its raw bytes and shows quoted. A Long is a signed 32-bit value. Every other type
// is a signed 16-bit big-endian value, so bytes FF FE give -2. Boolean shows True for any nonzero
// value.
Value VariableReader::Scalar(const std::string& name, const std::string& type,
                             uint32_t address) const {
    Value v;
    v.name = name;
    v.type = type;
    if (IsType(type, "String")) {
        v.bytes = Text(address, kStringBuffer);
        v.text = QuoteTraceText(v.bytes);
        return v;
    }
    v.numeric = true;
    if (IsType(type, "Long")) {
        v.number = static_cast<int32_t>(Long(address));
    } else {
        v.number = static_cast<int16_t>(read_(address) << 8 | read_(address + 1));
    }
    v.text =
        IsType(type, "Boolean") ? (v.number != 0 ? "True" : "False") : std::to_string(v.number);
    return v;
}

// Dispatch on the entry: arrays first, then size 0 as a record, whose contents exist only as its
// "name.field" entries, else one scalar at the slot.
Value VariableReader::Read(const VariableSet& set, std::size_t index) const {
    const compiler::VarEntry& e = set.entries[index];
    if (e.isArray) return Array(set, index);
    if (e.size == 0) return Record(set, e.name, e.typeName);
    uint32_t address = set.addresses[index];
    // A String parameter (or a String field of a record parameter) is the caller's buffer.
    if (IsType(e.typeName, "String") && e.indirect) address = Long(address);
    return Scalar(e.name, e.typeName, address);
}

// Collects only the direct fields under "name.": with name "p", "p.pos" is taken but "p.pos.x" is
// skipped, because reading the record "p.pos" through Read already gathers it. Array fields are
// left out.
Value VariableReader::Record(const VariableSet& set, const std::string& name,
                             const std::string& type) const {
    Value v;
    v.name = name;
    v.type = type;
    const std::string prefix = name + ".";
    for (std::size_t i = 0; i < set.entries.size(); ++i) {
        const std::string& n = set.entries[i].name;
        // The size test also rejects an entry named exactly "p.", which would give an empty field
        // name.
        if (n.size() <= prefix.size() || !Same(n.substr(0, prefix.size()), prefix)) continue;
        const std::string rest = n.substr(prefix.size());
        if (rest.find('.') != std::string::npos || set.entries[i].isArray) continue;
        Value field = Read(set, i);
        field.name = rest;
        v.children.push_back(std::move(field));
    }
    v.text = "{" + Joined(v.children, true) + "}";
    return v;
}

// Looks up "name.dim1", "name.dim2", and so on until one is missing. Each is a signed 16-bit
// big-endian count, so grid with dim1=3 and dim2=4 gives {3,4}. Find picks the innermost
// declaration of each.
std::vector<int> VariableReader::Dimensions(const VariableSet& set, const std::string& name) const {
    std::vector<int> dims;
    for (int k = 1;; ++k) {
        const int i = Find(set, name + ".dim" + std::to_string(k));
        if (i < 0) break;
        const uint32_t a = set.addresses[static_cast<std::size_t>(i)];
        dims.push_back(static_cast<int16_t>(read_(a) << 8 | read_(a + 1)));
    }
    return dims;
}

Value VariableReader::Array(const VariableSet& set, std::size_t index) const {
    const compiler::VarEntry& e = set.entries[index];
    const std::vector<int> dims = Dimensions(set, e.name);
    Value v;
    v.name = e.name;
    v.type = e.typeName + "[";
    for (std::size_t k = 0; k < dims.size(); ++k)
        v.type += (k > 0 ? "," : "") + std::to_string(dims[k]);
    v.type += "]";
    const int size = ElementSize(e.typeName);
    // No dimensions, a record element type or a dimension of zero or less shows "?" without
    // touching memory.
    bool sane = !dims.empty() && size > 0;
    for (const int d : dims) sane = sane && d > 0;
    if (!sane) {
        v.text = "?";
        return v;
    }
    // A frame slot holds a pointer to the array's storage, while a public slot is the storage
    // itself.
    const uint32_t data = set.publics ? set.addresses[index] : Long(set.addresses[index]);
    int shown = 0;
    // Row-major: the elements of dimension k are rows of the ones after it.
    std::function<Value(std::size_t, uint32_t, const std::string&)> level =
        [&](std::size_t k, uint32_t at, const std::string& label) {
            Value node;
            node.name = label;
            // Row-major stride: for Integer [3,4], level 0 steps 2*4=8 bytes and level 1 steps 2,
            // so [1][2] is at data+8+4.
            int stride = size;
            for (std::size_t m = k + 1; m < dims.size(); ++m) stride *= dims[m];
            // shown counts leaf elements across the whole array, not per row, so after 200 in all
            // every later loop stops at once.
            for (int i = 0; i < dims[k] && shown < kMaxShownElements; ++i) {
                const uint32_t a = at + static_cast<uint32_t>(i * stride);
                const std::string child = "[" + std::to_string(i) + "]";
                if (k + 1 < dims.size()) {
                    node.children.push_back(level(k + 1, a, child));
                } else {
                    node.children.push_back(Scalar(child, e.typeName, a));
                    ++shown;
                }
            }
            node.type = e.typeName;
            node.text = "[" + Joined(node.children, false) +
                        (static_cast<int>(node.children.size()) < dims[k] ? ",...]" : "]");
            return node;
        };
    // Only the nested node's children and text are taken; v keeps its own type with the
    // dimensions, such as "Integer[3,4]".
    Value top = level(0, data, e.name);
    v.children = std::move(top.children);
    v.text = std::move(top.text);
    return v;
}

std::vector<Value> VariableReader::All(const VariableSet& set) const {
    // A frame's parameters come before its return address, the last one written deepest:
    // they are shown in the order they are written, then the locals as declared.
    std::vector<std::size_t> order;
    // params becomes the index of the last "bsr" entry, or stays 0 when there is none, which lists
    // every entry in its stored order.
    std::size_t params = 0;
    for (std::size_t i = 0; i < set.entries.size(); ++i)
        if (set.entries[i].typeName == "bsr") params = i;
    // Entries below params are walked from high index to low.
    for (std::size_t i = params; i-- > 0;) order.push_back(i);
    for (std::size_t i = params; i < set.entries.size(); ++i) order.push_back(i);
    std::vector<Value> values;
    for (const std::size_t i : order) {
        const compiler::VarEntry& e = set.entries[i];
        // Fields, dimensions and temporaries appear inside their record or array, or not at all.
        if (!IsUserName(e.name)) continue;
        // An inner declaration of the same name hides an outer one.
        if (Find(set, e.name) != static_cast<int>(i)) continue;
        values.push_back(Read(set, i));
    }
    return values;
}

// Splits the head name at the first '.' or '[', reads the whole variable, then walks the rest:
// "grid[1,2]" picks child 1 then child 2, and "people[0].name" picks an element then a field.
bool VariableReader::Find(const VariableSet& set, const std::string& pathText, Value& value,
                          std::string& error) const {
    const std::string path = Trim(pathText);
    std::size_t end = 0;
    while (end < path.size() && path[end] != '.' && path[end] != '[') ++end;
    const std::string name = Trim(path.substr(0, end));
    const int index = Find(set, name);
    // Rejects names starting with '@' or "_sys" even when an entry has that name.
    if (index < 0 || !IsUserName(name)) {
        error = "no variable " + name + " here";
        return false;
    }
    value = Read(set, static_cast<std::size_t>(index));
    std::size_t at = end;
    while (at < path.size()) {
        if (path[at] == '[') {
            const std::size_t close = path.find(']', at);
            // The comma expression sets error and returns false.
            if (close == std::string::npos) return error = "missing ] in " + path, false;
            const auto indices = SplitTopLevel(path.substr(at + 1, close - at - 1));
            for (const std::string& text : indices) {
                const std::string t = Trim(text);
                const bool digits =
                    !t.empty() && t.find_first_not_of("0123456789") == std::string::npos;
                // A non-numeric index such as "i" or "-1" maps to children.size(), so it fails as
                // "no element". Elements beyond the 200 shown are not children, so they fail the
                // same way.
                const std::size_t i = digits ? std::stoul(t) : value.children.size();
                if (i >= value.children.size()) return error = "no element " + path, false;
                Value element = value.children[i];
                value = std::move(element);
            }
            at = close + 1;
        } else if (path[at] == '.') {
            std::size_t next = at + 1;
            while (next < path.size() && path[next] != '.' && path[next] != '[') ++next;
            const std::string field = Trim(path.substr(at + 1, next - at - 1));
            bool found = false;
            for (const Value& child : value.children) {
                if (Same(child.name, field)) {
                    Value f = child;
                    value = std::move(f);
                    found = true;
                    break;
                }
            }
            if (!found) return error = "no field " + field + " in " + name, false;
            at = next;
        } else {
            return error = "cannot read " + path, false;
        }
    }
    // The result is named by the whole trimmed path, such as "grid[1,2]".
    value.name = path;
    return true;
}

}  // namespace qor::debug
