// The simulated calculator as the studio and `qor run` drive it: load a program file, run it in
// slices of simulated time, press keys, read the picture the user's eye would see.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Result.h"
#include "core/calc/Model.h"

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

class Machine;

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

    // Keys held in the matrix (studio keyboard, scripted presses).
    void KeyDown(KeyPosition key);
    void KeyUp(KeyPosition key);
    // A key for ngetchx: when taken, `held` is shown pressed in the matrix for 100 ms.
    void QueueKey(uint16_t code, const std::vector<KeyPosition>& held);
    size_t QueuedKeys() const;

    // What the eye sees: ScreenWidth() x ScreenHeight() grey values row by row, 255 white, 0
    // black, greys averaged over the last display refresh cycles.
    std::vector<uint8_t> Picture() const;
    // Lets the display settle for one averaging window without running more of the program,
    // so that a picture taken after the end shows the final screen.
    void Settle();

    // One line per AMS routine call; nullptr turns the trace off.
    void SetTrace(std::function<void(const std::string&)> trace);

    double SimulatedSeconds() const;
    uint64_t InstructionCount() const;

private:
    Status Rebuild();

    Model model_;
    std::unique_ptr<Machine> machine_;
    std::vector<uint8_t> program_;
    std::vector<std::vector<uint8_t>> dataFiles_;
    std::function<void(const std::string&)> trace_;
};

}  // namespace qor::sim
