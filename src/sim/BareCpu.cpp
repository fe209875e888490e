// The bare 68000: Unicorn with the checks the real processor makes and Unicorn does not.
#include "sim/BareCpu.h"

#include <unicorn/unicorn.h>

#include <vector>

namespace qor::sim {
namespace {

// One per OnExecute call; Unicorn is given a pointer to it as hook user data, and OnCode calls its
// f with each executed address in first..last.
struct CodeRange {
    uint32_t first, last;
    std::function<void(uint32_t)> f;
};

// Register numbers 0..7 become D0..D7 and 8..15 become A0..A7; Pc becomes PC and any other number
// becomes SR, so register 10 reads A2.
int UnicornReg(int reg) {
    if (reg < 8) return UC_M68K_REG_D0 + reg;
    if (reg < 16) return UC_M68K_REG_A0 + (reg - 8);
    return reg == BareCpu::Pc ? UC_M68K_REG_PC : UC_M68K_REG_SR;
}

// Only the first reason is kept, so a later hook in the same run cannot overwrite it; Run clears
// it before each start.
void Stop(uc_engine* uc, std::string& fault, std::string reason) {
    if (fault.empty()) fault = std::move(reason);
    uc_emu_stop(uc);
}

// The 68000 takes an address error on word and long accesses at odd addresses.
void OnMemory(uc_engine* uc, uc_mem_type, uint64_t address, int size, int64_t, void* user) {
    // Word and long accesses with the low bit set stop the run: a long read at 4097 stops, but a
    // byte read there does not.
    if (size > 1 && (address & 1))
        Stop(uc, *static_cast<std::string*>(user), "odd address " + std::to_string(address));
}

// Any interrupt or exception that Unicorn raises ends the run, with its number as Unicorn reports
// it.
void OnException(uc_engine* uc, uint32_t number, void* user) {
    Stop(uc, *static_cast<std::string*>(user), "processor exception " + std::to_string(number));
}

void OnCode(uc_engine*, uint64_t address, uint32_t, void* user) {
    static_cast<CodeRange*>(user)->f(static_cast<uint32_t>(address));
}

}  // namespace

// Kept behind a pointer so that the addresses of fault and of each CodeRange, which Unicorn holds
// as hook user data, do not move when BareCpu moves or the vector grows.
struct BareCpu::Hooks {
    std::vector<std::unique_ptr<CodeRange>> ranges;  // Unicorn keeps pointers to them
    std::string fault;
};

BareCpu::BareCpu() : hooks_(std::make_unique<Hooks>()) {
    // If the engine cannot open, uc_ stays null and every other method does nothing, returning
    // false or 0; Run reports why.
    if (uc_open(UC_ARCH_M68K, UC_MODE_BIG_ENDIAN, &uc_) != UC_ERR_OK) {
        uc_ = nullptr;
        return;
    }
    uc_ctl_set_cpu_model(uc_, UC_CPU_M68K_M68000);
    uc_hook hook;
    // A begin of 1 above an end of 0 makes Unicorn call the hook for every address; the handles
    // are dropped, so the hooks last until uc_close.
    uc_hook_add(uc_, &hook, UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(OnMemory),
                &hooks_->fault, 1, 0);
    uc_hook_add(uc_, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(OnException), &hooks_->fault, 1,
                0);
}

BareCpu::~BareCpu() {
    if (uc_) uc_close(uc_);
}

bool BareCpu::Map(uint32_t address, uint32_t size) {
    return uc_ && uc_mem_map(uc_, address, size, UC_PROT_ALL) == UC_ERR_OK;
}

bool BareCpu::Write(uint32_t address, const void* bytes, std::size_t length) {
    // An empty write succeeds even at an unmapped address, but only when the engine is open.
    return uc_ && (length == 0 || uc_mem_write(uc_, address, bytes, length) == UC_ERR_OK);
}

bool BareCpu::Read(uint32_t address, void* bytes, std::size_t length) const {
    return uc_ && (length == 0 || uc_mem_read(uc_, address, bytes, length) == UC_ERR_OK);
}

uint32_t BareCpu::Reg(int reg) const {
    uint32_t value = 0;
    // Stays 0 when there is no engine.
    if (uc_) uc_reg_read(uc_, UnicornReg(reg), &value);
    return value;
}

void BareCpu::SetReg(int reg, uint32_t value) {
    if (uc_) uc_reg_write(uc_, UnicornReg(reg), &value);
}

void BareCpu::OnExecute(uint32_t first, uint32_t last, std::function<void(uint32_t)> f) {
    if (!uc_) return;
    hooks_->ranges.push_back(std::make_unique<CodeRange>(CodeRange{first, last, std::move(f)}));
    uc_hook hook;
    uc_hook_add(uc_, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(OnCode),
                hooks_->ranges.back().get(), first, last);
}

std::string BareCpu::Run(uint32_t entry, uint32_t until, uint64_t maxInstructions) {
    if (!uc_) return "unicorn: cannot open a 68000";
    hooks_->fault.clear();
    // A timeout of 0 sets no time limit, so only reaching until, the instruction count or a hook's
    // stop ends the run.
    const uc_err err = uc_emu_start(uc_, entry, until, 0, maxInstructions);
    // A fault comes before the engine's error code, since a stop made from a hook is the better
    // reason.
    if (!hooks_->fault.empty()) return hooks_->fault;
    if (err != UC_ERR_OK) return std::string("unicorn: ") + uc_strerror(err);
    const uint32_t pc = Reg(Pc);
    // Running out of instructions leaves PC short of until, which gives this message.
    if (pc != until) return "stopped at " + std::to_string(pc) + " (instruction limit?)";
    return "";
}

}  // namespace qor::sim
