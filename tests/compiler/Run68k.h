// Runs a fragment of generated code on an emulated 68000: GNU as assembles it, unicorn runs it.
// The independent check that generated sequences compute what they should.
#pragma once

#include <unicorn/unicorn.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qor::compiler::test {

struct Machine {
    std::array<uint32_t, 8> d{};
    std::array<uint32_t, 8> a{};
    std::vector<uint8_t> memory;  // the whole RAM after the run
    std::string error;            // empty when the fragment ran to its end

    int16_t Word(int reg) const { return static_cast<int16_t>(d[static_cast<std::size_t>(reg)] & 0xFFFF); }
    int32_t Long(int reg) const { return static_cast<int32_t>(d[static_cast<std::size_t>(reg)]); }
    std::string CString(uint32_t address) const {
        std::string s;
        while (address < memory.size() && memory[address] != 0) s += static_cast<char>(memory[address++]);
        return s;
    }
};

constexpr uint32_t kLoad = 0x1000;
constexpr uint32_t kStackTop = 0x70000;
constexpr uint32_t kRam = 0x80000;

// Assembles text (CR LF lines are fine) at kLoad and runs it to its end with a7 = kStackTop.
inline Machine Run68k(const std::string& text) {
    Machine m;
    static int counter = 0;
    const std::string base = std::string(QOR_BINARY_DIR) + "/run68k_" + std::to_string(::getpid()) +
                             "_" + std::to_string(counter++);
    {
        std::ofstream src(base + ".s", std::ios::binary);
        src << "\t.text\r\n" << text << "\r\n";
    }
    const std::string cmd = "m68k-linux-gnu-as -m68000 --register-prefix-optional -o " + base +
                            ".o " + base + ".s 2>" + base + ".err && m68k-linux-gnu-objcopy -O binary -j .text " +
                            base + ".o " + base + ".bin";
    if (std::system(cmd.c_str()) != 0) {
        std::ifstream err(base + ".err");
        m.error = "assembler: " + std::string(std::istreambuf_iterator<char>(err), {});
        return m;
    }
    std::ifstream bin(base + ".bin", std::ios::binary);
    const std::vector<uint8_t> code(std::istreambuf_iterator<char>(bin), {});
    for (const char* ext : {".s", ".o", ".err", ".bin"}) std::remove((base + ext).c_str());

    uc_engine* uc = nullptr;
    if (uc_open(UC_ARCH_M68K, UC_MODE_BIG_ENDIAN, &uc) != UC_ERR_OK) {
        m.error = "unicorn: open";
        return m;
    }
    uc_ctl_set_cpu_model(uc, UC_CPU_M68K_M68000);
    uc_mem_map(uc, 0, kRam, UC_PROT_ALL);
    uc_mem_write(uc, kLoad, code.data(), code.size());
    uint32_t sp = kStackTop;
    uc_reg_write(uc, UC_M68K_REG_A7, &sp);
    const uc_err run = uc_emu_start(uc, kLoad, kLoad + code.size(), 0, 2'000'000);
    if (run != UC_ERR_OK) m.error = std::string("unicorn: ") + uc_strerror(run);
    for (int i = 0; i < 8; ++i) {
        uc_reg_read(uc, UC_M68K_REG_D0 + i, &m.d[static_cast<std::size_t>(i)]);
        uc_reg_read(uc, UC_M68K_REG_A0 + i, &m.a[static_cast<std::size_t>(i)]);
    }
    m.memory.resize(kRam);
    uc_mem_read(uc, 0, m.memory.data(), kRam);
    uc_close(uc);
    return m;
}

}  // namespace qor::compiler::test
