// The AMS heap: numbered handles to blocks of RAM, allocated low or high, lockable. Blocks never
// move here (AMS may move unlocked blocks; programs that keep a stale address are not caught).
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace qor::sim {

class Heap {
public:
    static constexpr uint16_t kNull = 0;
    static constexpr uint32_t kMaxBlock = 65520;
    static constexpr uint16_t kMaxHandles = 2000;

    Heap(uint32_t start, uint32_t end);

    // A new block of `size` bytes (odd sizes rounded up); kNull when there is no room.
    uint16_t Alloc(uint32_t size, bool high);
    bool Free(uint16_t handle);
    bool Valid(uint16_t handle) const;
    uint32_t Address(uint16_t handle) const;  // 0 for an invalid handle
    uint32_t Size(uint16_t handle) const;
    void SetLocked(uint16_t handle, bool locked);
    bool Locked(uint16_t handle) const;
    uint32_t Available() const;
    // The handle whose block starts at `address`, or kNull.
    uint16_t HandleAt(uint32_t address) const;

private:
    struct Block {
        uint32_t address = 0;
        uint32_t size = 0;
        bool used = false;
        bool locked = false;
    };

    std::vector<Block> blocks_;          // indexed by handle
    std::map<uint32_t, uint32_t> free_;  // address -> size
    void Release(uint32_t address, uint32_t size);
};

}  // namespace qor::sim
