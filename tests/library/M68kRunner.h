// Test support: a bare 68000 (Unicorn) with 256 KB of RAM that runs a routine until it returns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct uc_struct;

namespace qor::librarytest {

class M68kRunner {
public:
    static constexpr uint32_t RamSize = 0x40000;
    static constexpr uint32_t ReturnAddress = 0x3FF00;  // a stop point the routines return to

    M68kRunner();
    ~M68kRunner();
    M68kRunner(const M68kRunner&) = delete;
    M68kRunner& operator=(const M68kRunner&) = delete;

    void Write(uint32_t address, const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> Read(uint32_t address, uint32_t length);
    void WriteWord(uint32_t address, uint16_t value);
    void WriteLong(uint32_t address, uint32_t value);
    uint16_t ReadWord(uint32_t address);
    uint32_t ReadLong(uint32_t address);

    // reg: 0..7 = d0..d7, 8..15 = a0..a7.
    void SetReg(int reg, uint32_t value);
    uint32_t Reg(int reg);

    // Pushes ReturnAddress and runs from entry until the routine returns there. Returns "" or
    // the reason it stopped elsewhere (fault, odd address, instruction limit).
    std::string Call(uint32_t entry, uint64_t maxInstructions = 2'000'000);

private:
    uc_struct* uc_ = nullptr;
    std::string fault_;
};

}  // namespace qor::librarytest
