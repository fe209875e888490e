// Cost of one frame of the example game's main loop (examples/game): the program is built with
// our compiler and assembler and run in the simulator; a frame runs from one score line of the
// status row to the next. Prints 68000 instructions per frame, standing and walking, so a change
// that makes the generated code slower shows up.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "core/assembler/Assembler.h"
#include "core/compiler/Build.h"
#include "core/project/ProjectIO.h"
#include "core/project/ScriptedUserInterface.h"
#include "sim/Calculator.h"
#include "sim/Keyboard.h"

namespace {

namespace fs = std::filesystem;
using namespace qor;

std::vector<uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Builds the game into folder; false (with the reason printed) when the build fails.
bool BuildGame(const fs::path& folder) {
    auto project = std::make_unique<Project>();
    ScriptedUserInterface ui;
    Workspace ws{ui};
    const std::string path = std::string(QOR_SOURCE_DIR) + "/examples/game/game.qpr";
    if (!OpenProject(*project, ws, path, "game.qpr")) return std::printf("cannot open %s\n", path.c_str()), false;
    RecordingOutput out;
    bool assembled = false;
    compiler::CompileOptions options;
    options.Assemble = [&](const std::string& text) {
        Assemble(text, *project, folder.string(), out, &ui);
        assembled = true;
    };
    if (compiler::CompileProject(*project, out, options).Failed || !assembled)
        return std::printf("the game does not build\n"), false;
    return true;
}

void Measure(const fs::path& folder, sim::Model model, const char* modelName, bool walking) {
    const bool ti89 = model == sim::Model::Ti89;
    sim::Calculator calc(model);
    const std::string extension = ti89 ? ".89z" : ".9xz";
    if (!calc.AddDataFile(ReadAll(folder / ("Meadow" + extension))) ||
        !calc.LoadProgram(ReadAll(folder / ("coinrun" + extension)))) {
        std::printf("%s: cannot load the game\n", modelName);
        return;
    }
    std::vector<uint64_t> frameStarts;
    std::vector<double> frameTimes;
    calc.SetTrace([&](const std::string& line) {
        if (line == "DrawStr 1 1 \"SCORE\" 4") {
            frameStarts.push_back(calc.InstructionCount());
            frameTimes.push_back(calc.SimulatedSeconds());
        }
    });
    calc.QueueKey(13, {});  // past the title
    calc.Run(300);
    if (walking) calc.KeyDown(sim::MatrixKeyByName(ti89 ? "KEY89_RIGHT" : "KEY92_RIGHT")->position);
    calc.Run(2000);
    // Each frame writes the score twice (both planes): every second line starts a frame.
    std::vector<uint64_t> starts;
    std::vector<double> times;
    for (size_t i = 0; i < frameStarts.size(); i += 2) starts.push_back(frameStarts[i]), times.push_back(frameTimes[i]);
    if (starts.size() < 12) {
        std::printf("%s: only %zu frames ran\n", modelName, starts.size());
        return;
    }
    // Skip the first frames (before the key took effect); average the rest.
    const size_t first = 10, last = starts.size() - 1;
    const double frames = static_cast<double>(last - first);
    const double perFrame = static_cast<double>(starts[last] - starts[first]) / frames;
    const double seconds = (times[last] - times[first]) / frames;
    std::printf("%-9s %-8s %9.0f instructions per frame  %6.2f ms simulated  %5.1f frames/s\n", modelName,
                walking ? "walking" : "standing", perFrame, seconds * 1000, 1 / seconds);
}

}  // namespace

int main() {
    const fs::path folder = fs::temp_directory_path() / "qor-game-bench";
    fs::create_directories(folder);
    if (!BuildGame(folder)) return 1;
    std::printf("Coin Run, one frame of the main loop (display macro, keys, gameplay, status line):\n");
    for (const bool walking : {false, true}) {
        Measure(folder, sim::Model::Ti89, "TI-89", walking);
        Measure(folder, sim::Model::Ti92Plus, "TI-92+", walking);
    }
    fs::remove_all(folder);
    return 0;
}
