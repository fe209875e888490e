// First-fit allocation over a sorted free list; neighbours merge when freed.
#include "sim/Heap.h"

#include <iterator>

namespace qor::sim {

// Rounding the start up to even keeps every block address even (0x5001 becomes 0x5002). Slot 0 of
// blocks_ is never handed out, so a handle indexes it directly. When end is not above the rounded
// start, the free list stays empty and every Alloc returns kNull.
Heap::Heap(uint32_t start, uint32_t end) : blocks_(kMaxHandles + 1) {
    start = (start + 1) & ~1u;
    if (end > start) free_[start] = end - start;
}

uint16_t Heap::Alloc(uint32_t size, bool high) {
    // kMaxBlock is checked before rounding, so 65520 passes and stays 65520 once rounded.
    if (size == 0 || size > kMaxBlock) return kNull;
    size = (size + 1) & ~1u;
    uint16_t handle = kNull;
    // The lowest unused handle is taken; a full table fails before any free range is looked at.
    for (uint16_t h = 1; h <= kMaxHandles; ++h) {
        if (!blocks_[h].used) {
            handle = h;
            break;
        }
    }
    if (handle == kNull) return kNull;
    auto chosen = free_.end();
    // Low allocation is first fit and stops at the lowest fitting range. High allocation keeps
    // scanning, so it ends on the fitting range with the highest address.
    for (auto it = free_.begin(); it != free_.end(); ++it) {
        if (it->second >= size) {
            chosen = it;
            if (!high) break;
        }
    }
    if (chosen == free_.end()) return kNull;
    const uint32_t start = chosen->first;
    const uint32_t length = chosen->second;
    free_.erase(chosen);
    uint32_t address = start;
    if (high) {
        // A high block takes the top of its range and the rest stays at the old start. Example:
        // free [0x1000, length 0x100] with size 0x20 gives address 0x10E0 and leaves free [0x1000,
        // length 0xE0].
        address = start + length - size;
        if (length > size) free_[start] = length - size;
    } else if (length > size) {
        free_[start + size] = length - size;
    }
    blocks_[handle] = Block{address, size, true, high};
    return handle;
}

// free_ stays sorted by address, and touching ranges are merged. Example: free 0x100+0x20 and
// 0x140+0x40; releasing 0x120+0x20 first absorbs 0x140 (size 0x60), then extends 0x100 to 0x80.
void Heap::Release(uint32_t address, uint32_t size) {
    auto next = free_.lower_bound(address);
    if (next != free_.end() && address + size == next->first) {
        size += next->second;
        next = free_.erase(next);
    }
    if (next != free_.begin()) {
        auto previous = std::prev(next);
        if (previous->first + previous->second == address) {
            previous->second += size;
            return;
        }
    }
    free_[address] = size;
}

bool Heap::Free(uint16_t handle) {
    if (!Valid(handle)) return false;
    Release(blocks_[handle].address, blocks_[handle].size);
    // A default Block clears used and locked, so the handle can be reused.
    blocks_[handle] = Block{};
    return true;
}

bool Heap::Valid(uint16_t handle) const {
    return handle != kNull && handle <= kMaxHandles && blocks_[handle].used;
}
uint32_t Heap::Address(uint16_t handle) const {
    return Valid(handle) ? blocks_[handle].address : 0;
}
uint32_t Heap::Size(uint16_t handle) const { return Valid(handle) ? blocks_[handle].size : 0; }
bool Heap::Locked(uint16_t handle) const { return Valid(handle) && blocks_[handle].locked; }

void Heap::SetLocked(uint16_t handle, bool locked) {
    if (Valid(handle)) blocks_[handle].locked = locked;
}

// This is the sum of all free ranges, not the largest one, so Alloc can still fail for a size
// below this total.
uint32_t Heap::Available() const {
    uint32_t total = 0;
    for (const auto& [address, size] : free_) total += size;
    return total;
}

// Linear scan over every handle slot; only used blocks match.
uint16_t Heap::HandleAt(uint32_t address) const {
    for (uint16_t h = 1; h <= kMaxHandles; ++h) {
        if (blocks_[h].used && blocks_[h].address == address) return h;
    }
    return kNull;
}

}  // namespace qor::sim
