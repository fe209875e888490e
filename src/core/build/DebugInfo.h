// What a debugger needs of a built program, kept in memory beside the program image (never in
// the calculator file): per source line the stack depth at its start and its frame's variables,
// per call of a user routine the caller's depth at its return address, and the publics' places.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/compiler/Compiler.h"
#include "core/project/UserInterface.h"

namespace qor {

class Assembly;

// Of the LineTable entry with the same index.
struct DebugLine {
    int depth = 0;   // bytes of the routine's frame on the stack when the line's code starts
    int scope = -1;  // index into DebugInfo::scopes, -1: no named slot
};

// The call of a user routine whose next instruction is at returnAddress (a program offset): the
// caller's stack held depth bytes of its frame (arguments included) when it called.
struct DebugCall {
    uint32_t returnAddress = 0;
    int depth = 0;
    int scope = -1;
    SourceRef where;  // the caller's line
};

// A public variable: its entry (name = label) and its program offset.
struct DebugPublic {
    compiler::VarEntry entry;
    uint32_t address = 0;
};

struct DebugInfo {
    std::vector<DebugLine> lines;
    std::vector<DebugCall> calls;  // by return address
    std::vector<std::vector<compiler::FrameVariable>> scopes;
    std::vector<DebugPublic> publics;

    bool Empty() const { return lines.empty(); }
    // The call whose return address is returnAddress, or nullptr.
    const DebugCall* CallReturningTo(uint32_t returnAddress) const;
    // The scope's slots; empty for -1.
    const std::vector<compiler::FrameVariable>& Scope(int scope) const;
};

// The publics of a compile with their label addresses from the assembly (variables whose label
// it lacks are left out; record markers stay, at 0).
std::vector<DebugPublic> PlacePublics(const std::vector<compiler::VarEntry>& publics,
                                      const Assembly& assembly);

}  // namespace qor
