// Lookups in a build's debugging tables.
#include "core/build/DebugInfo.h"

#include <algorithm>

#include "core/assembler/Assembler.h"

namespace qor {

// Binary search that needs calls sorted by return address. With duplicate addresses, the first one
// is returned.
const DebugCall* DebugInfo::CallReturningTo(uint32_t returnAddress) const {
    const auto it =
        std::lower_bound(calls.begin(), calls.end(), returnAddress,
                         [](const DebugCall& c, uint32_t a) { return c.returnAddress < a; });
    return it != calls.end() && it->returnAddress == returnAddress ? &*it : nullptr;
}

// Any index out of range, including -1, returns the shared static empty vector, so the reference
// stays valid.
const std::vector<compiler::FrameVariable>& DebugInfo::Scope(int scope) const {
    static const std::vector<compiler::FrameVariable> none;
    return scope >= 0 && scope < static_cast<int>(scopes.size())
               ? scopes[static_cast<std::size_t>(scope)]
               : none;
}

std::vector<DebugPublic> PlacePublics(const std::vector<compiler::VarEntry>& publics,
                                      const Assembly& assembly) {
    std::vector<DebugPublic> placed;
    for (const compiler::VarEntry& e : publics) {
        int32_t address = 0;
        // A record's marker has no storage of its own: its fields carry the labels.
        if (e.name.empty() || (!assembly.LabelAddress(e.name, address) && e.size != 0)) continue;
        placed.push_back({e, static_cast<uint32_t>(address)});
    }
    return placed;
}

}  // namespace qor
