// Variables of a stopped program, read from the calculator's memory by their type.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/build/DebugInfo.h"

namespace qor::debug {

// A value as the debugger shows it: a number, a String as quoted text, a record with its fields,
// an array with its elements as children.
struct Value {
    std::string name;  // the variable's name; a field's name; "[i]" for an element
    std::string type;  // Integer, Long, Boolean, String, a record type, "Integer[3,4]"
    std::string text;  // 5, "abc", {x=1,y=2}, [[1,2],[3,4]]
    std::vector<Value> children;
    bool numeric = false;
    int64_t number = 0;  // of Integer, Long and Boolean
    std::string bytes;   // of a String: the text without quotes
};

// Reads memory as the CPU sees it.
using MemoryReader = std::function<uint8_t(uint32_t address)>;

// Where the slots of one variable set live: a frame's base (locals) or the program's base
// (publics), and the entries that name them.
struct VariableSet {
    std::vector<compiler::VarEntry> entries;
    std::vector<uint32_t> addresses;  // of each entry's slot
    bool publics = false;             // a public array's label is its storage, not a pointer
};

// The frame's named slots at base, or the publics placed in a program loaded at programBase.
VariableSet FrameVariables(const std::vector<compiler::FrameVariable>& scope, uint32_t base);
VariableSet PublicVariables(const std::vector<DebugPublic>& publics, uint32_t programBase);

// Arrays show at most this many elements; the rest as "...".
inline constexpr int kMaxShownElements = 200;

class VariableReader {
public:
    explicit VariableReader(MemoryReader read) : read_(std::move(read)) {}

    // The variables a user sees in the set (not record fields, dimensions or temporaries), in
    // declaration order.
    std::vector<Value> All(const VariableSet& set) const;
    // One variable by name (case ignored), a field path ("p.pos.x") or an element
    // ("grid[1,2]", "people[0].name"); false with a message when there is none.
    bool Find(const VariableSet& set, const std::string& path, Value& value,
              std::string& error) const;

private:
    Value Read(const VariableSet& set, std::size_t index) const;
    Value Scalar(const std::string& name, const std::string& type, uint32_t address) const;
    Value Record(const VariableSet& set, const std::string& name, const std::string& type) const;
    Value Array(const VariableSet& set, std::size_t index) const;
    std::vector<int> Dimensions(const VariableSet& set, const std::string& name) const;
    int Find(const VariableSet& set, const std::string& name) const;
    uint32_t Long(uint32_t address) const;
    std::string Text(uint32_t address, int limit) const;

    MemoryReader read_;
};

}  // namespace qor::debug
