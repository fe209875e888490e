// The bare 68000 runner of the tests.
#include "support/M68k.h"

namespace qor::test {

// Each region is mapped in turn. SR 0x2700 sets the supervisor bit and an interrupt mask of 7.
M68k::M68k(std::vector<Region> regions, uint32_t returnAddress) : returnAddress_(returnAddress) {
    for (const Region& r : regions) cpu_.Map(r.address, r.size);
    cpu_.SetReg(sim::BareCpu::Sr, 0x2700);
}

void M68k::Write(uint32_t address, const std::vector<uint8_t>& bytes) {
    cpu_.Write(address, bytes.data(), bytes.size());
}

void M68k::Write(uint32_t address, std::string_view bytes) {
    cpu_.Write(address, bytes.data(), bytes.size());
}

std::vector<uint8_t> M68k::Read(uint32_t address, uint32_t length) const {
    std::vector<uint8_t> bytes(length);
    cpu_.Read(address, bytes.data(), length);
    return bytes;
}

std::string M68k::ReadText(uint32_t address, uint32_t length) const {
    std::string bytes(length, '\0');
    cpu_.Read(address, bytes.data(), length);
    return bytes;
}

std::string M68k::CString(uint32_t address) const {
    std::string s;
    // The loop stops at the zero byte, or when Read fails on unmapped memory, which also ends the
    // string.
    for (uint8_t c = 0; cpu_.Read(address++, &c, 1) && c != 0;) s += static_cast<char>(c);
    return s;
}

void M68k::WriteWord(uint32_t address, uint16_t value) {
    // Big-endian, high byte first: 0x1234 is stored as 12 34.
    Write(address, {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
}

void M68k::WriteLong(uint32_t address, uint32_t value) {
    WriteWord(address, static_cast<uint16_t>(value >> 16));
    WriteWord(address + 2, static_cast<uint16_t>(value));
}

uint16_t M68k::ReadWord(uint32_t address) const {
    const auto b = Read(address, 2);
    return static_cast<uint16_t>(b[0] << 8 | b[1]);
}

uint32_t M68k::ReadLong(uint32_t address) const {
    return static_cast<uint32_t>(ReadWord(address)) << 16 | ReadWord(address + 2);
}

void M68k::OnExecute(uint32_t address, std::function<void()> f) {
    cpu_.OnExecute(address, address, [f = std::move(f)](uint32_t) { f(); });
}

void M68k::RomRoutine(int offset, std::function<void()> f) {
    // $C8 is pointed at the table on every call. For offset 0x10, the entry at 0x38010 holds the
    // stub address 0x39010, where an rts (0x4E75) sits. f runs just before that rts returns to the
    // caller.
    WriteLong(0xC8, RomTable);
    const uint32_t stub = RomTable + 0x1000 + static_cast<uint32_t>(offset);  // one rts each
    WriteLong(RomTable + static_cast<uint32_t>(offset), stub);
    WriteWord(stub, 0x4E75);
    OnExecute(stub, std::move(f));
}

std::string M68k::Call(uint32_t entry, uint64_t maxInstructions) {
    // The return address is pushed as a long below a7. The routine's final rts pops it, and Run
    // stops when the PC reaches it, giving Run's report string.
    WriteWord(returnAddress_, 0x4E71);  // nop: never executed, the run stops before it
    const uint32_t sp = Reg(A7) - 4;
    WriteLong(sp, returnAddress_);
    SetReg(A7, sp);
    return Run(entry, returnAddress_, maxInstructions);
}

}  // namespace qor::test
