// The assembler tests' calculator stand-in on the bare 68000: 512 KB of RAM, a fake ROM whose
// routine table points at stubs the test implements, and the I/O ports.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/M68k.h"

namespace qor::test {

class Machine {
public:
    static constexpr uint32_t Table = 0x210000;
    static constexpr uint32_t Stubs = 0x218000;    // one "rts" per routine number
    static constexpr uint32_t Stop = 0x21F000;     // return address of calls
    static constexpr uint32_t OldInt1 = 0x21F100;  // the system's level-1 handler
    static constexpr uint32_t Code = 0x10000;

    using Routine = std::function<void(Machine&)>;
    std::map<int, Routine> routines;
    std::vector<int> calls;

    explicit Machine(bool hw2)
        : cpu_({{0, 0x80000}, {0x200000, 0x20000}, {0x600000, 0x1000}, {0x700000, 0x1000}}, Stop) {
        Long(0xC8, Table);
        for (int i = 0; i < 0x800; ++i) {
            Long(Table + 4 * i, Stubs + 2 * i);
            Word(Stubs + 2 * i, 0x4E75);
        }
        Long(0x200104, 0x200200);  // hardware parameter block
        Word(0x200200, 24 + 4);
        Long(0x200200 + 22, hw2 ? 2 : 1);
        Long(0x64, OldInt1);
        cpu_.OnExecute(Stubs, Stubs + 0xFFF, [this](uint32_t address) { OnStub(address); });
        cpu_.SetReg(sim::BareCpu::Sr, 0x0000);  // user mode, as programs run
        Reg(A7, 0x4000);
    }

    void Word(uint32_t a, uint16_t v) { cpu_.WriteWord(a, v); }
    void Long(uint32_t a, uint32_t v) { cpu_.WriteLong(a, v); }
    uint16_t Word(uint32_t a) const { return cpu_.ReadWord(a); }
    uint32_t Long(uint32_t a) const { return cpu_.ReadLong(a); }
    std::string Bytes(uint32_t a, std::size_t n) const {
        return cpu_.ReadText(a, static_cast<uint32_t>(n));
    }
    void Bytes(uint32_t a, std::string_view s) { cpu_.Write(a, s); }
    uint32_t Reg(int r) const { return cpu_.Reg(r); }
    void Reg(int r, uint32_t v) { cpu_.SetReg(r, v); }
    uint32_t Arg(int offset) const { return Long(Reg(A7) + offset); }
    uint16_t ArgWord(int offset) const { return Word(Reg(A7) + offset); }

    // Calls code at entry like "bsr"; runs until it returns (or reaches until). "" or why not.
    std::string Call(uint32_t entry, uint32_t until = Stop, uint64_t limit = 2000000) {
        const uint32_t sp = Reg(A7) - 4;
        Long(sp, Stop);
        Reg(A7, sp);
        return cpu_.Run(entry, until, limit);
    }

    // A level-1 interrupt as the processor takes it: until the handler goes on to the old one,
    // with the system stack as it was. "" or why not.
    std::string Interrupt(uint32_t handler) {
        cpu_.SetReg(sim::BareCpu::Sr, 0x2100);  // supervisor: A7 is now the system stack
        const uint32_t sp = 0x3000 - 6;
        Reg(A7, sp);
        std::string error = cpu_.Run(handler, OldInt1, 2000000);
        if (error.empty() && Reg(A7) != sp)
            error = "system stack moved to " + std::to_string(Reg(A7));
        cpu_.SetReg(sim::BareCpu::Sr, 0);
        return error;
    }

private:
    void OnStub(uint32_t address) {
        const int index = static_cast<int>((address - Stubs) / 2);
        calls.push_back(index);
        const auto it = routines.find(index);
        if (it != routines.end()) it->second(*this);
        // The routines may change the scratch registers.
        Reg(D1, 0xDEAD0001);
        Reg(A1, 0xDEAD0003);
    }
    M68k cpu_;
};

}  // namespace qor::test
