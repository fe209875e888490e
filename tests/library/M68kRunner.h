// Test support: a bare 68000 (Unicorn) with 256 KB of RAM that runs a routine until it returns.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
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

    // Calls f whenever the instruction at address is about to run.
    void OnExecute(uint32_t address, std::function<void()> f);

    // A table of system routines behind $C8: the routine at offset runs f (its return address is
    // at a7, its arguments above) and returns. Results go in d0 / a0 through SetReg.
    static constexpr uint32_t RomTable = 0x38000;
    void RomRoutine(int offset, std::function<void()> f);

    // Pushes ReturnAddress and runs from entry until the routine returns there. Returns "" or
    // the reason it stopped elsewhere (fault, odd address, instruction limit).
    std::string Call(uint32_t entry, uint64_t maxInstructions = 2'000'000);

private:
    uc_struct* uc_ = nullptr;
    std::string fault_;
    std::map<uint32_t, std::function<void()>> hooks_;
};

}  // namespace qor::librarytest
