// Test support: a bare 68000 on Unicorn. Word and long accesses at odd addresses are reported,
// as the real processor would take an address error there.
#include "M68kRunner.h"

#include <unicorn/unicorn.h>

#include <stdexcept>

namespace qor::librarytest {
namespace {

int UcReg(int reg) { return reg < 8 ? UC_M68K_REG_D0 + reg : UC_M68K_REG_A0 + (reg - 8); }

void CheckAlignment(uc_engine* uc, uc_mem_type, uint64_t address, int size, int64_t, void* user) {
    auto* fault = static_cast<std::string*>(user);
    if (size > 1 && (address & 1) && fault->empty()) {
        *fault = "odd address " + std::to_string(address);
        uc_emu_stop(uc);
    }
}

void OnCode(uc_engine*, uint64_t address, uint32_t, void* user) {
    auto* hooks = static_cast<std::map<uint32_t, std::function<void()>>*>(user);
    auto it = hooks->find(static_cast<uint32_t>(address));
    if (it != hooks->end()) it->second();
}

void OnInterrupt(uc_engine* uc, uint32_t number, void* user) {
    auto* fault = static_cast<std::string*>(user);
    if (fault->empty()) *fault = "processor exception " + std::to_string(number);
    uc_emu_stop(uc);
}

}  // namespace

M68kRunner::M68kRunner() {
    if (uc_open(UC_ARCH_M68K, UC_MODE_BIG_ENDIAN, &uc_) != UC_ERR_OK)
        throw std::runtime_error("uc_open");
    uc_ctl_set_cpu_model(uc_, UC_CPU_M68K_M68000);
    uc_mem_map(uc_, 0, RamSize, UC_PROT_ALL);
    uc_hook hook;
    uc_hook_add(uc_, &hook, UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE,
                reinterpret_cast<void*>(CheckAlignment), &fault_, 1, 0);
    uc_hook_add(uc_, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(OnInterrupt), &fault_, 1, 0);
    const uint32_t sr = 0x2700;  // supervisor, interrupts masked
    uc_reg_write(uc_, UC_M68K_REG_SR, &sr);
}

void M68kRunner::OnExecute(uint32_t address, std::function<void()> f) {
    hooks_[address] = std::move(f);
    uc_hook hook;
    uc_hook_add(uc_, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(OnCode), &hooks_, address,
                address);
}

void M68kRunner::RomRoutine(int offset, std::function<void()> f) {
    WriteLong(0xC8, RomTable);
    const uint32_t stub = RomTable + 0x1000 + static_cast<uint32_t>(offset);  // one rts per routine
    WriteLong(RomTable + static_cast<uint32_t>(offset), stub);
    WriteWord(stub, 0x4E75);
    OnExecute(stub, std::move(f));
}

M68kRunner::~M68kRunner() { uc_close(uc_); }

void M68kRunner::Write(uint32_t address, const std::vector<uint8_t>& bytes) {
    if (!bytes.empty()) uc_mem_write(uc_, address, bytes.data(), bytes.size());
}

std::vector<uint8_t> M68kRunner::Read(uint32_t address, uint32_t length) {
    std::vector<uint8_t> bytes(length);
    if (length) uc_mem_read(uc_, address, bytes.data(), length);
    return bytes;
}

void M68kRunner::WriteWord(uint32_t address, uint16_t value) {
    Write(address, {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
}

void M68kRunner::WriteLong(uint32_t address, uint32_t value) {
    WriteWord(address, static_cast<uint16_t>(value >> 16));
    WriteWord(address + 2, static_cast<uint16_t>(value));
}

uint16_t M68kRunner::ReadWord(uint32_t address) {
    const auto b = Read(address, 2);
    return static_cast<uint16_t>(b[0] << 8 | b[1]);
}

uint32_t M68kRunner::ReadLong(uint32_t address) {
    return static_cast<uint32_t>(ReadWord(address)) << 16 | ReadWord(address + 2);
}

void M68kRunner::SetReg(int reg, uint32_t value) { uc_reg_write(uc_, UcReg(reg), &value); }

uint32_t M68kRunner::Reg(int reg) {
    uint32_t value = 0;
    uc_reg_read(uc_, UcReg(reg), &value);
    return value;
}

std::string M68kRunner::Call(uint32_t entry, uint64_t maxInstructions) {
    WriteWord(ReturnAddress, 0x4E71);  // nop: never executed, the run stops before it
    const uint32_t sp = Reg(15) - 4;
    WriteLong(sp, ReturnAddress);
    SetReg(15, sp);
    fault_.clear();
    const uc_err err = uc_emu_start(uc_, entry, ReturnAddress, 0, maxInstructions);
    if (!fault_.empty()) return fault_;
    if (err != UC_ERR_OK) return std::string("unicorn: ") + uc_strerror(err);
    uint32_t pc = 0;
    uc_reg_read(uc_, UC_M68K_REG_PC, &pc);
    if (pc != ReturnAddress) return "stopped at " + std::to_string(pc) + " (instruction limit?)";
    return "";
}

}  // namespace qor::librarytest
