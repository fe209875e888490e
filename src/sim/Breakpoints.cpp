// Code breakpoints for the debugger. A breakpoint is an exit of the CPU engine: translation ends
// before it, so the CPU stops at a block boundary with its status exact, and a program without
// breakpoints runs the same translated code as ever. Leaving one takes the exit away until the
// block that starts there has run, then puts it back.
#include <unicorn/unicorn.h>

#include "sim/Machine.h"

namespace qor::sim {

const int Machine::kRegPc = UC_M68K_REG_PC;
const int Machine::kRegA7 = UC_M68K_REG_A7;

void Machine::SetBreakpoints(const std::vector<uint32_t>& programOffsets) {
    std::set<uint32_t> offsets;
    for (const uint32_t offset : programOffsets)
        offsets.insert((programBase_ + offset) & (kRamSize - 1));
    if (offsets == breakpoints_) return;
    for (const uint32_t old : breakpoints_) {
        // Translated code that stops there must go with the exit.
        if (!offsets.count(old))
            for (uint32_t mirror = 0; mirror < kRamMirrorEnd; mirror += kRamSize)
                uc_ctl_remove_cache(uc_, mirror + old, mirror + old + 2);
    }
    breakpoints_ = std::move(offsets);
    if (atBreak_ && !breakpoints_.count(Bus::Decode(Reg(kRegPc)) & (kRamSize - 1)))
        atBreak_ = false;
    PushExits();
}

bool Machine::TakeBreakpointExit() {
    const uint32_t bus = Bus::Decode(Reg(kRegPc));
    if (bus >= kRamMirrorEnd) return false;
    const uint32_t offset = bus & (kRamSize - 1);
    if (!breakpoints_.count(offset) || offset == passing_) return false;
    if (passing_) {  // the block left at another breakpoint before a block hook saw it
        passing_.reset();
        PushExits();
    }
    atBreak_ = true;
    return true;
}

void Machine::LeaveBreakpoint() {
    atBreak_ = false;
    const uint32_t pc = Reg(kRegPc);
    passing_ = Bus::Decode(pc) & (kRamSize - 1);
    passStarted_ = false;
    PushExits();
    // The code translated to stop there stays cached after its exit is gone.
    uc_ctl_remove_cache(uc_, pc, pc + 2);
}

bool Machine::PassBreakpoint(uint32_t address) {
    const uint32_t bus = Bus::Decode(address);
    const bool at = bus < kRamMirrorEnd && (bus & (kRamSize - 1)) == passing_;
    if (!passStarted_) {
        // Interrupt handlers may run before the CPU gets back to the breakpoint.
        passStarted_ = at;
        return false;
    }
    passing_.reset();
    PushExits();
    // Emulation starts again here, so that the exit, and the dropping of the code translated
    // through it, take effect.
    resumeAt_ = address;
    StopCpu();
    return true;
}

}  // namespace qor::sim
