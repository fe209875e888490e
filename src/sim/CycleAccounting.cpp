// Cycle accounting: each translated block is decoded once into its 68000 cycle count and charged
// when it runs; a conditional branch is settled when the next block shows where it went. The
// charges also feed the CPU load and the profile.
#include <unicorn/unicorn.h>

#include <algorithm>

#include "sim/Machine.h"

namespace qor::sim {
namespace {

constexpr uint32_t kPage = 0x1000;
constexpr size_t kLongestInstruction = 10;

}  // namespace

uint32_t Machine::Generation(uint32_t address, uint32_t size) const {
    const uint32_t first = (address & (kRamSize - 1)) / kPage;
    const uint32_t last = ((address + size - 1) & (kRamSize - 1)) / kPage;
    return codeGeneration_[first] + (last != first ? codeGeneration_[last] : 0);
}

// The block at address as Unicorn translated it (size bytes): from the cache while its bytes
// are unchanged, else decoded again.
const Machine::Block& Machine::Decode(uint32_t address, uint32_t size) {
    const bool ram = bus_.IsRam(address);
    int32_t* slot;
    if (ram) {
        slot = &ramBlocks_[(Bus::Decode(address) & (kRamSize - 1)) / 2];
    } else {
        slot = &romBlocks_.try_emplace(Bus::Decode(address), -1).first->second;
    }
    const uint32_t generation = ram ? Generation(address, size) : 0;
    if (*slot >= 0) {
        const Block& cached = blocks_[static_cast<size_t>(*slot)];
        if (cached.size == size && cached.generation == generation) {
            current_ = *slot;
            return cached;
        }
    }
    std::vector<uint8_t> bytes(size + kLongestInstruction);
    for (uint32_t i = 0; i < bytes.size(); ++i) bytes[i] = bus_.Read8(address + i);
    Block block;
    block.size = size;
    block.generation = generation;
    uint8_t written = 0;  // data registers changed by the block so far
    for (uint32_t offset = 0; offset < size;) {
        InstructionTime t = TimeInstruction(bytes.data() + offset, bytes.size() - offset);
        if (t.length == 0) t = InstructionTime{2, kTrapCycles};  // Unicorn raises the exception
        const bool last = offset + t.length >= size;
        const bool conditional = t.flow == Flow::Branch || t.flow == Flow::DecrementLoop;
        const uint16_t cycles = last && conditional ? 0 : t.cycles;  // settled later
        if (t.dynamic != Dynamic::None) {
            const bool readable = t.dynamicRegister < 8 && !(written & (1 << t.dynamicRegister));
            block.operands.push_back({static_cast<uint16_t>(block.parts.size()), t.dynamic,
                                      readable ? t.dynamicRegister : uint8_t{0xFF}});
        }
        written |= t.writes;
        block.parts.push_back({static_cast<uint16_t>(offset), cycles});
        block.cycles += cycles;
        if (last) {
            block.last = t;
            block.lastOffset = static_cast<uint16_t>(offset);
        }
        offset += t.length;
    }
    if (ram) {
        for (uint32_t i = 0; i < size; ++i) codeBytes_[(address + i) & (kRamSize - 1)] = 1;
    }
    if (*slot < 0) {
        *slot = static_cast<int32_t>(blocks_.size());
        blocks_.push_back(std::move(block));
    } else {
        blocks_[static_cast<size_t>(*slot)] = std::move(block);
    }
    current_ = *slot;
    return blocks_[static_cast<size_t>(*slot)];
}

// A write to RAM that decoded blocks cover makes their page's blocks decode again.
void Machine::NoteCodeWrite(uint32_t offset, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i) {
        const uint32_t at = (offset + i) & (kRamSize - 1);
        if (codeBytes_[at]) {
            ++codeGeneration_[at / kPage];
            i = std::max(i, (at / kPage + 1) * kPage - 1 - offset);  // next page
        }
    }
}

void Machine::ChargeBlock(uint32_t address, const Block& block) {
    currentAddress_ = address;
    if (Bus::Decode(address) < kRamMirrorEnd &&
        (Bus::Decode(address) & (kRamSize - 1)) - ownStart_ < ownEnd_ - ownStart_) {
        lastOwnBlock_ = address + block.lastOffset + 1;
    }
    instructions_ += block.parts.size();
    if (watch_ != 0 && bus_.IsRam(address) && ((watch_ - address) & (kRamSize - 1)) < block.size)
        ++watchHits_;
    if (profiling_ || !handlers_.empty() || !bus_.IsRam(address)) {
        for (const Block::Part& part : block.parts) Charge(address + part.offset, part.cycles);
    } else {
        spent_ += block.cycles;
        load_.busy += block.cycles;
    }
    if (!block.operands.empty()) ChargeOperands(address, block);
    const InstructionTime& last = block.last;
    if (last.flow == Flow::Branch || last.flow == Flow::DecrementLoop) {
        const uint32_t at = address + block.lastOffset;
        pending_ = {last.flow, at, at + static_cast<uint32_t>(last.target), last};
    }
}

// Shift counts and multipliers read from their registers as the block starts; one that an
// earlier instruction of the block changes is charged at its typical cost.
void Machine::ChargeOperands(uint32_t address, const Block& block) {
    for (const Block::Operand& o : block.operands) {
        const uint32_t cycles = o.reg == 0xFF ? kTypicalDynamicCycles
                                              : DynamicCycles(o.kind, Reg(UC_M68K_REG_D0 + o.reg));
        Charge(address + block.parts[o.part].offset, cycles);
    }
}

void Machine::SettleBranch(uint32_t next) {
    if (pending_.flow == Flow::None) return;
    const PendingBranch p = pending_;
    pending_.flow = Flow::None;
    const bool taken = Bus::Decode(next) == Bus::Decode(p.target);
    uint64_t cycles = taken ? p.time.taken : p.time.cycles;
    if (!taken && p.flow == Flow::DecrementLoop && p.time.conditionalLoop &&
        (Reg(UC_M68K_REG_D0 + p.time.loopRegister) & 0xFFFF) != 0xFFFF) {
        cycles -= 2;  // the condition ended the loop, the counter did not run out
    }
    Charge(p.at, cycles);
}

// Puts the cycles on the clock and on the account of the code at address.
void Machine::Charge(uint32_t address, uint64_t cycles) {
    spent_ += cycles;
    load_.busy += cycles;
    const uint32_t bus = Bus::Decode(address);
    const bool rom = bus >= kRamMirrorEnd;
    // The system's interrupt handlers (their stubs), also when a program's handler chains to them.
    if (rom && bus - romBase_ >= kRomVectorStubs && bus - romBase_ < kRomVectorStubs + 512) {
        load_.interrupts += cycles;
        if (profiling_) profileTotals_.systemInterrupts += cycles;
        return;
    }
    if (!handlers_.empty()) {
        load_.interrupts += cycles;
        if (profiling_)
            profileTotals_.handlers[static_cast<size_t>(handlers_.back().level)] += cycles;
        return;
    }
    if (rom) {
        if (!profiling_) return;
        profileTotals_.rom += cycles;
        profileAt_[lastOwn_] += cycles;
        return;
    }
    if (!profiling_) return;
    const uint32_t offset = bus & (kRamSize - 1);
    if (offset >= ownStart_ && offset < ownEnd_)
        lastOwn_ = (offset - ownStart_) / 2;
    else
        profileTotals_.library += cycles;
    profileAt_[lastOwn_] += cycles;
}

void Machine::ChargeRoutine(const char* name, uint32_t stub, uint64_t cycles) {
    Charge(stub, cycles);
    if (profiling_ && handlers_.empty()) {
        auto& [calls, total] = profileRoutines_[name];
        ++calls;
        total += cycles;
    }
}

// The instructions of the running block from pc on did not run (a fault, a wait, the exit).
void Machine::RefundFrom(uint32_t pc) {
    if (current_ < 0) return;
    const Block& block = blocks_[static_cast<size_t>(current_)];
    const uint32_t from = pc - currentAddress_;
    if (from >= block.size) return;
    for (const Block::Part& part : block.parts) {
        if (part.offset < from) continue;
        spent_ -= std::min<uint64_t>(spent_, part.cycles);
        load_.busy -= std::min<uint64_t>(load_.busy, part.cycles);
        --instructions_;
    }
    if (block.lastOffset >= from) pending_.flow = Flow::None;
    current_ = -1;
}

void Machine::SetOwnCode(uint32_t ownCodeEnd) {
    ownStart_ = Bus::Decode(programBase_) & (kRamSize - 1);
    ownEnd_ = ownStart_ + ownCodeEnd;
}

void Machine::StartProfile(uint32_t ownCodeEnd) {
    profiling_ = true;
    SetOwnCode(ownCodeEnd);
    profileAt_.assign(ownCodeEnd / 2 + 1, 0);
    profileRoutines_.clear();
    profileTotals_ = Profile{};
    profileClock_ = Clock();
    profileBusy_ = load_.busy;
    lastOwn_ = 0;
}

Profile Machine::TakeProfile() const {
    Profile p = profileTotals_;
    p.elapsed = Clock() - profileClock_;
    p.busy = load_.busy - profileBusy_;
    p.at = profileAt_;
    for (const auto& [name, cost] : profileRoutines_)
        p.routines.push_back({name, cost.first, cost.second});
    std::sort(p.routines.begin(), p.routines.end(),
              [](const RoutineProfile& a, const RoutineProfile& b) {
                  return a.cycles != b.cycles ? a.cycles > b.cycles : a.name < b.name;
              });
    return p;
}

}  // namespace qor::sim
