// A bare 68000 for tests that run one routine or fragment: the simulator's BareCpu with memory
// helpers, a routine table behind $C8 whose entries run host functions, and calls that return
// to a stop address. Every run reports why it did not get where it should ("" when it did).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/BareCpu.h"

namespace qor::test {

// Register numbers of M68k::Reg and SetReg.
enum Reg : int { D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6, A7 };

class M68k {
public:
    struct Region {
        uint32_t address;
        uint32_t size;
    };
    static constexpr uint32_t RamSize = 0x40000;
    static constexpr uint32_t ReturnAddress = 0x3FF00;  // where Call's routine returns to
    static constexpr uint32_t RomTable = 0x38000;       // RomRoutine's table; stubs 4 KB above

    // Supervisor mode with interrupts masked unless SetReg(sim::BareCpu::Sr, ...) says otherwise.
    explicit M68k(std::vector<Region> regions = {{0, RamSize}},
                  uint32_t returnAddress = ReturnAddress);

    void Write(uint32_t address, const std::vector<uint8_t>& bytes);
    void Write(uint32_t address, std::string_view bytes);
    std::vector<uint8_t> Read(uint32_t address, uint32_t length) const;
    std::string ReadText(uint32_t address, uint32_t length) const;  // the bytes as a string
    std::string CString(uint32_t address) const;                    // up to the zero byte
    void WriteWord(uint32_t address, uint16_t value);
    void WriteLong(uint32_t address, uint32_t value);
    uint16_t ReadWord(uint32_t address) const;
    uint32_t ReadLong(uint32_t address) const;

    uint32_t Reg(int reg) const { return cpu_.Reg(reg); }
    void SetReg(int reg, uint32_t value) { cpu_.SetReg(reg, value); }

    // f runs whenever the instruction at address is about to run.
    void OnExecute(uint32_t address, std::function<void()> f);
    void OnExecute(uint32_t first, uint32_t last, std::function<void(uint32_t)> f) {
        cpu_.OnExecute(first, last, std::move(f));
    }

    // The routine at byte offset of the table behind $C8 runs f and returns (its return address
    // at a7, its arguments above). Results go in d0 / a0 through SetReg.
    void RomRoutine(int offset, std::function<void()> f);

    // Pushes the return address and runs from entry until the routine returns there.
    std::string Call(uint32_t entry, uint64_t maxInstructions = 2'000'000);
    // Runs from entry until PC reaches until.
    std::string Run(uint32_t entry, uint32_t until, uint64_t maxInstructions = 2'000'000) {
        return cpu_.Run(entry, until, maxInstructions);
    }

private:
    sim::BareCpu cpu_;
    uint32_t returnAddress_;
};

}  // namespace qor::test
