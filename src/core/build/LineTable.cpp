// Looking up the source line of a code address.
#include "core/build/LineTable.h"

#include <algorithm>

namespace qor {

const CodeLine* LineTable::Find(uint32_t address) const {
    // Past the end of the last line's code no entry applies, even though the last entry starts
    // below address.
    if (address >= codeEnd_) return nullptr;
    const auto after =
        std::upper_bound(entries_.begin(), entries_.end(), address,
                         [](uint32_t a, const CodeLine& e) { return a < e.address; });
    if (after == entries_.begin()) return nullptr;
    // The entry just before the first one starting above address: with entries at 0, 4, 4, 10,
    // Find(5) gives the second entry at 4.
    return &*(after - 1);
}

const std::string& LineTable::ProcedureOf(const CodeLine& entry) const {
    static const std::string none;
    const auto i = static_cast<size_t>(&entry - entries_.data());
    // A procedure list shorter than the entries leaves the later entries with an empty name.
    return i < procedures_.size() ? procedures_[i] : none;
}

}  // namespace qor
