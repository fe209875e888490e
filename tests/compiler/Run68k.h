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
#include <map>
#include <string>
#include <vector>

namespace qor::compiler::test {

struct Machine {
    std::array<uint32_t, 8> d{};
    std::array<uint32_t, 8> a{};
    std::vector<uint8_t> memory;  // the whole RAM after the run
    std::string error;            // empty when the fragment ran to its end

    int16_t Word(int reg) const {
        return static_cast<int16_t>(d[static_cast<std::size_t>(reg)] & 0xFFFF);
    }
    int32_t Long(int reg) const { return static_cast<int32_t>(d[static_cast<std::size_t>(reg)]); }
    std::string CString(uint32_t address) const {
        std::string s;
        while (address < memory.size() && memory[address] != 0)
            s += static_cast<char>(memory[address++]);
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
    const std::string cmd =
        "m68k-linux-gnu-as -m68000 --register-prefix-optional -o " + base + ".o " + base + ".s 2>" +
        base + ".err && m68k-linux-gnu-objcopy -O binary -j .text " + base + ".o " + base + ".bin";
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

namespace qor::compiler::test {

// A whole compiled program run to the end of its main procedure. The calculator's routines it
// calls are replaced by small stand-ins: a bump allocator for HeapAllocPtr, a decimal sprintf for
// "%i" and "%li", and do-nothing HeapFreePtr, memcpy and ST_helpMsg.
struct ProgramRun {
    Machine machine;
    std::map<std::string, uint32_t> symbols;
    int16_t Word(const std::string& symbol) const {
        const uint32_t a = symbols.at(symbol);
        return static_cast<int16_t>(machine.memory[a] << 8 | machine.memory[a + 1]);
    }
    int32_t Long(const std::string& symbol) const {
        const uint32_t a = symbols.at(symbol);
        return static_cast<int32_t>(uint32_t(machine.memory[a]) << 24 |
                                    uint32_t(machine.memory[a + 1]) << 16 |
                                    uint32_t(machine.memory[a + 2]) << 8 | machine.memory[a + 3]);
    }
    std::string Text(const std::string& symbol) const {
        return machine.CString(symbols.at(symbol));
    }
};

inline const char* kStandIns = R"(	bsr.w	_main
run_end:
	bra.s	run_end
HeapAllocPtr:
	move.l	heapnext,a0
	move.l	4(a7),d0
	addq.l	#1,d0
	and.l	#$FFFFFFFE,d0
	add.l	d0,heapnext
	rts
heapnext	dc.l	$60000
HeapFreePtr:
memcpy:
ST_helpMsg:
	rts
sprintf:
	movem.l	d2-d4/a0-a2,-(a7)
	move.l	28(a7),a0
	move.l	32(a7),a1
	cmp.b	#108,1(a1)
	beq	spr_long
	move.w	36(a7),d1
	ext.l	d1
	bra	spr_go
spr_long:
	move.l	36(a7),d1
spr_go:
	move.l	a0,a2
	tst.l	d1
	bge	spr_pos
	move.b	#45,(a0)+
	neg.l	d1
spr_pos:
	lea	spr_pow(pc),a1
	moveq	#0,d3
spr_next:
	move.l	(a1)+,d2
	beq	spr_done
	moveq	#48,d4
spr_sub:
	cmp.l	d2,d1
	bcs	spr_out
	sub.l	d2,d1
	addq.b	#1,d4
	bra	spr_sub
spr_out:
	tst.b	d3
	bne	spr_put
	cmp.b	#48,d4
	bne	spr_put
	cmp.l	#1,d2
	bne	spr_next
spr_put:
	move.b	d4,(a0)+
	moveq	#1,d3
	bra	spr_next
spr_done:
	clr.b	(a0)
	move.l	a0,d0
	sub.l	a2,d0
	movem.l	(a7)+,d2-d4/a0-a2
	rts
spr_pow	dc.l	1000000000,100000000,10000000,1000000,100000,10000,1000,100,10,1,0
)";

inline ProgramRun RunProgram(const std::string& program) {
    ProgramRun run;
    std::string text = program.substr(program.find(";beginning of program"));
    for (const char* rom : {"\tROM_CALL\t", "\tROM_CALL "})
        for (std::size_t at; (at = text.find(rom)) != std::string::npos;)
            text.replace(at, 10, "\tjsr\t");
    // String data in the assembler's MRI mode is written in single quotes.
    std::string out;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(from, end - from + 1);
        if (line.find("dc.b") != std::string::npos)
            for (char& c : line)
                if (c == '"') c = '\'';
        out += line;
        from = end + 1;
    }
    static int counter = 0;
    const std::string base = std::string(QOR_BINARY_DIR) + "/runprog_" +
                             std::to_string(::getpid()) + "_" + std::to_string(counter++);
    {
        std::ofstream src(base + ".s", std::ios::binary);
        src << kStandIns << out << "\r\n";
    }
    const std::string cmd =
        "m68k-linux-gnu-as -m68000 --register-prefix-optional -M -o " + base + ".o " + base +
        ".s 2>" + base + ".err && m68k-linux-gnu-ld -Ttext=0x1000 -e 0x1000 -o " + base + ".elf " +
        base + ".o 2>>" + base + ".err && m68k-linux-gnu-objcopy -O binary " + base + ".elf " +
        base + ".bin && m68k-linux-gnu-nm " + base + ".elf > " + base + ".sym";
    if (std::system(cmd.c_str()) != 0) {
        std::ifstream err(base + ".err");
        run.machine.error = "assembler: " + std::string(std::istreambuf_iterator<char>(err), {});
        return run;
    }
    std::ifstream bin(base + ".bin", std::ios::binary);
    const std::vector<uint8_t> code(std::istreambuf_iterator<char>(bin), {});
    std::ifstream sym(base + ".sym");
    std::string address, type, name;
    while (sym >> address >> type >> name)
        run.symbols[name] = static_cast<uint32_t>(std::stoul(address, nullptr, 16));
    if (!std::getenv("QOR_KEEP_RUN"))
        for (const char* ext : {".s", ".o", ".err", ".elf", ".bin", ".sym"})
            std::remove((base + ext).c_str());

    uc_engine* uc = nullptr;
    if (uc_open(UC_ARCH_M68K, UC_MODE_BIG_ENDIAN, &uc) != UC_ERR_OK) {
        run.machine.error = "unicorn: open";
        return run;
    }
    uc_ctl_set_cpu_model(uc, UC_CPU_M68K_M68000);
    uc_mem_map(uc, 0, kRam, UC_PROT_ALL);
    uc_mem_write(uc, kLoad, code.data(), code.size());
    uint32_t sp = kStackTop;
    uc_reg_write(uc, UC_M68K_REG_A7, &sp);
    const uc_err err = uc_emu_start(uc, kLoad, kLoad + 4, 0, 5'000'000);
    uint32_t pc = 0;
    uc_reg_read(uc, UC_M68K_REG_PC, &pc);
    if (err != UC_ERR_OK)
        run.machine.error = std::string("unicorn: ") + uc_strerror(err);
    else if (pc != kLoad + 4)
        run.machine.error = "did not return from _main";
    for (int i = 0; i < 8; ++i) {
        uc_reg_read(uc, UC_M68K_REG_D0 + i, &run.machine.d[static_cast<std::size_t>(i)]);
        uc_reg_read(uc, UC_M68K_REG_A0 + i, &run.machine.a[static_cast<std::size_t>(i)]);
    }
    run.machine.memory.resize(kRam);
    uc_mem_read(uc, 0, run.machine.memory.data(), kRam);
    uc_close(uc);
    return run;
}

}  // namespace qor::compiler::test
