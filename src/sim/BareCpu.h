// A bare 68000 on Unicorn without the calculator around it: memory regions, registers, hooks on
// executed addresses, and odd-address accesses and processor exceptions reported as faults.
// Tests run single routines on it; the calculator itself is Machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

struct uc_struct;

namespace qor::sim {

class BareCpu {
public:
    // Register numbers: 0..7 = d0..d7, 8..15 = a0..a7 (a7 of the current mode), then PC and SR.
    static constexpr int Pc = 16;
    static constexpr int Sr = 17;

    BareCpu();
    ~BareCpu();
    BareCpu(const BareCpu&) = delete;
    BareCpu& operator=(const BareCpu&) = delete;

    // Maps zeroed RAM at address (both multiples of 4 KB). False when Unicorn refuses.
    bool Map(uint32_t address, uint32_t size);
    // False when any byte of the range is not mapped.
    bool Write(uint32_t address, const void* bytes, std::size_t length);
    bool Read(uint32_t address, void* bytes, std::size_t length) const;

    uint32_t Reg(int reg) const;
    void SetReg(int reg, uint32_t value);

    // f(address) runs before every instruction at an address in [first, last] runs; it may
    // change registers and memory.
    void OnExecute(uint32_t first, uint32_t last, std::function<void(uint32_t)> f);

    // Runs from entry until PC reaches until, at most maxInstructions. Returns "" when it got
    // there, else why not: the first fault ("odd address N", "processor exception N"), an
    // engine error, or where it stopped.
    std::string Run(uint32_t entry, uint32_t until, uint64_t maxInstructions);

private:
    struct Hooks;
    uc_struct* uc_ = nullptr;
    std::unique_ptr<Hooks> hooks_;
};

}  // namespace qor::sim
