// --break, --print and --watch of `qor run`: a headless debugging session that prints one line
// per stop and goes on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/build/BuildProject.h"
#include "debug/Debugger.h"
#include "sim/Calculator.h"

namespace qor::cli {

struct DebugOptions {
    std::vector<std::string> breaks;   // MODULE:LINE [if CONDITION]
    std::vector<std::string> prints;   // names, in order
    std::vector<std::string> watches;  // public names
    bool Any() const { return !breaks.empty() || !watches.empty(); }
};

// Takes --break/--print/--watch VALUE into options; false when option is none of them.
bool TakeDebugOption(const std::string& option, const std::string& value, DebugOptions& options);

class HeadlessDebugger {
public:
    // Sets the breakpoints and watches on a calculator that has the build's program loaded;
    // false with a message for a line without code or an unknown public.
    bool Start(sim::Calculator& calc, const BuildArtefacts& build, const DebugOptions& options,
               std::string& error);
    // Runs for milliseconds of simulated time, printing a line per stop on standard output.
    sim::RunState Run(uint32_t milliseconds);

private:
    void Report(debug::StopReason reason);

    sim::Calculator* calc_ = nullptr;
    std::unique_ptr<debug::Debugger> debugger_;
    std::vector<std::string> prints_;
};

}  // namespace qor::cli
