// Timed input: key scripts read and written, keys taken at their cycles, and a run with keys
// typed between slices (as the studio's window gives them) replayed from its script.
#include <gtest/gtest.h>

#include "SimTestSupport.h"
#include "sim/Input.h"
#include "sim/Machine.h"

namespace qor::sim::test {
namespace {

TEST(KeyScript, SecondsComeBackToTheCycle) {
    for (const uint64_t cycles : {uint64_t{0}, uint64_t{1}, uint64_t{7}, uint64_t{11'999'999},
                                  uint64_t{12'000'000}, uint64_t{123'456'789'012}}) {
        SCOPED_TRACE(cycles);
        const std::string text = ScriptSeconds(cycles);
        const auto events = ParseKeyScript("A@" + text, Model::Ti89);
        ASSERT_TRUE(events.Ok()) << events.Message();
        EXPECT_EQ(events->front().at, cycles) << text;
    }
    EXPECT_EQ(ScriptSeconds(18'000'000), "1.5");
    EXPECT_EQ(ScriptSeconds(0), "0");
}

TEST(KeyScript, TokensBecomeEvents) {
    using K = InputEvent::Kind;
    struct Case {
        const char* script;
        std::vector<std::tuple<K, uint64_t, uint16_t, size_t>> events;  // kind, at, code, keys
    };
    const Case cases[] = {
        {"A", {{K::Key, 0, 65, 2}}},  // the letter's key and SHIFT, shown once taken
        {"7@0.5", {{K::Key, 6'000'000, 55, 1}}},
        {"ENTER@1+0.25",
         {{K::Key, 12'000'000, 13, 0}, {K::Down, 12'000'000, 0, 1}, {K::Up, 15'000'000, 0, 1}}},
        {"KEY89_SHIFT@2", {{K::Down, 24'000'000, 0, 1}}},
        {"KEY89_SHIFT@2+0", {{K::Down, 24'000'000, 0, 1}, {K::Up, 24'000'000, 0, 1}}},
        {"  a\tB@0 ", {{K::Key, 0, 97, 1}, {K::Key, 0, 66, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const auto events = ParseKeyScript(c.script, Model::Ti89);
        ASSERT_TRUE(events.Ok()) << events.Message();
        ASSERT_EQ(events->size(), c.events.size());
        for (size_t i = 0; i < c.events.size(); ++i) {
            const auto& [kind, at, code, keys] = c.events[i];
            EXPECT_EQ((*events)[i].kind, kind) << i;
            EXPECT_EQ((*events)[i].at, at) << i;
            EXPECT_EQ((*events)[i].code, code) << i;
            EXPECT_EQ((*events)[i].keys.size(), keys) << i;
        }
    }
    for (const char* bad : {"A@", "A@x", "A@-1", "A@1+", "A@1+x", "A@+1", "KEY89_ESC",
                            "KEY92_ESC@1", "AB", "A@1@2", "A@99999999"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseKeyScript(bad, Model::Ti89).Ok());
    }
}

// What a run took (typed keys, repeats, matrix keys, script keys) is written as the script that
// gives the same events again.
TEST(KeyScript, WrittenScriptGivesTheEventsAgain) {
    const std::string script =
        "A@0.1+0.2 A@0.25+0 KEY89_SHIFT@0.3+1 ENTER@0.5 7 BACKSPACE@2+0.05 KEY89_ESC@3";
    auto events = ParseKeyScript(script, Model::Ti89);
    ASSERT_TRUE(events.Ok()) << events.Message();
    InputQueue stepwise;
    for (const InputEvent& e : *events) stepwise.Add(e);
    while (stepwise.NextAt() != InputQueue::kNever)
        stepwise.TakeDue(stepwise.NextAt(), [](const InputEvent&) {});
    const std::string written = WriteKeyScript(stepwise.Taken(), 4 * kClockHz);
    EXPECT_EQ(written,
              "7@0 A@0.1+0.2 A@0.25+0 KEY89_SHIFT@0.3+1 ENTER@0.5 BACKSPACE@2+0.05 KEY89_ESC@3+2");
}

// The program prints each key it reads; keys are typed between 20 ms slices as the window does,
// and the written script, run headless in 100 ms slices, reads the same keys at the same cycles.
TEST(KeyScript, WindowRunReplaysToTheCycle) {
    const std::vector<uint8_t> file = ProgramFile(R"(
again:  ROM_CALL ngetchx
        cmp.w #264,%d0
        beq.s done
        move.w %d0,%d3
        move.w #2000,%d1
busy:   dbra %d1,busy
        bra.s again
done:   rts
)");
    auto run = [&](const std::function<void(Calculator&, int)>& slice, uint32_t ms) {
        Calculator calc(Model::Ti89);
        std::vector<std::string> lines;
        calc.SetTrace([&](const std::string& line) {
            lines.push_back(line + " at " + std::to_string(calc.Cycles()));
        });
        EXPECT_TRUE(calc.LoadProgram(file).Ok());
        RunState state = RunState::Running;
        for (int i = 0;
             i < 1000 && (state == RunState::Running || state == RunState::WaitingForKey); ++i) {
            slice(calc, i);
            state = calc.Run(ms);
        }
        EXPECT_EQ(state, RunState::Returned);
        return std::pair{lines, WriteKeyScript(calc.InputTaken(), calc.Cycles())};
    };
    uint32_t held = 0;
    const auto [typed, script] = run(
        [&](Calculator& calc, int i) {
            if (i == 3) held = calc.Press("A");
            if (i == 4 || i == 5) calc.Repeat("A");
            if (i == 6) calc.Release(held);
            if (i == 7) calc.KeyDown(KeyPosition{0, 5});  // SHIFT
            if (i == 8) held = calc.Press("B");
            if (i == 8) calc.Release(held);
            if (i == 9) calc.KeyUp(KeyPosition{0, 5});
            if (i == 12) held = calc.Press("ESC");
        },
        20);
    ASSERT_EQ(typed.size(), 5u) << script;
    const auto [replayed, again] = run(
        [&](Calculator& calc, int i) {
            if (i == 0) calc.Schedule(*ParseKeyScript(script, Model::Ti89));
        },
        100);
    EXPECT_EQ(replayed, typed) << script;
    EXPECT_EQ(again, script);
}

}  // namespace
}  // namespace qor::sim::test
