// The simulated hardware: a 68000 on Unicorn with RAM, the simulated ROM (routine table, vector
// handlers), the I/O ports, the auto-interrupts and the time base. AMS routines live in
// AmsRoutines.cpp as members of this class.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/Result.h"
#include "core/calc/VariableFile.h"
#include "sim/Bus.h"
#include "sim/Calculator.h"
#include "sim/Display.h"
#include "sim/Heap.h"
#include "sim/Input.h"
#include "sim/Keyboard.h"
#include "sim/Timing.h"

struct uc_struct;

namespace qor::sim {

// Time base: a 12 MHz HW2 calculator; every instruction takes its 68000 cycle count.
inline constexpr uint64_t kClockHz = 12'000'000;
inline constexpr uint64_t kCyclesPerMs = kClockHz / 1000;
// A slice takes at least this many cycles; one in a row of kEmptySlicesAllowed slices in which
// nothing could run moves the clock on by as much.
inline constexpr uint64_t kMinimumSlice = 4;
inline constexpr int kEmptySlicesAllowed = 16;
// The system's own auto-interrupt handlers (AmsRoutines.cpp, beside the routine costs).
extern const uint64_t kSystemAutoInt1Cycles;
extern const uint64_t kSystemAutoInt5Cycles;

// Simulated ROM layout (offsets from the ROM base).
inline constexpr uint32_t kRomSize = 0x10000;
inline constexpr uint32_t kRomHardwareBlock = 0x200;
inline constexpr uint32_t kRomScrRect = 0x300;
inline constexpr uint32_t kRomVersion = 0x320;
inline constexpr uint32_t kRomTable = 0x1000;
inline constexpr uint32_t kRomTableEntries = 0x608;
inline constexpr uint32_t kRomExitStub = 0x2F00;
// move.w sr,(kSrScratch).l / trap #0: the CPU stores its own status register (condition codes
// included) on the way into an exception; the trap is where the frame is built.
inline constexpr uint32_t kRomExceptionEntry = 0x2F10;
inline constexpr uint32_t kRomExceptionEntryTrap = kRomExceptionEntry + 6;
inline constexpr uint32_t kRomVectorStubs = 0x3000;   // 256 two-byte stubs (rte)
inline constexpr uint32_t kRomRoutineStubs = 0x4000;  // one two-byte stub (rts) per table slot

// RAM layout.
inline constexpr uint32_t kUserStackTop = 0x4400;
inline constexpr uint32_t kSupervisorStackTop = 0x4C00;
inline constexpr uint32_t kSrScratch = 0x5B00;
inline constexpr uint32_t kHeapStart = 0x6000;

// The scratch registers after an AMS routine that does not return a value in them.
inline constexpr uint32_t kGarbageD0 = 0xBAD0D000, kGarbageD1 = 0xBAD0D001, kGarbageD2 = 0xBAD0D002;
inline constexpr uint32_t kGarbageD3 = 0xBAD0D003, kGarbageD4 = 0xBAD0D004;
inline constexpr uint32_t kGarbageA0 = 0xBAD0A0A1, kGarbageA1 = 0xBAD0A1A1;

// One call of an AMS routine: where its arguments are and what it returns.
struct RoutineCall {
    uint32_t sp = 0;  // stack pointer at entry: (sp) is the return address
    bool setD0 = false, setA0 = false;
    uint32_t d0 = 0, a0 = 0;
    int d0Width = 4;  // bytes of d0 that carry the result: 1, 2 or 4
    bool clobberD3D4 = false;
    bool wait = false;   // the routine cannot finish yet (ngetchx without a key)
    uint64_t units = 0;  // characters, bytes, ... the routine's per-unit cost is charged for
    void ReturnD0(uint32_t value, int width) {
        setD0 = true;
        d0 = value;
        d0Width = width;
    }
    void ReturnA0(uint32_t value) {
        setA0 = true;
        a0 = value;
    }
};

struct Routines;

class Machine {
public:
    Machine(Model model, const std::function<void(const std::string&)>* trace);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    Status Init();
    // Stores a variable in folder main: a heap block holding its image and a VAT entry.
    Result<uint16_t> InstallVariable(const CalcVariable& variable);
    // Installs, relocates and prepares the program to start at its first byte.
    Status StartProgram(const CalcVariable& program);

    RunState Run(uint64_t cycles);
    RunState State() const { return state_; }
    const Fault& LastFault() const { return fault_; }
    // Address of the running program's first byte (after its length word); 0 before a start.
    uint32_t ProgramBase() const { return programBase_; }
    uint64_t Now() const { return now_ + spent_; }  // exact also inside a slice
    uint64_t Instructions() const { return instructions_; }
    const CpuLoad& Load() const { return load_; }
    void StartProfile(uint32_t ownCodeEnd);
    Profile TakeProfile() const;
    // The program's own code ends at ownCodeEnd (an offset from ProgramBase).
    void SetOwnCode(uint32_t ownCodeEnd);
    // Offset of the last instruction of the program's own code that ran; none before SetOwnCode
    // or before any ran.
    std::optional<uint32_t> LastOwnInstruction() const;
    // Offsets of the calls in the program's own code whose return addresses are on the stacks,
    // innermost first.
    std::vector<uint32_t> CallSites() const;
    void WatchAddress(uint32_t programOffset) { watch_ = programBase_ + programOffset; }
    uint64_t WatchHits() const { return watchHits_; }

    // Breakpoints.cpp. Code breakpoints by program offset: the CPU stops before the instruction
    // there and Run returns at once with AtBreakpoint(); the next Run executes it first. With
    // none set nothing of this is on the CPU's path.
    void SetBreakpoints(const std::vector<uint32_t>& programOffsets);
    bool AtBreakpoint() const { return atBreak_; }
    uint32_t ProgramCounter() const { return Reg(kRegPc); }
    uint32_t StackPointer() const { return Reg(kRegA7); }
    const Bus& Memory() const { return bus_; }

    // Input takes effect at its cycle, or at the next slice when that has passed.
    void Schedule(InputEvent event) { input_.Add(std::move(event)); }
    // A matrix key held from now until KeyUp of the same key.
    void KeyDown(KeyPosition key);
    void KeyUp(KeyPosition key);
    void QueueKey(uint16_t code, const std::vector<KeyPosition>& held);
    // A key typed now (a script name or a matrix key name): its key for the key waits and its
    // matrix keys, held until Release; the press, 0 when the name is unknown.
    uint32_t Press(std::string_view name);
    void Release(uint32_t press);
    // An automatic repeat of a held key: one more key for the key waits, the matrix unchanged.
    void Repeat(std::string_view name);
    // Keys for the key waits: queued, and scheduled for later.
    size_t QueuedKeys() const { return keyQueue_.size() + input_.KeysScheduled(); }
    const std::vector<InputEvent>& InputTaken() const { return input_.Taken(); }

    std::vector<uint8_t> Picture(int width, int height, int blend = Display::kEyeFrames) const {
        return display_.Picture(width, height, LcdAddress(), blend);
    }
    void Settle() { display_.Settle(LcdAddress()); }

    // A page of the first copy of RAM while the CPU has not executed from it.
    struct DataPage {
        uint8_t* ram;
        uint32_t offset;
    };

    // Callbacks from Unicorn.
    void OnBlock(uint32_t address, uint32_t size);
    void OnCode(uint32_t address);
    void OnMemory(bool write, uint32_t address, int size, uint64_t value);
    bool OnUnmapped(int type, uint32_t address, int size);
    void OnInterrupt(uint32_t number);
    uint64_t OnPortRead(uint32_t base, uint32_t offset, unsigned size);
    void OnPortWrite(uint32_t base, uint32_t offset, unsigned size, uint64_t value);

private:
    struct QueuedKey {
        uint16_t code;
        std::vector<KeyPosition> held;
    };
    struct KeyRelease {
        uint64_t at;
        KeyPosition key;
    };
    struct Timer {
        bool active = false;
        bool expired = false;
        uint32_t start = 0;
        uint32_t value = 0;
    };
    // A translated block's cost, decoded once: the fixed cycles of its instructions (branches
    // not taken, DBcc looping), the operand-dependent parts, and how its last branch went.
    struct Block {
        struct Part {
            uint16_t offset;
            uint16_t cycles;
        };
        struct Operand {
            uint16_t part;
            Dynamic kind;
            uint8_t reg;  // 0xFF: not readable at the block's start
        };
        uint32_t size = 0;
        uint32_t cycles = 0;
        uint32_t generation = 0;  // of the code pages when decoded
        std::vector<Part> parts;
        std::vector<Operand> operands;
        InstructionTime last;  // the last instruction: its flow decides the branch cost
        uint16_t lastOffset = 0;
    };
    // The previous block's conditional branch, settled when the next block starts.
    struct PendingBranch {
        Flow flow = Flow::None;
        uint32_t at = 0;  // the branch instruction
        uint32_t target = 0;
        InstructionTime time;
    };
    // A program-installed interrupt handler that runs: from its frame until the rte that pops it.
    struct HandlerContext {
        int level;
        uint32_t frame;  // supervisor stack pointer just after the frame was pushed
    };

    // Breakpoints.cpp
    static const int kRegPc, kRegA7;
    // The exit at the PC is a breakpoint: note the stop; false when it is not one.
    bool TakeBreakpointExit();
    // Before a run that starts at the breakpoint it stopped at: lets its instruction run once.
    void LeaveBreakpoint();
    // At a block start while leaving a breakpoint: true when the CPU stops here to arm it again.
    bool PassBreakpoint(uint32_t address);
    // Puts back the exit of the breakpoint being left.
    void ArmAgain();
    // Drops the translated code over the RAM offset in every mirror the CPU executes from.
    void DropTranslation(uint32_t offset);

    // Machine.cpp
    void BuildRom();
    void ResetPorts();
    uint32_t Reg(int id) const;
    void SetReg(int id, uint32_t value);
    void Crash(const std::string& kind, uint32_t pc, bool hasAddress = false, uint32_t address = 0);
    void StopCpu();
    void DeliverException(int vector, uint32_t stackedPc, int level);
    void EnterException();
    // Pushes an exception frame on the supervisor stack and starts the vector's handler; the
    // new status register.
    uint32_t PushFrame(uint32_t sr, uint32_t stackedPc, int vector, int level);
    // The highest pending interrupt the mask of sr lets through, taken off the pending ones; 0
    // when none.
    int TakeDueInterrupt(uint32_t sr);
    void ReturnFromException();
    bool TryInterrupt();
    void ProcessEvents();
    void ApplyInput(const InputEvent& event);
    uint64_t NextEvent(uint64_t limit) const;
    void RunCpu(uint64_t cycles);
    void InvalidateWritten();
    uint32_t LcdAddress() const;
    uint32_t VectorStub(int vector) const {
        return romBase_ + kRomVectorStubs + 2 * static_cast<uint32_t>(vector);
    }
    void HandleVectorStub(int vector);
    void EnableExecution(uint32_t page);
    // Maps pages first..last of the first copy of RAM as one region of data pages.
    bool MapData(uint32_t first, uint32_t last);
    void NoteCodeBytes(uint32_t offset, uint32_t length);
    void PushExits();
    bool HandleExit();
    void TickTimers();
    // Machine.cpp: cycle accounting
    const Block& Decode(uint32_t address, uint32_t size);
    uint32_t Generation(uint32_t address, uint32_t size) const;
    void SettleBranch(uint32_t next);
    void Charge(uint32_t address, uint64_t cycles);
    void ChargeOperands(uint32_t address, const Block& block);
    void ChargeBlock(uint32_t address, const Block& block);
    void RefundFrom(uint32_t pc);
    void ChargeRoutine(const char* name, uint32_t stub, uint64_t cycles);
    void NoteCodeWrite(uint32_t offset, uint32_t length);
    uint64_t Clock() const { return now_ + spent_; }

    // AmsRoutines.cpp
    void CallRoutine(uint32_t index);
    void FinishRoutine(const RoutineCall& call);
    // A timer poll. Polls that follow one another closely while the timer runs are a wait loop
    // (the Wait built-in's): the time between them counts as polling, not as work.
    void NotePoll(bool expired);
    void Trace(const std::string& line) const;
    uint16_t ArgW(const RoutineCall& c, uint32_t offset) const {
        return bus_.Read16(c.sp + offset);
    }
    uint32_t ArgL(const RoutineCall& c, uint32_t offset) const {
        return bus_.Read32(c.sp + offset);
    }
    std::string ReadString(uint32_t address, size_t limit = 4096) const;
    uint32_t SymFind(const std::string& name) const;
    bool AddSymbol(const std::string& name, uint16_t handle, uint16_t flags);
    void ExPatch(uint32_t base, uint32_t tag);
    std::string Sprintf(uint32_t format, uint32_t args) const;
    bool HelpMessage(uint32_t text);
    friend struct Routines;

    Model model_;
    const std::function<void(const std::string&)>* trace_;
    uc_struct* uc_ = nullptr;
    uint8_t* ram_ = nullptr;
    std::vector<uint8_t> rom_;
    uint32_t romBase_;
    Bus bus_;
    Heap heap_;
    Display display_;
    KeyMatrix keys_;
    std::deque<QueuedKey> keyQueue_;
    InputQueue input_;
    uint32_t presses_ = 0;
    std::unordered_map<uint32_t, InputEvent> open_;  // presses not yet released: their Down
    std::vector<KeyRelease> releases_;
    std::array<Timer, 9> timers_{};  // 1..8
    std::array<uint8_t, 32> ports600_{};
    std::array<uint8_t, 32> ports700_{};
    int hardwareVersion_ = 2;
    int contrast_ = 16;
    uint16_t folderList_ = 0;  // handle of the folder table
    uint16_t mainList_ = 0;    // handle of folder main's symbol list
    Port defaultPort_;

    RunState state_ = RunState::Empty;
    Fault fault_;
    uint64_t now_ = 0;
    uint64_t instructions_ = 0;
    uint64_t spent_ = 0;   // cycles of the current slice
    uint64_t budget_ = 0;  // cycles the current slice may take
    int emptySlices_ = 0;  // slices in a row in which nothing ran
    CpuLoad load_;
    // Blocks by RAM offset (index into blocks_, -1 none) and by ROM address.
    std::vector<int32_t> ramBlocks_;
    std::unordered_map<uint32_t, int32_t> romBlocks_;
    std::vector<Block> blocks_;
    std::vector<uint8_t> codeBytes_;  // RAM bytes some decoded block covers
    std::array<uint32_t, kRamSize / 0x1000> codeGeneration_{};
    int32_t current_ = -1;  // index of the block that runs
    uint32_t currentAddress_ = 0;
    PendingBranch pending_;
    std::vector<HandlerContext> handlers_;
    bool lastPollRunning_ = false;  // the last timer poll found the timer running
    uint64_t lastPoll_ = 0;         // main-line busy cycles at that poll
    // Profile: cycles by RAM offset / 2 of the program's own code (library code and AMS
    // routines charged to the last own instruction that ran), by routine name.
    bool profiling_ = false;
    uint32_t ownStart_ = 0, ownEnd_ = 0;  // RAM offsets of the program's own code
    uint32_t lastOwnBlock_ = 0;           // address + 1 of the last own instruction that ran
    uint32_t userStack_ = 0;  // the user stack pointer when an exception last left user mode
    uint32_t lastOwn_ = 0;
    std::vector<uint64_t> profileAt_;
    std::unordered_map<std::string, std::pair<uint64_t, uint64_t>> profileRoutines_;
    Profile profileTotals_;
    uint64_t profileClock_ = 0, profileBusy_ = 0;  // when the profile started
    uint32_t watch_ = 0;
    uint64_t watchHits_ = 0;
    std::set<uint32_t> breakpoints_;  // RAM offsets
    bool atBreak_ = false;
    std::optional<uint32_t> passing_;  // the breakpoint (RAM offset) being left, unarmed
    bool passStarted_ = false;         // its block has started
    bool rearm_ = false;               // its block has run: arm it again
    bool stopped_ = false;
    std::optional<uint32_t> resumeAt_;  // the block a budget stop kept from running
    bool waitingForKey_ = false;
    bool idle_ = false;
    uint8_t pendingInterrupts_ = 0;  // bit n: auto-interrupt level n
    uint64_t nextAi1_ = 0, nextAi5_ = 0, nextFrame_ = 0;
    uint64_t frames_ = 0;

    // Unicorn's translator cannot take coprocessor opcodes ($F2xx/$F3xx) and may crash on
    // them, so RAM is executable only page by page after a scan, and every such byte in an
    // executable page is an exit: the CPU stops before translating it and we take the line 1111
    // exception ourselves.
    std::array<bool, kRamSize / 0x1000> executable_{};
    std::array<bool, kRamMirrorEnd / 0x1000> mappedExecutable_{};  // by page of each mirror
    std::array<DataPage, kRamSize / 0x1000> dataPages_{};
    uint32_t programBase_ = 0;
    std::set<uint32_t> exits_;  // RAM offsets
    int pendingPage_ = -1;
    // Unicorn's register read of SR lacks the condition codes, so an exception starts with the
    // CPU storing SR itself (kRomExceptionEntry) and its frame is built at the entry's trap,
    // within the same emulation run. Exceptions raised inside emulation wait here until it has
    // stopped.
    struct ExceptionEntry {
        int vector = -1;  // -1: none
        uint32_t stackedPc = 0;
        int level = -1;
    };
    ExceptionEntry entry_;
    int pendingVector_ = -1;
    uint32_t pendingPc_ = 0;
};

}  // namespace qor::sim
