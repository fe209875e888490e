// Budget meter readings from the calculator's clock, load counters and watched line.
#include "sim/BudgetMeter.h"

namespace qor::sim {

// Records the baseline that Update measures from: the host time, cycles, watch hits and load
// counters.
void BudgetMeter::Start(const Calculator& calc, double hostSeconds) {
    host_ = hostSeconds;
    cycles_ = calc.Cycles();
    frames_ = calc.WatchHits();
    load_ = calc.Load();
}

std::optional<BudgetMeter::Reading> BudgetMeter::Update(const Calculator& calc,
                                                        double hostSeconds) {
    const uint64_t now = calc.Cycles();
    // With the default window and a baseline at 5,000,000 cycles, there is no reading before
    // 17,000,000.
    if (now < cycles_ + window_) return std::nullopt;
    const CpuLoad load = calc.Load();
    const double elapsed = static_cast<double>(now - cycles_);
    const uint64_t used = (load.busy - load_.busy) - (load.polling - load_.polling);
    Reading r;
    r.load = static_cast<double>(used) / elapsed;
    // 12e6 cycles make a calculator second: 30 hits over 6,000,000 cycles give 60 frames per
    // second.
    r.framesPerSecond = static_cast<double>(calc.WatchHits() - frames_) * 12e6 / elapsed;
    // Speed stays 0 unless the host clock moved forward, which avoids dividing by zero.
    if (hostSeconds > host_) r.speed = elapsed / 12e6 / (hostSeconds - host_);
    Start(calc, hostSeconds);
    return r;
}

}  // namespace qor::sim
