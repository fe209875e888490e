// The editors' undo history: a fixed number of snapshot slots and a current position. The slot at
// the position holds the state of the last recorded step; slots after it are the redo states.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

namespace qor::graphics {

template <typename T, int Slots = 20>
class UndoHistory {
public:
    static_assert(Slots >= 2);

    // Forgets every slot; the position goes back to 1.
    void Reset() {
        for (auto& s : slots_) s.reset();
        position_ = 1;
    }
    // The state at the current position, as it is before a change (a drag's start).
    void Keep(const T& state) { slots_[Index(position_)] = state; }
    // Records a step: the position moves on (the oldest slot slides out when all are used), the
    // state goes there and every later slot is forgotten.
    void Record(const T& state) {
        if (position_ == Slots) {
            for (int i = 1; i < Slots; ++i) slots_[Index(i)] = std::move(slots_[Index(i + 1)]);
        } else {
            ++position_;
        }
        slots_[Index(position_)] = state;
        for (int i = position_ + 1; i <= Slots; ++i) slots_[Index(i)].reset();
    }
    bool CanUndo() const { return position_ >= 2; }
    bool CanRedo() const { return position_ < Slots && slots_[Index(position_ + 1)].has_value(); }
    // The state one step back, or null (nothing changes) at the first slot or an empty one.
    const T* Undo() {
        if (!CanUndo() || !slots_[Index(position_ - 1)]) return nullptr;
        --position_;
        return &*slots_[Index(position_)];
    }
    const T* Redo() {
        if (!CanRedo()) return nullptr;
        ++position_;
        return &*slots_[Index(position_)];
    }
    int Position() const { return position_; }
    // The state at the position, or null when that slot is empty.
    const T* Current() const {
        return slots_[Index(position_)] ? &*slots_[Index(position_)] : nullptr;
    }

private:
    static std::size_t Index(int position) { return static_cast<std::size_t>(position - 1); }
    std::array<std::optional<T>, Slots> slots_;
    int position_ = 1;  // 1 to Slots
};

}  // namespace qor::graphics
