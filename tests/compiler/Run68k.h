// Runs a fragment of generated code on an emulated 68000: GNU as assembles it, the bare 68000
// of the test support runs it.
// The independent check that generated sequences compute what they should.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/GnuAs.h"
#include "support/M68k.h"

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
// Loads code at kLoad in kRam bytes of RAM and runs it from start until PC reaches until, with
// a7 = kStackTop; the registers and the whole RAM afterwards, or why it did not get there.
inline Machine RunCode(const std::string& code, uint32_t start, uint32_t until, uint64_t limit) {
    Machine m;
    qor::test::M68k cpu({{0, kRam}});
    cpu.Write(kLoad, code);
    cpu.SetReg(qor::test::A7, kStackTop);
    m.error = cpu.Run(start, until, limit);
    for (int i = 0; i < 8; ++i) {
        m.d[static_cast<std::size_t>(i)] = cpu.Reg(qor::test::D0 + i);
        m.a[static_cast<std::size_t>(i)] = cpu.Reg(qor::test::A0 + i);
    }
    m.memory = cpu.Read(0, kRam);
    return m;
}

// Assembles text (CR LF lines are fine) at kLoad and runs it to its end with a7 = kStackTop.
inline Machine Run68k(const std::string& text) {
    const qor::test::GnuObject o =
        qor::test::GnuAssemble("\t.text\r\n" + text + "\r\n", "--register-prefix-optional", false);
    if (!o.ok) {
        Machine m;
        m.error = "assembler: " + o.errors;
        return m;
    }
    return RunCode(o.text, kLoad, kLoad + static_cast<uint32_t>(o.text.size()), 2'000'000);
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
    const qor::test::GnuObject o = qor::test::GnuLink(kStandIns + out + "\r\n", kLoad,
                                                      "--register-prefix-optional -M", "-e 0x1000");
    if (!o.ok) {
        run.machine.error = "assembler: " + o.errors;
        return run;
    }
    run.symbols = o.symbols;
    // _main returns to the loop after the first instruction, a bsr.w of 4 bytes.
    run.machine = RunCode(o.text, kLoad, kLoad + 4, 5'000'000);
    if (run.machine.error.rfind("stopped at", 0) == 0)
        run.machine.error = "did not return from _main";
    return run;
}

}  // namespace qor::compiler::test
