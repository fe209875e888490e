// Cost of one frame of the example game's main loop (examples/game): the program is built with
// our compiler and assembler and run in the simulator; a frame runs from one score line of the
// status row to the next. Prints 68000 instructions and clock cycles per frame, standing and
// walking, so a change that makes the generated code slower shows up.
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/build/BuildProject.h"
#include "core/project/ProjectIO.h"
#include "core/project/ScriptedUserInterface.h"
#include "sim/Calculator.h"
#include "sim/Keyboard.h"

namespace {

using namespace qor;

std::vector<uint8_t> Bytes(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

// Builds the game in memory; false (with the reason printed) when the build fails.
bool BuildGame(BuildArtefacts& build) {
    auto project = std::make_unique<Project>();
    ScriptedUserInterface ui;
    Workspace ws{ui};
    const std::string path = std::string(QOR_SOURCE_DIR) + "/examples/game/game.qpr";
    if (!OpenProject(*project, ws, path, "game.qpr"))
        return std::printf("cannot open %s\n", path.c_str()), false;
    RecordingOutput out;
    build = BuildProject(*project, out);
    if (!build.Compiled) return std::printf("the game does not build\n"), false;
    return true;
}

void Measure(const BuildArtefacts& build, sim::Model model, const char* modelName, bool walking) {
    const bool ti89 = model == sim::Model::Ti89;
    sim::Calculator calc(model);
    const CalcModel calcModel = ti89 ? CalcModel::Ti89 : CalcModel::Ti92Plus;
    const OutputFile* program = build.ProgramFile(calcModel);
    const auto maps = build.DataFiles(calcModel);
    if (program == nullptr || maps.empty() || !calc.AddDataFile(Bytes(maps[0]->bytes)) ||
        !calc.LoadProgram(Bytes(program->bytes))) {
        std::printf("%s: cannot load the game\n", modelName);
        return;
    }
    std::vector<uint64_t> frameStarts, frameCycles;
    std::vector<double> frameTimes;
    calc.SetTrace([&](const std::string& line) {
        if (line == "DrawStr 1 1 \"SCORE\" 4") {
            frameStarts.push_back(calc.InstructionCount());
            frameTimes.push_back(calc.SimulatedSeconds());
            frameCycles.push_back(calc.Load().busy);
        }
    });
    calc.QueueKey(13, {});  // past the title
    calc.Run(300);
    if (walking) calc.KeyDown(sim::MatrixKeyByName(ti89 ? "KEY89_RIGHT" : "KEY92_RIGHT")->position);
    calc.Run(2000);
    // Each frame writes the score twice (both planes): every second line starts a frame.
    std::vector<uint64_t> starts, cycles;
    std::vector<double> times;
    for (size_t i = 0; i < frameStarts.size(); i += 2) {
        starts.push_back(frameStarts[i]);
        times.push_back(frameTimes[i]);
        cycles.push_back(frameCycles[i]);
    }
    if (starts.size() < 12) {
        std::printf("%s: only %zu frames ran\n", modelName, starts.size());
        return;
    }
    // Skip the first frames (before the key took effect); average the rest.
    const size_t first = 10, last = starts.size() - 1;
    const double frames = static_cast<double>(last - first);
    const double perFrame = static_cast<double>(starts[last] - starts[first]) / frames;
    const double seconds = (times[last] - times[first]) / frames;
    const double cyclesPerFrame = static_cast<double>(cycles[last] - cycles[first]) / frames;
    std::printf(
        "%-9s %-8s %9.0f instructions %9.0f cycles per frame  %6.2f ms simulated  %5.1f "
        "frames/s\n",
        modelName, walking ? "walking" : "standing", perFrame, cyclesPerFrame, seconds * 1000,
        1 / seconds);
}

// The simulator's own speed on the game: frames per host second and the multiple of a 12 MHz
// calculator, from the title screen until the game waits for a key (best of three runs, as the
// machine may be shared).
void MeasureHostSpeed(const BuildArtefacts& build) {
    const OutputFile* program = build.ProgramFile(CalcModel::Ti89);
    const auto maps = build.DataFiles(CalcModel::Ti89);
    double best = 0, simulated = 0, frames = 0;
    for (int run = 0; run < 3; ++run) {
        sim::Calculator calc(sim::Model::Ti89);
        if (program == nullptr || maps.empty() || !calc.AddDataFile(Bytes(maps[0]->bytes)) ||
            !calc.LoadProgram(Bytes(program->bytes))) {
            std::printf("cannot load the game\n");
            return;
        }
        uint64_t scoreLines = 0;
        calc.SetTrace([&](const std::string& line) {
            if (line == "DrawStr 1 1 \"SCORE\" 4") ++scoreLines;
        });
        calc.QueueKey(13, {});
        const auto start = std::chrono::steady_clock::now();
        sim::RunState state = sim::RunState::Running;
        while (state == sim::RunState::Running && calc.SimulatedSeconds() < 20)
            state = calc.Run(100);
        const double host =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (best == 0 || host < best) {
            best = host;
            simulated = calc.SimulatedSeconds();
            frames = static_cast<double>(scoreLines / 2);
        }
    }
    std::printf(
        "Host speed (TI-89, to the end of the game): %5.0f frames in %5.2f s = %6.0f frames per "
        "host s, %5.2f simulated s = %5.1f x a 12 MHz calculator\n",
        frames, best, frames / best, simulated, simulated / best);
}

}  // namespace

int main() {
    BuildArtefacts build;
    if (!BuildGame(build)) return 1;
    std::printf(
        "Coin Run, one frame of the main loop (display macro, keys, gameplay, status line):\n");
    for (const bool walking : {false, true}) {
        Measure(build, sim::Model::Ti89, "TI-89", walking);
        Measure(build, sim::Model::Ti92Plus, "TI-92+", walking);
    }
    MeasureHostSpeed(build);
    return 0;
}
