// The host side's view of calculator memory: RAM (mirrored every 256 KB up to $1FFFFF) and the
// simulated ROM. AMS routines read and write through it; writes are remembered so that code the
// CPU has translated from those bytes is thrown away.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

namespace qor::sim {

inline constexpr uint32_t kRamSize = 0x40000;
inline constexpr uint32_t kRamMirrorEnd = 0x200000;

class Bus {
public:
    Bus(uint8_t* ram, const std::vector<uint8_t>* rom, uint32_t romBase)
        : ram_(ram), rom_(rom), romBase_(romBase) {}

    static uint32_t Decode(uint32_t address) { return address & 0xFFFFFF; }  // 24-bit bus

    uint8_t Read8(uint32_t address) const {
        address = Decode(address);
        if (address < kRamMirrorEnd) return ram_[address & (kRamSize - 1)];
        if (address >= romBase_ && address - romBase_ < rom_->size())
            return (*rom_)[address - romBase_];
        return 0xFF;
    }
    uint16_t Read16(uint32_t a) const {
        return static_cast<uint16_t>(Read8(a) << 8 | Read8(a + 1));
    }
    uint32_t Read32(uint32_t a) const {
        return static_cast<uint32_t>(Read16(a)) << 16 | Read16(a + 2);
    }

    void Write8(uint32_t address, uint8_t value) {
        address = Decode(address);
        if (address >= kRamMirrorEnd) return;  // ROM and unmapped space ignore host writes
        const uint32_t offset = address & (kRamSize - 1);
        ram_[offset] = value;
        const uint32_t page = offset / kDirtyPage;
        if (!(dirtyPages_ >> page & 1)) {
            dirtyPages_ |= uint64_t{1} << page;
            dirtyLow_[page] = offset;
            dirtyHigh_[page] = offset + 1;
        } else {
            dirtyLow_[page] = std::min(dirtyLow_[page], offset);
            dirtyHigh_[page] = std::max(dirtyHigh_[page], offset + 1);
        }
    }
    void Write16(uint32_t a, uint16_t v) {
        Write8(a, static_cast<uint8_t>(v >> 8));
        Write8(a + 1, static_cast<uint8_t>(v));
    }
    void Write32(uint32_t a, uint32_t v) {
        Write16(a, static_cast<uint16_t>(v >> 16));
        Write16(a + 2, static_cast<uint16_t>(v));
    }

    bool IsRam(uint32_t address) const { return Decode(address) < kRamMirrorEnd; }
    uint8_t* Ram() { return ram_; }
    const uint8_t* Ram() const { return ram_; }

    // Calls visit(low, high) for the RAM written since the last call (offsets into RAM, high
    // exclusive), one range per 4 KB page, so that writes to the stack and to a far buffer do
    // not cover the code between them.
    template <typename Visit>
    void TakeDirty(Visit visit) {
        for (uint64_t pages = std::exchange(dirtyPages_, 0); pages != 0; pages &= pages - 1) {
            const auto page = static_cast<size_t>(std::countr_zero(pages));
            visit(dirtyLow_[page], dirtyHigh_[page]);
        }
    }

private:
    uint8_t* ram_;
    const std::vector<uint8_t>* rom_;
    uint32_t romBase_;
    static constexpr uint32_t kDirtyPage = 0x1000;
    static_assert(kRamSize / kDirtyPage <= 64);
    uint64_t dirtyPages_ = 0;  // bit n: page n has a written range
    std::array<uint32_t, kRamSize / kDirtyPage> dirtyLow_{}, dirtyHigh_{};
};

}  // namespace qor::sim
