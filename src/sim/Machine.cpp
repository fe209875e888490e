// CPU glue, memory map, I/O ports, exceptions, auto-interrupts and the run loop.
#include "sim/Machine.h"

#include <unicorn/unicorn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qor::sim {
namespace {

constexpr uint64_t kAi1Period = kClockHz / 256;   // HW2: OSC2 / 2^11
constexpr uint64_t kAi5Period = kClockHz / 20;    // the 20 Hz system timer AMS counts in
constexpr uint64_t kFramePeriod = kClockHz / 90;  // LCD refresh
constexpr uint64_t kKeyHoldCycles = 100 * kCyclesPerMs;
constexpr uint32_t kNeverReached = 0xFFFFFFFE;

constexpr uint32_t kPage = 0x1000;

// Opcodes Unicorn's translator must never see: coprocessor 1 instructions ($F2xx, $F3xx) crash
// it, and BKPT ($4848-$484F, illegal on a 68000) hangs it.
bool IsCoprocessor(uint8_t high) { return (high & 0xFE) == 0xF2; }
bool IsStop(uint8_t high, uint8_t low) { return high == 0x4E && low == 0x72; }
// STOP is done here too: Unicorn's halted CPU does not wait for our interrupts.
bool Untranslatable(uint8_t high, uint8_t low) {
    return IsCoprocessor(high) || (high == 0x48 && (low & 0xF8) == 0x48) || IsStop(high, low);
}

constexpr int kVectorAutoBase = 24;  // vector of auto-interrupt level n = 24 + n
constexpr int kVectorTrapBase = 32;

// Unicorn exception numbers (QEMU m68k).
constexpr uint32_t kExcRte = 0x100;

const char* ExceptionName(uint32_t number) {
    switch (number) {
        case 2:
            return "bus error";
        case 3:
            return "address error";
        case 4:
            return "illegal instruction";
        case 5:
            return "division by zero";
        case 6:
            return "CHK exception";
        case 7:
            return "TRAPV exception";
        case 8:
            return "privilege violation";
        case 9:
            return "trace exception";
        case 10:
            return "illegal instruction (line 1010)";
        case 11:
            return "illegal instruction (line 1111)";
        default:
            return nullptr;
    }
}

// Length of an instruction whose only extension words come from one effective address of
// word size (divs, divu, chk), from its first word.
uint32_t WordEaInstructionLength(uint16_t opcode) {
    const int mode = (opcode >> 3) & 7, reg = opcode & 7;
    if (mode <= 4) return 2;
    if (mode <= 6) return 4;
    return reg == 1 ? 6 : 4;  // abs.l, else abs.w, d16(pc), d8(pc,xn), #imm
}

Machine* Self(void* user) { return static_cast<Machine*>(user); }

void HookCode(uc_engine*, uint64_t address, uint32_t, void* user) {
    Self(user)->OnCode(static_cast<uint32_t>(address));
}
void HookBlock(uc_engine*, uint64_t address, uint32_t size, void* user) {
    Self(user)->OnBlock(static_cast<uint32_t>(address), size);
}
void HookMemory(uc_engine*, uc_mem_type type, uint64_t address, int size, int64_t value,
                void* user) {
    // A read matters only when it is at an odd address.
    if (type != UC_MEM_WRITE && (size == 1 || !(address & 1))) return;
    Self(user)->OnMemory(type == UC_MEM_WRITE, static_cast<uint32_t>(address), size,
                         static_cast<uint64_t>(value));
}
bool HookUnmapped(uc_engine*, uc_mem_type type, uint64_t address, int size, int64_t, void* user) {
    return Self(user)->OnUnmapped(static_cast<int>(type), static_cast<uint32_t>(address), size);
}
void HookInterrupt(uc_engine*, uint32_t number, void* user) { Self(user)->OnInterrupt(number); }
uint64_t Port600Read(uc_engine*, uint64_t offset, unsigned size, void* user) {
    return Self(user)->OnPortRead(0x600000, static_cast<uint32_t>(offset), size);
}
void Port600Write(uc_engine*, uint64_t offset, unsigned size, uint64_t value, void* user) {
    Self(user)->OnPortWrite(0x600000, static_cast<uint32_t>(offset), size, value);
}
uint64_t Port700Read(uc_engine*, uint64_t offset, unsigned size, void* user) {
    return Self(user)->OnPortRead(0x700000, static_cast<uint32_t>(offset), size);
}
void Port700Write(uc_engine*, uint64_t offset, unsigned size, uint64_t value, void* user) {
    Self(user)->OnPortWrite(0x700000, static_cast<uint32_t>(offset), size, value);
}

// Data pages: RAM seen through I/O callbacks. Unicorn 2.0.1 takes every store to mapped RAM
// through its search for translated code in the page (allocating as it goes); a store through a
// callback skips that. Accesses come naturally aligned, so never past the region's end.
uint64_t DataPageRead(uc_engine*, uint64_t offset, unsigned size, void* user) {
    const auto* page = static_cast<const Machine::DataPage*>(user);
    const uint8_t* at = page->ram + page->offset + offset;
    uint64_t value = 0;
    for (unsigned i = 0; i < size; ++i) value = value << 8 | at[i];
    return value;
}
void DataPageWrite(uc_engine*, uint64_t offset, unsigned size, uint64_t value, void* user) {
    const auto* page = static_cast<const Machine::DataPage*>(user);
    uint8_t* at = page->ram + page->offset + offset;
    for (unsigned i = size; i-- > 0; value >>= 8) at[i] = static_cast<uint8_t>(value);
}

std::string Hex(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "$%0*X", digits, value);
    return text;
}

}  // namespace

std::string Fault::Describe() const {
    std::string text = kind + " at PC " + Hex(pc & 0xFFFFFF, 6);
    if (hasAddress) text += " (address " + Hex(address & 0xFFFFFF, 6) + ")";
    return text;
}

Machine::Machine(Model model, const std::function<void(const std::string&)>* trace)
    : model_(model),
      trace_(trace),
      ram_(static_cast<uint8_t*>(std::aligned_alloc(0x1000, kRamSize))),
      rom_(kRomSize, 0),
      romBase_(model == Model::Ti89 ? 0x200000 : 0x400000),
      bus_(ram_, &rom_, romBase_),
      heap_(kHeapStart, kRamSize),
      display_(bus_),
      ramBlocks_(kRamSize / 2, -1),
      codeBytes_(kRamSize, 0) {
    std::memset(ram_, 0, kRamSize);
}

Machine::~Machine() {
    if (uc_ != nullptr) uc_close(uc_);
    std::free(ram_);
}

uint32_t Machine::Reg(int id) const {
    uint32_t value = 0;
    uc_reg_read(uc_, id, &value);
    return value;
}

void Machine::SetReg(int id, uint32_t value) { uc_reg_write(uc_, id, &value); }

void Machine::BuildRom() {
    auto put16 = [&](uint32_t at, uint16_t v) {
        rom_[at] = static_cast<uint8_t>(v >> 8);
        rom_[at + 1] = static_cast<uint8_t>(v);
    };
    auto put32 = [&](uint32_t at, uint32_t v) {
        put16(at, static_cast<uint16_t>(v >> 16));
        put16(at + 2, static_cast<uint16_t>(v));
    };
    const bool ti89 = model_ == Model::Ti89;
    put32(0x104, romBase_ + kRomHardwareBlock);
    // Hardware parameter block: length, hardwareID, revision, boot versions, gate array, sizes.
    const uint32_t hw = kRomHardwareBlock;
    put16(hw, 40);
    put32(hw + 2, ti89 ? 3 : 1);
    put32(hw + 6, 1);
    put32(hw + 10, 2);
    put32(hw + 14, 1);
    put32(hw + 18, 0);
    put32(hw + 22, static_cast<uint32_t>(hardwareVersion_));
    put32(hw + 26, ti89 ? 160 : 240);
    put32(hw + 30, ti89 ? 100 : 128);
    put32(hw + 34, 240);
    put32(hw + 38, 128);
    // ScrRect: the screen without the status line.
    rom_[kRomScrRect + 2] = ti89 ? 159 : 239;
    rom_[kRomScrRect + 3] = ti89 ? 92 : 120;
    std::memcpy(&rom_[kRomVersion], "2.09\0", 5);
    put32(kRomTable - 4, kRomTableEntries);
    for (uint32_t i = 0; i < kRomTableEntries; ++i) {
        put32(kRomTable + 4 * i, romBase_ + kRomRoutineStubs + 2 * i);
        put16(kRomRoutineStubs + 2 * i, 0x4E75);  // rts
    }
    put32(kRomTable + 4 * 0x2F, romBase_ + kRomScrRect);
    put32(kRomTable + 4 * 0x440, romBase_ + kRomVersion);
    put16(kRomExitStub, 0x4E75);
    put16(kRomExceptionEntry, 0x40F9);  // move.w sr,(kSrScratch).l
    put32(kRomExceptionEntry + 2, kSrScratch);
    put16(kRomExceptionEntryTrap, 0x4E40);                                      // trap #0
    for (uint32_t v = 0; v < 256; ++v) put16(kRomVectorStubs + 2 * v, 0x4E73);  // rte
}

void Machine::ResetPorts() {
    ports600_.fill(0);
    ports700_.fill(0);
    ports600_[0x01] = 0x04;  // vector table write protection on
    ports600_[0x10] = 0x09;  // LCD at $4C00 / 8 (HW1)
    ports600_[0x11] = 0x80;
    ports600_[0x12] = 0x31;
    ports600_[0x13] = 0x80;
    ports600_[0x15] = 0x1B;
    ports600_[0x17] = 0xCC;
    ports600_[0x18] = 0x03;
    ports600_[0x19] = 0xFF;
    ports600_[0x1C] = 0x21;
    ports700_[0x1D] = 0x02;
}

Status Machine::Init() {
    if (ram_ == nullptr) return Error{"out of memory"};
    if (uc_open(UC_ARCH_M68K, UC_MODE_BIG_ENDIAN, &uc_) != UC_ERR_OK)
        return Error{"cannot start the 68000 engine"};
    if (uc_ctl_set_cpu_model(uc_, UC_CPU_M68K_M68000) != UC_ERR_OK)
        return Error{"the 68000 engine lacks the MC68000 model"};
    BuildRom();
    ResetPorts();
    // The first copy of RAM starts as data pages, the mirrors as plain RAM.
    for (uint32_t page = 0; page < kRamSize / kPage; ++page)
        dataPages_[page] = {ram_, page * kPage};
    if (!MapData(0, kRamSize / kPage - 1)) return Error{"cannot map RAM"};
    for (uint32_t mirror = kRamSize; mirror < kRamMirrorEnd; mirror += kRamSize) {
        if (uc_mem_map_ptr(uc_, mirror, kRamSize, UC_PROT_READ | UC_PROT_WRITE, ram_) !=
            UC_ERR_OK) {
            return Error{"cannot map RAM"};
        }
    }
    if (uc_mem_map_ptr(uc_, romBase_, kRomSize, UC_PROT_READ | UC_PROT_EXEC, rom_.data()) !=
        UC_ERR_OK) {
        return Error{"cannot map ROM"};
    }
    if (uc_mmio_map(uc_, 0x600000, 0x1000, Port600Read, this, Port600Write, this) != UC_ERR_OK ||
        uc_mmio_map(uc_, 0x700000, 0x1000, Port700Read, this, Port700Write, this) != UC_ERR_OK) {
        return Error{"cannot map the I/O ports"};
    }
    // Vector table: every vector points at its handler stub in ROM.
    bus_.Write32(0, kSupervisorStackTop);
    for (int v = 1; v < 256; ++v) bus_.Write32(static_cast<uint32_t>(4 * v), VectorStub(v));
    bus_.Write32(0xC8, romBase_ + kRomTable);  // the ROM routine table, in an unused vector slot
    uc_ctl_exits_enable(uc_);
    PushExits();
    uc_hook hook;
    uc_hook_add(uc_, &hook, UC_HOOK_BLOCK, reinterpret_cast<void*>(HookBlock), this, 1, 0);
    // Cycles are counted block by block, but the hook on every instruction stays: it keeps
    // Unicorn's PC exact for faults found in memory hooks and for slices stopped at a block.
    uc_hook_add(uc_, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(HookCode), this, 1, 0);
    uc_hook_add(uc_, &hook, UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE,
                reinterpret_cast<void*>(HookMemory), this, 1, 0);
    uc_hook_add(uc_, &hook, UC_HOOK_MEM_UNMAPPED | UC_HOOK_MEM_PROT,
                reinterpret_cast<void*>(HookUnmapped), this, 1, 0);
    uc_hook_add(uc_, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(HookInterrupt), this, 1, 0);
    // The folder table and folder main.
    folderList_ = heap_.Alloc(4 + 14 * 8, false);
    mainList_ = heap_.Alloc(4 + 14 * 64, false);
    heap_.SetLocked(folderList_, true);
    heap_.SetLocked(mainList_, true);
    const uint32_t folders = heap_.Address(folderList_);
    bus_.Write16(folders, 8);
    bus_.Write16(folders + 2, 1);
    const char main[8] = {'m', 'a', 'i', 'n', 0, 0, 0, 0};
    for (uint32_t i = 0; i < 8; ++i) bus_.Write8(folders + 4 + i, static_cast<uint8_t>(main[i]));
    bus_.Write16(folders + 4 + 10, 0x0080);  // FOLDER
    bus_.Write16(folders + 4 + 12, mainList_);
    const uint32_t list = heap_.Address(mainList_);
    bus_.Write16(list, 64);
    bus_.Write16(list + 2, 0);
    // System timers that AMS keeps running: auto power-down, cursor blink, battery check.
    timers_[2] = Timer{true, false, 6000, 6000};
    timers_[4] = Timer{true, false, 10, 10};
    timers_[7] = Timer{true, false, 100, 100};
    nextAi1_ = kAi1Period;
    nextAi5_ = kAi5Period;
    nextFrame_ = kFramePeriod;
    return Status::Success();
}

bool Machine::AddSymbol(const std::string& name, uint16_t handle, uint16_t flags) {
    const uint32_t list = heap_.Address(mainList_);
    const uint16_t capacity = bus_.Read16(list);
    const uint16_t count = bus_.Read16(list + 2);
    char key[8] = {};
    std::memcpy(key, name.data(), std::min<size_t>(8, name.size()));
    uint16_t at = 0;
    for (; at < count; ++at) {
        const uint32_t entry = list + 4 + 14u * at;
        char other[8];
        for (uint32_t i = 0; i < 8; ++i) other[i] = static_cast<char>(bus_.Read8(entry + i));
        const int order = std::memcmp(key, other, 8);
        if (order == 0) {  // a variable of the same name is replaced
            bus_.Write16(entry + 10, flags);
            bus_.Write16(entry + 12, handle);
            return true;
        }
        if (order < 0) break;
    }
    if (count >= capacity) return false;
    for (int64_t i = 14 * static_cast<int64_t>(count) - 1; i >= 14 * static_cast<int64_t>(at);
         --i) {
        const auto from = list + 4 + static_cast<uint32_t>(i);
        bus_.Write8(from + 14, bus_.Read8(from));
    }
    const uint32_t entry = list + 4 + 14u * at;
    for (uint32_t i = 0; i < 8; ++i) bus_.Write8(entry + i, static_cast<uint8_t>(key[i]));
    bus_.Write16(entry + 8, 0);
    bus_.Write16(entry + 10, flags);
    bus_.Write16(entry + 12, handle);
    bus_.Write16(list + 2, static_cast<uint16_t>(count + 1));
    return true;
}

Result<uint16_t> Machine::InstallVariable(const CalcVariable& variable) {
    const uint16_t handle = heap_.Alloc(static_cast<uint32_t>(variable.image.size()), false);
    if (handle == Heap::kNull) return Error{"not enough calculator memory for " + variable.name};
    const uint32_t address = heap_.Address(handle);
    for (size_t i = 0; i < variable.image.size(); ++i)
        bus_.Write8(address + static_cast<uint32_t>(i), variable.image[i]);
    if (!AddSymbol(variable.name, handle, 0)) return Error{"too many variables in folder main"};
    return handle;
}

Status Machine::StartProgram(const CalcVariable& program) {
    auto handle = InstallVariable(program);
    if (!handle) return Error{handle.Message()};
    heap_.SetLocked(*handle, true);
    const uint32_t address = heap_.Address(*handle);
    const uint32_t size = bus_.Read16(address);
    const uint32_t base = address + 2;
    programBase_ = base;
    ExPatch(base, base + size - 1);
    // The system calls the program with its address above the return address.
    uint32_t sp = kUserStackTop - 8;
    bus_.Write32(sp, romBase_ + kRomExitStub);
    bus_.Write32(sp + 4, base);
    SetReg(UC_M68K_REG_SR, 0x2700);
    SetReg(UC_M68K_REG_A7, kSupervisorStackTop);
    SetReg(UC_M68K_REG_SR, 0x0000);  // user mode, interrupts enabled
    SetReg(UC_M68K_REG_A7, sp);
    SetReg(UC_M68K_REG_PC, base);
    bus_.TakeDirty([](uint32_t, uint32_t) {});
    state_ = RunState::Running;
    return Status::Success();
}

void Machine::StopCpu() {
    stopped_ = true;
    uc_emu_stop(uc_);
}

void Machine::Crash(const std::string& kind, uint32_t pc, bool hasAddress, uint32_t address) {
    if (state_ == RunState::Crashed) return;
    fault_ = Fault{kind, pc, address, hasAddress};
    state_ = RunState::Crashed;
    StopCpu();
}

// Slices end at block boundaries only: Unicorn keeps the condition codes of a block in flight,
// and a stop inside a block would lose them. The block whose hook stops the CPU does not run,
// but Unicorn leaves PC at the last instruction that did (with a code hook installed it does not
// put back the block's address), so the slice must resume at the block itself: resuming at the
// stale PC runs that instruction twice (a `dbra` that had just fallen through loops again).
void Machine::OnBlock(uint32_t address, uint32_t size) {
    if (stopped_) return;
    // The exception entry belongs to the exception: it always runs, its cycles are the
    // exception's.
    if (Bus::Decode(address) == romBase_ + kRomExceptionEntry) return;
    SettleBranch(address);
    if (address & 1) {
        Crash("address error (instruction fetch at an odd address)", address, true, address);
        return;
    }
    const uint32_t bus = Bus::Decode(address);
    if (bus >= kRamMirrorEnd && (bus < romBase_ || bus >= romBase_ + kRomSize)) {
        Crash("jump outside RAM and ROM", address, true, address);
        return;
    }
    if (passing_ && PassBreakpoint(address)) return;
    if (idle_ || spent_ >= budget_) {
        resumeAt_ = address;
        StopCpu();
        return;
    }
    ChargeBlock(address, Decode(address, size));
}

void Machine::OnCode(uint32_t address) {
    if (stopped_) return;
    const uint32_t bus = Bus::Decode(address);
    if (bus < kRamMirrorEnd) return;
    const uint32_t offset = bus - romBase_;
    if (offset == kRomExceptionEntry || offset == kRomExceptionEntryTrap) return;
    if (offset == kRomExitStub) {
        RefundFrom(address);  // the system's own code, not the program's
        state_ = RunState::Returned;
        StopCpu();
    } else if (offset >= kRomRoutineStubs && offset < kRomRoutineStubs + 2 * kRomTableEntries) {
        CallRoutine((offset - kRomRoutineStubs) / 2);
    } else if (offset >= kRomVectorStubs && offset < kRomVectorStubs + 512) {
        HandleVectorStub(static_cast<int>((offset - kRomVectorStubs) / 2));
    } else {
        Crash("jump into ROM outside the routine table", address, true, address);
    }
}

void Machine::OnMemory(bool write, uint32_t address, int size, uint64_t value) {
    if (stopped_) return;
    if (size > 1 && (address & 1)) {
        Crash(std::string("address error (") + (size == 2 ? "word" : "long") +
                  (write ? " write" : " read") + " at an odd address)",
              Reg(UC_M68K_REG_PC), true, address);
        return;
    }
    const uint32_t bus = Bus::Decode(address);
    if (!write || bus >= kRamMirrorEnd) return;
    if (bus < 0x120 && (ports600_[1] & 0x04)) {
        Crash("protected memory violation (write to the vector table)", Reg(UC_M68K_REG_PC), true,
              address);
        return;
    }
    // Only pages the CPU executes from hold code (the word before the write counts too).
    if (!executable_[((bus - 1) & (kRamSize - 1)) / kPage] &&
        !executable_[((bus + static_cast<uint32_t>(size) - 1) & (kRamSize - 1)) / kPage]) {
        return;
    }
    // The hook comes before the write: judge the words it touches with the new bytes.
    auto newByte = [&](uint32_t a) {
        const uint32_t k = a - address;
        if (k < static_cast<uint32_t>(size))
            return static_cast<uint8_t>(value >> (8 * (size - 1 - static_cast<int>(k))));
        return ram_[a & (kRamSize - 1)];
    };
    bool added = false;
    for (uint32_t start = address - 1; start != address + static_cast<uint32_t>(size); ++start) {
        const uint32_t offset = start & (kRamSize - 1);
        if (executable_[offset / kPage] && Untranslatable(newByte(start), newByte(start + 1))) {
            added |= exits_.insert(offset).second;
        }
    }
    if (added) PushExits();
    NoteCodeWrite(bus & (kRamSize - 1), static_cast<uint32_t>(size));
}

bool Machine::OnUnmapped(int type, uint32_t address, int size) {
    const uint32_t pc = Reg(UC_M68K_REG_PC);
    if (size > 1 && (address & 1) && type != UC_MEM_FETCH_UNMAPPED && type != UC_MEM_FETCH_PROT) {
        OnMemory(type == UC_MEM_WRITE_UNMAPPED || type == UC_MEM_WRITE_PROT, address, size, 0);
        return false;
    }
    if (type == UC_MEM_FETCH_PROT && Bus::Decode(address) < kRamMirrorEnd) {
        // First fetch from this RAM page: scan it, then let the CPU retry.
        pendingPage_ = static_cast<int>(Bus::Decode(address) / kPage);
        StopCpu();
        return false;
    }
    switch (type) {
        case UC_MEM_FETCH_UNMAPPED:
        case UC_MEM_FETCH_PROT:
            Crash("jump outside RAM and ROM", pc, true, address);
            break;
        case UC_MEM_WRITE_PROT:
            Crash("bus error (write to ROM)", pc, true, address);
            break;
        case UC_MEM_WRITE_UNMAPPED:
            Crash("bus error (write to unmapped memory)", pc, true, address);
            break;
        default:
            Crash("bus error (read from unmapped memory)", pc, true, address);
            break;
    }
    return false;
}

// The exception takes effect in the next instruction the CPU runs: the entry stores SR, and its
// trap (EnterException) builds the frame and starts the handler.
void Machine::DeliverException(int vector, uint32_t stackedPc, int level) {
    SettleBranch(stackedPc);
    entry_ = ExceptionEntry{vector, stackedPc, level};
    SetReg(UC_M68K_REG_PC, romBase_ + kRomExceptionEntry);
}

void Machine::EnterException() {
    const ExceptionEntry e = entry_;
    entry_ = ExceptionEntry{};
    const uint32_t sr = PushFrame(bus_.Read16(kSrScratch), e.stackedPc, e.vector, e.level);
    // An interrupt that is due now is taken before the handler's first instruction, as on the
    // 68000; here the status register is known exactly.
    if (const int level = TakeDueInterrupt(sr); level > 0) {
        PushFrame(sr, Reg(UC_M68K_REG_PC), kVectorAutoBase + level, level);
        waitingForKey_ = false;
        idle_ = false;
    }
    InvalidateWritten();
}

uint32_t Machine::PushFrame(uint32_t sr, uint32_t stackedPc, int vector, int level) {
    if (!(sr & 0x2000)) {
        userStack_ = Reg(UC_M68K_REG_A7);
        SetReg(UC_M68K_REG_SR, sr | 0x2000);  // switch to the supervisor stack
    }
    const uint32_t sp = Reg(UC_M68K_REG_A7) - 6;
    bus_.Write16(sp, static_cast<uint16_t>(sr));
    bus_.Write32(sp + 2, stackedPc);
    SetReg(UC_M68K_REG_A7, sp);
    uint32_t newSr = (sr | 0x2000) & ~0x8000u;
    if (level >= 0) newSr = (newSr & ~0x0700u) | (static_cast<uint32_t>(level) << 8);
    SetReg(UC_M68K_REG_SR, newSr);
    const uint32_t handler = bus_.Read32(static_cast<uint32_t>(vector) * 4);
    SetReg(UC_M68K_REG_PC, handler);
    if (level >= 1) {
        Charge(VectorStub(vector), kInterruptCycles);
        if (handler != VectorStub(vector)) handlers_.push_back({level, sp});
    }
    return newSr;
}

void Machine::ReturnFromException() {
    const uint32_t sp = Reg(UC_M68K_REG_A7);
    const uint16_t sr = bus_.Read16(sp);
    const uint32_t pc = bus_.Read32(sp + 2);
    if (!handlers_.empty() && handlers_.back().frame == sp) handlers_.pop_back();
    SetReg(UC_M68K_REG_A7, sp + 6);
    SetReg(UC_M68K_REG_SR, sr);
    SetReg(UC_M68K_REG_PC, pc);
}

void Machine::OnInterrupt(uint32_t number) {
    if (stopped_) return;
    const uint32_t pc = Reg(UC_M68K_REG_PC);
    if (number == kExcRte) {
        ReturnFromException();
        return;
    }
    if (entry_.vector >= 0 && Bus::Decode(pc) == romBase_ + kRomExceptionEntryTrap) {
        EnterException();
        return;
    }
    // The faulting instruction and the rest of its block did not run; the exception did.
    RefundFrom(pc);
    Charge(pc, number == 5 ? kDivideByZeroCycles : number == 6 ? 40 : kTrapCycles);
    // Unicorn reports these at the instruction; the 68000 stacks the address of the next one.
    if (number >= kVectorTrapBase && number < kVectorTrapBase + 16) {
        pendingVector_ = static_cast<int>(number);
        pendingPc_ = pc + 2;
        StopCpu();
        return;
    }
    uint32_t next = pc;
    if (number == 5 || number == 6) next = pc + WordEaInstructionLength(bus_.Read16(pc));
    if (number == 7) next = pc + 2;
    const char* name = ExceptionName(number);
    const int vector = static_cast<int>(number);
    // Recoverable exceptions go to a handler the program installed; the system's own handlers
    // end the program, as the calculator's crash screen does.
    if (name != nullptr && number >= 4 &&
        bus_.Read32(static_cast<uint32_t>(vector) * 4) != VectorStub(vector)) {
        pendingVector_ = vector;
        pendingPc_ = number >= 5 && number <= 7 ? next : pc;
        StopCpu();
        return;
    }
    Crash(name != nullptr ? name : "CPU exception " + std::to_string(number), pc);
}

void Machine::HandleVectorStub(int vector) {
    if (vector == kVectorAutoBase + 1) {
        Charge(VectorStub(vector), kSystemAutoInt1Cycles);
    } else if (vector == kVectorAutoBase + 5) {
        Charge(VectorStub(vector), kSystemAutoInt5Cycles);
        TickTimers();
    } else if (vector == kVectorTrapBase + 1 || vector == kVectorTrapBase + 12) {
        // trap #1 sets the interrupt mask from d0; trap #12 enters supervisor mode. Both return
        // the old status register in d0.
        const uint32_t sp = Reg(UC_M68K_REG_A7);
        const uint16_t old = bus_.Read16(sp);
        uint16_t updated = static_cast<uint16_t>(old | 0x2000);
        if (vector == kVectorTrapBase + 1) {
            updated = static_cast<uint16_t>((old & ~0x0700) | (Reg(UC_M68K_REG_D0) & 0x0700));
        }
        bus_.Write16(sp, updated);
        SetReg(UC_M68K_REG_D0, (Reg(UC_M68K_REG_D0) & 0xFFFF0000u) | old);
        InvalidateWritten();
    } else if (vector >= 2 && vector <= 11) {
        const uint32_t sp = Reg(UC_M68K_REG_A7);
        Crash(ExceptionName(static_cast<uint32_t>(vector)), bus_.Read32(sp + 2));
    }
}

void Machine::TickTimers() {
    for (size_t id = 1; id < timers_.size(); ++id) {
        Timer& t = timers_[id];
        if (!t.active) continue;
        if (t.value > 0) --t.value;
        if (t.value == 0) {
            t.expired = true;
            t.value = t.start;
        }
    }
}

uint32_t Machine::LcdAddress() const {
    if (hardwareVersion_ == 1)
        return static_cast<uint32_t>(ports600_[0x10] << 8 | ports600_[0x11]) * 8;
    return kLcdAddress;
}

uint64_t Machine::OnPortRead(uint32_t base, uint32_t offset, unsigned size) {
    uint64_t value = 0;
    for (unsigned i = 0; i < size; ++i) {
        const uint32_t port = (offset + i) & 0x1F;
        uint8_t byte;
        if (base == 0x700000) {
            byte = ports700_[port];
            if (port == 0x1D) byte = static_cast<uint8_t>(((frames_ & 1) << 7) | 0x02);
        } else if (port == 0x1B) {
            byte = keys_.ReadColumns(static_cast<uint16_t>(ports600_[0x18] << 8 | ports600_[0x19]));
        } else if (port == 0x1A) {
            byte = 0x02;  // ON key up
        } else if (port == 0x17) {
            byte = static_cast<uint8_t>(0xCC + (now_ / (kClockHz / 1024)) % 52);
        } else {
            byte = ports600_[port];
        }
        value = value << 8 | byte;
    }
    return value;
}

void Machine::OnPortWrite(uint32_t base, uint32_t offset, unsigned size, uint64_t value) {
    for (unsigned i = 0; i < size; ++i) {
        const uint32_t port = (offset + i) & 0x1F;
        const auto byte = static_cast<uint8_t>(value >> (8 * (size - 1 - i)));
        if (base == 0x700000) {
            ports700_[port] = byte;
            continue;
        }
        // Sleep until an interrupt, from the next block on: a stop here would leave PC on this
        // instruction, which would write again after the wake-up and sleep for ever.
        if (port == 0x05) idle_ = true;
        if (port == 0x1D) contrast_ = byte & 0x1F;
        if (port != 0x1A && port != 0x1B) ports600_[port] = byte;
    }
}

void Machine::PushExits() {
    std::vector<uint64_t> list;
    list.reserve(exits_.size() + 1);
    // Unicorn drops the translated code at every exit each time emulation starts, so only the
    // mirrors that may execute there get one.
    const auto add = [&](uint32_t offset) {
        for (uint32_t mirror = 0; mirror < kRamMirrorEnd; mirror += kRamSize) {
            if (mappedExecutable_[(mirror + offset) / kPage]) list.push_back(mirror + offset);
        }
    };
    for (const uint32_t offset : exits_) add(offset);
    for (const uint32_t offset : breakpoints_)
        if (offset != passing_) add(offset);
    list.push_back(romBase_ + kRomSize - 2);  // never reached: the list is never empty
    uc_ctl_set_exits(uc_, list.data(), list.size());
}

void Machine::NoteCodeBytes(uint32_t offset, uint32_t length) {
    bool added = false;
    for (uint32_t i = 0; i <= length; ++i) {
        const uint32_t at = (offset + i - 1) & (kRamSize - 1);
        if (executable_[at / kPage] && Untranslatable(ram_[at], ram_[(at + 1) & (kRamSize - 1)])) {
            added |= exits_.insert(at).second;
        }
    }
    if (added) PushExits();
}

bool Machine::MapData(uint32_t first, uint32_t last) {
    DataPage* region = &dataPages_[first];
    return uc_mmio_map(uc_, first * kPage, (last - first + 1) * kPage, DataPageRead, region,
                       DataPageWrite, region) == UC_ERR_OK;
}

// `page` counts 4 KB pages from address 0 across the mirrors; only that mirror's page becomes
// executable (each change splits Unicorn's memory map, so we make as few as needed).
void Machine::EnableExecution(uint32_t page) {
    const uint32_t physical = page % (kRamSize / kPage);
    if (!executable_[physical]) {
        executable_[physical] = true;
        NoteCodeBytes(physical * kPage, kPage);
    }
    if (page < kRamSize / kPage) {
        // A data page becomes RAM the CPU can translate; the data pages around it stay one region
        // each side (Unicorn looks regions up on every access).
        uint32_t first = page, last = page;
        while (first > 0 && !mappedExecutable_[first - 1]) --first;
        while (last + 1 < kRamSize / kPage && !mappedExecutable_[last + 1]) ++last;
        uc_mem_unmap(uc_, first * kPage, (last - first + 1) * kPage);
        if (first < page) MapData(first, page - 1);
        uc_mem_map_ptr(uc_, page * kPage, kPage, UC_PROT_ALL, ram_ + page * kPage);
        if (page < last) MapData(page + 1, last);
    } else {
        uc_mem_protect(uc_, page * kPage, kPage, UC_PROT_ALL);
    }
    mappedExecutable_[page] = true;
    PushExits();
}

// The CPU stopped at an exit: a coprocessor opcode is next (line 1111 on a 68000), or the byte
// there has changed since.
bool Machine::HandleExit() {
    const uint32_t pc = Reg(UC_M68K_REG_PC);
    const uint32_t bus = Bus::Decode(pc);
    if (!breakpoints_.empty() && TakeBreakpointExit()) return true;
    if (bus >= kRamMirrorEnd || !exits_.count(bus & (kRamSize - 1))) return false;
    if (pc & 1) {
        Crash("address error (instruction fetch at an odd address)", pc, true, pc);
    } else if (IsStop(bus_.Read8(pc), bus_.Read8(pc + 1))) {
        if (Reg(UC_M68K_REG_SR) & 0x2000) {
            SetReg(UC_M68K_REG_SR, bus_.Read16(pc + 2));
            SetReg(UC_M68K_REG_PC, pc + 4);
            idle_ = true;  // until an interrupt the new mask lets through
        } else if (bus_.Read32(4 * 8) != VectorStub(8)) {
            DeliverException(8, pc, -1);
        } else {
            Crash("privilege violation", pc);
        }
    } else if (Untranslatable(bus_.Read8(pc), bus_.Read8(pc + 1))) {
        const bool lineF = IsCoprocessor(bus_.Read8(pc));
        const int vector = lineF ? 11 : 4;
        if (bus_.Read32(4u * vector) != VectorStub(vector))
            DeliverException(vector, pc, -1);
        else
            Crash(lineF ? "illegal instruction (line 1111)" : "illegal instruction", pc);
    } else {
        exits_.erase(bus & (kRamSize - 1));
        PushExits();
    }
    return true;
}

void Machine::InvalidateWritten() {
    bus_.TakeDirty([this](uint32_t low, uint32_t high) {
        const uint32_t page = low / kPage;
        // The word before the range counts too: its second byte may have changed.
        if (!executable_[page] && !executable_[((low - 1) & (kRamSize - 1)) / kPage]) return;
        NoteCodeBytes(low, high - low);
        NoteCodeWrite(low, high - low);
        // Translated code of the written bytes is dropped in every mirror that executes there.
        for (uint32_t mirror = 0; mirror < kRamMirrorEnd; mirror += kRamSize) {
            if (mappedExecutable_[(mirror + low) / kPage])
                uc_ctl_remove_cache(uc_, mirror + low, mirror + high);
        }
    });
}

int Machine::TakeDueInterrupt(uint32_t sr) {
    const int mask = static_cast<int>((sr >> 8) & 7);
    for (int level = 7; level >= 1; --level) {
        if (!(pendingInterrupts_ & (1 << level))) continue;
        if (level <= mask && level != 7) return 0;
        pendingInterrupts_ = static_cast<uint8_t>(pendingInterrupts_ & ~(1 << level));
        return level;
    }
    return 0;
}

bool Machine::TryInterrupt() {
    // An exception on its way in takes a due interrupt itself, once it knows SR.
    if (pendingInterrupts_ == 0 || entry_.vector >= 0) return false;
    const int level = TakeDueInterrupt(Reg(UC_M68K_REG_SR));
    if (level == 0) return false;
    DeliverException(kVectorAutoBase + level, Reg(UC_M68K_REG_PC), level);
    waitingForKey_ = false;
    idle_ = false;
    return true;
}

void Machine::ProcessEvents() {
    const bool timersOn = !(ports600_[0x15] & 0x80);
    while (nextAi1_ <= now_) {
        if (timersOn) pendingInterrupts_ |= 1 << 1;
        nextAi1_ += kAi1Period;
    }
    while (nextAi5_ <= now_) {
        if (timersOn) pendingInterrupts_ |= 1 << 5;
        nextAi5_ += kAi5Period;
    }
    while (nextFrame_ <= now_) {
        display_.CaptureFrame(LcdAddress());
        ++frames_;
        nextFrame_ += kFramePeriod;
    }
    input_.TakeDue(now_, [this](const InputEvent& e) { ApplyInput(e); });
    for (auto it = releases_.begin(); it != releases_.end();) {
        if (it->at <= now_) {
            keys_.Release(it->key);
            it = releases_.erase(it);
        } else {
            ++it;
        }
    }
}

uint64_t Machine::NextEvent(uint64_t limit) const {
    uint64_t next = std::min({limit, nextAi1_, nextAi5_, nextFrame_, input_.NextAt()});
    for (const auto& r : releases_) next = std::min(next, r.at);
    return next;
}

void Machine::RunCpu(uint64_t cycles) {
    budget_ = cycles;
    stopped_ = false;
    const uint32_t pc = Reg(UC_M68K_REG_PC);
    resumeAt_.reset();
    const uc_err error = uc_emu_start(uc_, pc, kNeverReached, 0, 0);
    if (resumeAt_ && error == UC_ERR_OK && state_ == RunState::Running)
        SetReg(UC_M68K_REG_PC, *resumeAt_);
    InvalidateWritten();
    if (pendingVector_ >= 0) {
        if (state_ == RunState::Running) DeliverException(pendingVector_, pendingPc_, -1);
        pendingVector_ = -1;
    } else if (pendingPage_ >= 0) {
        EnableExecution(static_cast<uint32_t>(pendingPage_));
        pendingPage_ = -1;
        if (state_ == RunState::Running) stopped_ = false;
    } else if (error == UC_ERR_OK && !stopped_ && state_ == RunState::Running) {
        HandleExit();
    } else if (error != UC_ERR_OK && state_ == RunState::Running) {
        const uint32_t at = Reg(UC_M68K_REG_PC);
        if (error == UC_ERR_INSN_INVALID)
            Crash("illegal instruction", at);
        else if (error == UC_ERR_EXCEPTION)
            Crash("unhandled CPU exception", at);
        else
            Crash(std::string("CPU error: ") + uc_strerror(error), at);
    }
    current_ = -1;
    // The clock moves by the cycles that ran, so where slices end (a window's 20 ms, a script's
    // 100 ms) never changes when anything happens; only slices that keep running nothing move
    // it on regardless.
    emptySlices_ = spent_ == 0 ? emptySlices_ + 1 : 0;
    now_ += spent_ > 0 ? spent_ : emptySlices_ >= kEmptySlicesAllowed ? kMinimumSlice : 0;
    spent_ = 0;
}

RunState Machine::Run(uint64_t cycles) {
    const uint64_t target = now_ + cycles;
    if (atBreak_) LeaveBreakpoint();
    while (now_ < target && !atBreak_ &&
           (state_ == RunState::Running || state_ == RunState::WaitingForKey)) {
        ProcessEvents();
        const bool interrupted = TryInterrupt();
        if (waitingForKey_ && !keyQueue_.empty()) waitingForKey_ = false;
        const uint64_t next = NextEvent(target);
        if (!interrupted && entry_.vector < 0 && (waitingForKey_ || idle_)) {
            now_ = std::max(now_ + 1, next);
            continue;
        }
        // The CPU runs: the program past its key wait, or an interrupt handler that came during
        // the wait. RunCpu finishes a slice only for a running program; a slice left to a
        // waiting one lost the block it stopped at, and the CPU ran the instruction before it
        // again (a second bsr in the grayscale handler: its rte then took a wrong frame).
        state_ = RunState::Running;
        RunCpu(std::max(kMinimumSlice, next - std::min(next, now_)));
        if (rearm_) ArmAgain();
        if (state_ == RunState::Running && waitingForKey_) state_ = RunState::WaitingForKey;
    }
    if (state_ == RunState::WaitingForKey && !waitingForKey_) state_ = RunState::Running;
    if (state_ == RunState::Running && waitingForKey_) state_ = RunState::WaitingForKey;
    return state_;
}

}  // namespace qor::sim
