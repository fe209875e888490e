// The budget meter: CPU load against the 12 MHz clock (a Wait's polling is free) and frames per
// second of a watched line.
#include <gtest/gtest.h>

#include "SimTestSupport.h"
#include "sim/BudgetMeter.h"

namespace qor::sim::test {
namespace {

// Each frame waits for the next 20 Hz tick the way the Wait built-in does: 20 frames a second,
// nearly all of it polling.
const std::string kTwentyFramesASecond = "frame: nop\n" + WaitTicks(1) + "bra.s frame\n";

struct Case {
    const char* name;
    std::string source;
    double minLoad, maxLoad, minFps, maxFps;
};

TEST(BudgetMeter, LoadAndFramesPerSecond) {
    const Case cases[] = {
        {"waiting frames", kTwentyFramesASecond, 0.0, 0.05, 19.0, 21.0},
        {"busy loop", "frame: addq.l #1,%d0\n bra.s frame\n", 0.97, 1.0, 1e5, 1e7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Calculator calc(Model::Ti89);
        ASSERT_TRUE(calc.LoadProgram(ProgramFile(c.source)).Ok());
        calc.WatchAddress(0);  // the line at "frame"
        BudgetMeter meter;
        meter.Start(calc, 10.0);
        calc.Run(500);
        EXPECT_FALSE(meter.Update(calc, 11.0).has_value());  // not a whole second yet
        calc.Run(600);
        const auto reading = meter.Update(calc, 12.2);  // 1.1 calculator seconds in 2.2
        ASSERT_TRUE(reading.has_value());
        EXPECT_NEAR(reading->speed, 0.5, 0.01);
        EXPECT_GE(reading->load, c.minLoad);
        EXPECT_LE(reading->load, c.maxLoad);
        EXPECT_GE(reading->framesPerSecond, c.minFps);
        EXPECT_LE(reading->framesPerSecond, c.maxFps);
    }
}

}  // namespace
}  // namespace qor::sim::test
