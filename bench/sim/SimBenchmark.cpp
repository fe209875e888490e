// Simulator speed: 68000 instructions per second on CPU-bound programs, and the multiple of a
// real 12 MHz calculator (simulated seconds per host second), with every cycle counted. Host time
// is the process's CPU time, so that a busy shared machine does not bend the figures.
#include <cstdio>
#include <ctime>
#include <vector>

#include "core/calc/VariableFile.h"
#include "sim/Calculator.h"

namespace {

// ALU and memory loop: move, and, add, word store and load, shift, eor, subq, bne (3,000,000
// times).
const std::vector<uint8_t> kAluLoop = {0x22, 0x3c, 0x00, 0x2d, 0xc6, 0xc0, 0x45, 0xf9, 0x00,
                                       0x00, 0x80, 0x00, 0x34, 0x01, 0x02, 0x42, 0x00, 0x0f,
                                       0xd6, 0x42, 0x34, 0x83, 0x38, 0x12, 0xe3, 0x4c, 0xb9,
                                       0x45, 0x53, 0x81, 0x66, 0xec, 0x4e, 0x75};
// Screen copy loop: 4001 copies of the 3840-byte display with move.l (a0)+,(a1)+ / dbra.
const std::vector<uint8_t> kCopyLoop = {0x3e, 0x3c, 0x0f, 0xa0, 0x41, 0xf8, 0x4c, 0x00, 0x43, 0xf9,
                                        0x00, 0x00, 0x90, 0x00, 0x32, 0x3c, 0x03, 0xbf, 0x22, 0xd8,
                                        0x51, 0xc9, 0xff, 0xfc, 0x51, 0xcf, 0xff, 0xea, 0x4e, 0x75};

void Measure(const char* name, const std::vector<uint8_t>& code, bool trace) {
    using qor::sim::Calculator;
    Calculator calc(qor::sim::Model::Ti89);
    const std::string bytes = qor::WriteVariableFile(
        qor::CalcModel::Ti89, {"bench"}, qor::AsmContents(std::string(code.begin(), code.end())));
    const std::vector<uint8_t> file(bytes.begin(), bytes.end());
    if (!calc.LoadProgram(file)) {
        std::printf("%s: cannot load\n", name);
        return;
    }
    unsigned long lines = 0;
    if (trace) calc.SetTrace([&](const std::string&) { ++lines; });
    const std::clock_t start = std::clock();
    qor::sim::RunState state = qor::sim::RunState::Running;
    while (state == qor::sim::RunState::Running) state = calc.Run(1000);
    const double host = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    const double instructions = static_cast<double>(calc.InstructionCount());
    const double cycles = static_cast<double>(calc.Load().busy);
    std::printf(
        "%-12s trace %-3s  %6.1f M instructions in %6.2f s: %6.1f M instructions/s, "
        "%4.1f cycles each, %5.1f simulated s = %5.1f x a 12 MHz calculator%s\n",
        name, trace ? "on" : "off", instructions / 1e6, host, instructions / host / 1e6,
        instructions > 0 ? cycles / instructions : 0.0, calc.SimulatedSeconds(),
        calc.SimulatedSeconds() / host,
        state == qor::sim::RunState::Returned ? "" : " (did not finish)");
}

}  // namespace

int main() {
    std::printf("Time base: 12 MHz, each instruction its 68000 cycle count (aim: 30 x or more)\n");
    Measure("alu loop", kAluLoop, false);
    Measure("alu loop", kAluLoop, true);
    Measure("screen copy", kCopyLoop, false);
    return 0;
}
