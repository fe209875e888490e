// The budget meter: how much of the calculator's 12 MHz a program uses, and how many frames per
// second it shows, over windows of calculator time.
#pragma once

#include <cstdint>
#include <optional>

#include "sim/Calculator.h"

namespace qor::sim {

class BudgetMeter {
public:
    struct Reading {
        double load = 0;             // 0..1: cycles used (timer polling excluded) per cycle
        double framesPerSecond = 0;  // runs of the watched line per second of calculator time
        // Calculator seconds per host second; 0 when no host time was given.
        double speed = 0;
    };

    // window: calculator time between readings, in clock cycles (default one second).
    explicit BudgetMeter(uint64_t window = 12'000'000) : window_(window) {}

    // Starts over from the calculator's present state (a new program, a reset). hostSeconds: the
    // host's clock, for the speed against real time.
    void Start(const Calculator& calc, double hostSeconds = 0);
    // A new reading once a window has passed since the last one; nothing before.
    std::optional<Reading> Update(const Calculator& calc, double hostSeconds = 0);

private:
    uint64_t window_;
    uint64_t cycles_ = 0, frames_ = 0;
    double host_ = 0;
    CpuLoad load_;
};

}  // namespace qor::sim
