// The simulated calculator as the studio and `qor run` drive it: load a program file, run it in
// slices of simulated time, press keys, read the picture the user's eye would see.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Result.h"
#include "core/calc/Model.h"
#include "sim/Display.h"

namespace qor::sim {

using Model = CalcModel;

enum class RunState {
    Empty,          // nothing loaded
    Running,        // the program runs (or waits in a timer loop)
    WaitingForKey,  // the program waits in ngetchx and no key is queued
    Returned,       // the program returned to the system
    Crashed,        // the CPU took a fault the system cannot survive
};

// A CPU fault, reported as data.
struct Fault {
    std::string kind;  // "address error", "illegal instruction", "bus error", ...
    uint32_t pc = 0;
    uint32_t address = 0;
    bool hasAddress = false;
    std::string Describe() const;  // one line naming the fault and the program counter
};

// A position in the key matrix: row = bit of the mask at $600018, column = bit read at $60001B.
struct KeyPosition {
    int row = 0;
    int column = 0;
};

// Where the calculator's time went, in clock cycles since the program started.
struct CpuLoad {
    uint64_t busy = 0;        // the CPU ran: program, AMS routines, interrupt handlers
    uint64_t polling = 0;     // of busy: polling a timer that had not run out yet (Wait)
    uint64_t interrupts = 0;  // of busy: interrupt entry and handlers
};

struct RoutineProfile {
    std::string name;
    uint64_t calls = 0;
    uint64_t cycles = 0;
};

// Cycles counted since StartProfile.
struct Profile {
    uint64_t elapsed = 0;                // calculator time
    uint64_t busy = 0;                   // the CPU ran
    uint64_t rom = 0;                    // AMS routines
    uint64_t library = 0;                // program code past its own lines (drawing, runtime)
    uint64_t systemInterrupts = 0;       // interrupt entry and the system's handlers
    std::array<uint64_t, 8> handlers{};  // program-installed handlers by interrupt level
    // By program offset / 2: the cycles of the instruction there, with the library code and
    // AMS routines it called. Offsets past the program's own code stay 0.
    std::vector<uint64_t> at;
    std::vector<RoutineProfile> routines;  // most expensive first
};

class Machine;
struct InputEvent;

// True when the simulator has its own version of the AMS routine at index of the ROM table.
bool SimulatesRomCall(uint32_t index);

class Calculator {
public:
    explicit Calculator(Model model);
    ~Calculator();
    Calculator(const Calculator&) = delete;
    Calculator& operator=(const Calculator&) = delete;

    Model GetModel() const { return model_; }
    int ScreenWidth() const { return model_ == Model::Ti89 ? 160 : 240; }
    int ScreenHeight() const { return model_ == Model::Ti89 ? 100 : 128; }

    // Loads a program file (.89z / .9xz contents) as the calculator does and gets it ready to
    // start. Data files added before are kept. A failure leaves nothing loaded.
    Status LoadProgram(const std::vector<uint8_t>& file);
    // Stores a data variable file (e.g. a map) in folder main; call before or after LoadProgram.
    Status AddDataFile(const std::vector<uint8_t>& file);
    // Starts the loaded program again from the beginning with fresh memory.
    void Reset();

    // Runs for up to `milliseconds` of simulated time; stops early when the program returns or
    // crashes. Time also passes while the program waits for a key.
    RunState Run(uint32_t milliseconds);
    RunState State() const;
    const Fault& LastFault() const;
    // Address of the loaded program's first byte: a fault's pc minus this is the offset a
    // build's line table looks up. 0 when nothing is loaded.
    uint32_t ProgramStart() const;

    // Input takes effect at its calculator cycle (InputEvent::at), or as the next Run starts
    // when that cycle has passed; the calls below give input at the current cycle.
    void Schedule(const std::vector<InputEvent>& events);
    // Keys held in the matrix (studio keyboard, scripted presses).
    void KeyDown(KeyPosition key);
    void KeyUp(KeyPosition key);
    // A key for ngetchx: when taken, `held` is shown pressed in the matrix for 100 ms.
    void QueueKey(uint16_t code, const std::vector<KeyPosition>& held);
    // A key typed (A, ENTER, ... or a matrix key KEY89_x / KEY92_x): its key for ngetchx and its
    // matrix keys held until Release. Returns the press; 0 for a name no key has.
    uint32_t Press(std::string_view name);
    void Release(uint32_t press);
    // The key's automatic repeat while held: one more key for ngetchx.
    void Repeat(std::string_view name);
    // Keys for ngetchx: queued, and scheduled for later.
    size_t QueuedKeys() const;
    // The input that has taken effect since the program started, at its cycles: with
    // WriteKeyScript, a script that replays the run.
    std::vector<InputEvent> InputTaken() const;

    // What the eye sees: ScreenWidth() x ScreenHeight() grey values row by row, 255 white, 0
    // black, greys averaged over the last `blend` display refreshes (the LCD's slow response by
    // default; Display::kGreyCycle for one grey cycle, which leaves no trail behind moving
    // things).
    std::vector<uint8_t> Picture(int blend = Display::kEyeFrames) const;
    // Lets the display settle for one averaging window without running more of the program,
    // so that a picture taken after the end shows the final screen.
    void Settle();

    // One line per AMS routine call; nullptr turns the trace off.
    void SetTrace(std::function<void(const std::string&)> trace);

    double SimulatedSeconds() const;
    uint64_t InstructionCount() const;
    // Calculator time in clock cycles (12 MHz).
    uint64_t Cycles() const;
    CpuLoad Load() const;

    // Counts cycles per instruction of the loaded program from now on; the program's own code
    // ends at ownCodeEnd (an offset like ProgramStart's), later code is charged to its caller.
    void StartProfile(uint32_t ownCodeEnd);
    Profile TakeProfile() const;
    // Where the program was: its own code ends at ownCodeEnd (an offset like ProgramStart's);
    // the offset of the last of its own instructions that ran (none yet: nullopt), and the
    // offsets of the calls in its own code that the stacks hold return addresses of, innermost
    // first. For a crash outside the program's code.
    void SetOwnCode(uint32_t ownCodeEnd);
    std::optional<uint32_t> LastOwnInstruction() const;
    std::vector<uint32_t> CallSites() const;
    // Counts how often the code at programOffset runs (e.g. the map display macro's line).
    void WatchAddress(uint32_t programOffset);
    uint64_t WatchHits() const;

    // The debugger's view. Breakpoints by program offset (kept across Reset): Run returns as
    // soon as the CPU reaches one, before its instruction, with AtBreakpoint() set; the next Run
    // goes on from there. Registers and memory are read as the CPU would.
    void SetBreakpoints(const std::vector<uint32_t>& programOffsets);
    bool AtBreakpoint() const;
    uint32_t ProgramCounter() const;
    uint32_t StackPointer() const;
    uint8_t ReadByte(uint32_t address) const;
    uint16_t ReadWord(uint32_t address) const;
    uint32_t ReadLong(uint32_t address) const;

private:
    Status Rebuild();

    Model model_;
    std::unique_ptr<Machine> machine_;
    std::vector<uint8_t> program_;
    std::vector<std::vector<uint8_t>> dataFiles_;
    std::function<void(const std::string&)> trace_;
    std::vector<uint32_t> breakpoints_;
    uint32_t ownCodeEnd_ = 0;  // kept across resets
};

}  // namespace qor::sim
