// A bare 68000 on Unicorn for the assembler tests: RAM, a fake ROM whose routine table points at
// stubs the test implements, and the I/O ports. Word and long accesses at odd addresses are
// recorded as faults, as the real processor would take an address error there.
#pragma once

#include <unicorn/unicorn.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qor::test {

// A bare 68000 with 512 KB of RAM, a fake ROM with the routine table, and the I/O ports.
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
    std::string fault;  // the first address error or processor exception

    explicit Machine(bool hw2) {
        uc_open(UC_ARCH_M68K, UC_MODE_BIG_ENDIAN, &uc_);
        uc_ctl_set_cpu_model(uc_, UC_CPU_M68K_M68000);
        uc_mem_map(uc_, 0, 0x80000, UC_PROT_ALL);
        uc_mem_map(uc_, 0x200000, 0x20000, UC_PROT_ALL);
        uc_mem_map(uc_, 0x600000, 0x1000, UC_PROT_ALL);
        uc_mem_map(uc_, 0x700000, 0x1000, UC_PROT_ALL);
        Long(0xC8, Table);
        for (int i = 0; i < 0x800; ++i) {
            Long(Table + 4 * i, Stubs + 2 * i);
            Word(Stubs + 2 * i, 0x4E75);
        }
        Long(0x200104, 0x200200);  // hardware parameter block
        Word(0x200200, 24 + 4);
        Long(0x200200 + 22, hw2 ? 2 : 1);
        Long(0x64, OldInt1);
        uc_hook h;
        uc_hook_add(uc_, &h, UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE,
                    reinterpret_cast<void*>(OnMemory), this, 1, 0);
        uc_hook_add(uc_, &h, UC_HOOK_INTR, reinterpret_cast<void*>(OnException), this, 1, 0);
        uc_hook_add(uc_, &h, UC_HOOK_CODE, reinterpret_cast<void*>(OnStub), this, Stubs,
                    Stubs + 0x1000);
        const uint32_t sr = 0x0000;  // user mode, as programs run
        uc_reg_write(uc_, UC_M68K_REG_SR, &sr);
        Reg(UC_M68K_REG_A7, 0x4000);
    }
    ~Machine() { uc_close(uc_); }

    void Word(uint32_t a, uint16_t v) {
        const uint8_t b[2] = {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
        uc_mem_write(uc_, a, b, 2);
    }
    void Long(uint32_t a, uint32_t v) {
        Word(a, static_cast<uint16_t>(v >> 16));
        Word(a + 2, static_cast<uint16_t>(v));
    }
    uint16_t Word(uint32_t a) {
        uint8_t b[2];
        uc_mem_read(uc_, a, b, 2);
        return static_cast<uint16_t>(b[0] << 8 | b[1]);
    }
    uint32_t Long(uint32_t a) { return static_cast<uint32_t>(Word(a)) << 16 | Word(a + 2); }
    std::string Bytes(uint32_t a, std::size_t n) {
        std::string s(n, '\0');
        uc_mem_read(uc_, a, s.data(), n);
        return s;
    }
    void Bytes(uint32_t a, std::string_view s) { uc_mem_write(uc_, a, s.data(), s.size()); }
    uint32_t Reg(int r) {
        uint32_t v = 0;
        uc_reg_read(uc_, r, &v);
        return v;
    }
    void Reg(int r, uint32_t v) { uc_reg_write(uc_, r, &v); }
    uint32_t Arg(int offset) { return Long(Reg(UC_M68K_REG_A7) + offset); }
    uint16_t ArgWord(int offset) { return Word(Reg(UC_M68K_REG_A7) + offset); }

    // Calls code at entry like "bsr"; runs until it returns (or reaches until).
    bool Call(uint32_t entry, uint32_t until = Stop, uint64_t limit = 2000000) {
        const uint32_t sp = Reg(UC_M68K_REG_A7) - 4;
        Long(sp, Stop);
        Reg(UC_M68K_REG_A7, sp);
        return uc_emu_start(uc_, entry, until, 0, limit) == UC_ERR_OK && fault.empty() &&
               Reg(UC_M68K_REG_PC) == until;
    }

    // A level-1 interrupt as the processor takes it: until the handler goes on to the old one.
    bool Interrupt(uint32_t handler) {
        const uint32_t sr = 0x2100;
        uc_reg_write(uc_, UC_M68K_REG_SR, &sr);  // supervisor: A7 is now the system stack
        const uint32_t sp = 0x3000 - 6;
        Reg(UC_M68K_REG_A7, sp);
        const uc_err err = uc_emu_start(uc_, handler, OldInt1, 0, 2000000);
        const bool ok =
            err == UC_ERR_OK && Reg(UC_M68K_REG_PC) == OldInt1 && Reg(UC_M68K_REG_A7) == sp;
        if (!ok)
            std::printf("interrupt: %s pc=%x a7=%x\n", uc_strerror(err), Reg(UC_M68K_REG_PC),
                        Reg(UC_M68K_REG_A7));
        const uint32_t user = 0;
        uc_reg_write(uc_, UC_M68K_REG_SR, &user);
        return ok;
    }

private:
    static void OnMemory(uc_engine* uc, uc_mem_type, uint64_t address, int size, int64_t,
                         void* user) {
        auto* m = static_cast<Machine*>(user);
        if (size > 1 && (address & 1) && m->fault.empty()) {
            m->fault = "odd address " + std::to_string(address);
            uc_emu_stop(uc);
        }
    }
    static void OnException(uc_engine* uc, uint32_t number, void* user) {
        auto* m = static_cast<Machine*>(user);
        if (m->fault.empty()) m->fault = "processor exception " + std::to_string(number);
        uc_emu_stop(uc);
    }
    static void OnStub(uc_engine*, uint64_t address, uint32_t, void* user) {
        auto* m = static_cast<Machine*>(user);
        const int index = static_cast<int>((address - Stubs) / 2);
        m->calls.push_back(index);
        const auto it = m->routines.find(index);
        if (it != m->routines.end()) it->second(*m);
        // The routines may change the scratch registers.
        m->Reg(UC_M68K_REG_D1, 0xDEAD0001);
        m->Reg(UC_M68K_REG_A1, 0xDEAD0003);
    }
    uc_engine* uc_ = nullptr;
};

}  // namespace qor::test
