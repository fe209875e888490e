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
    // Code translated before runs through a new breakpoint, and code translated to stop at an
    // old one still stops there: both go.
    for (const uint32_t old : breakpoints_)
        if (!offsets.count(old)) DropTranslation(old);
    for (const uint32_t added : offsets)
        if (!breakpoints_.count(added)) DropTranslation(added);
    breakpoints_ = std::move(offsets);
    PushExits();
}

void Machine::DropTranslation(uint32_t offset) {
    for (uint32_t mirror = 0; mirror < kRamMirrorEnd; mirror += kRamSize)
        if (mappedExecutable_[(mirror + offset) / 0x1000])  // by 4 KB page, as mapped
            uc_ctl_remove_cache(uc_, mirror + offset, mirror + offset + 2);
}

void Machine::ArmAgain() {
    if (!passing_) return;
    DropTranslation(*passing_);
    passing_.reset();
    rearm_ = false;
    PushExits();
}

bool Machine::TakeBreakpointExit() {
    const uint32_t bus = Bus::Decode(Reg(kRegPc));
    if (bus >= kRamMirrorEnd) return false;
    const uint32_t offset = bus & (kRamSize - 1);
    if (!breakpoints_.count(offset) || offset == passing_) return false;
    ArmAgain();  // the block left stopped at another breakpoint before a block hook saw it
    atBreak_ = true;
    return true;
}

void Machine::LeaveBreakpoint() {
    atBreak_ = false;
    const uint32_t offset = Bus::Decode(Reg(kRegPc)) & (kRamSize - 1);
    if (!breakpoints_.count(offset)) return;  // cleared while stopped there
    passing_ = offset;
    passStarted_ = false;
    PushExits();
    // The code translated to stop there stays cached after its exit is gone.
    DropTranslation(*passing_);
}

bool Machine::PassBreakpoint(uint32_t address) {
    const uint32_t bus = Bus::Decode(address);
    const bool at = bus < kRamMirrorEnd && (bus & (kRamSize - 1)) == passing_;
    if (!passStarted_) {
        // Interrupt handlers may run before the CPU gets back to the breakpoint.
        passStarted_ = at;
        return false;
    }
    // Emulation stops here; the exit comes back, and the code translated through it goes,
    // outside emulation (ArmAgain, from Run).
    rearm_ = true;
    resumeAt_ = address;
    StopCpu();
    return true;
}

}  // namespace qor::sim
