// Builds test programs with GNU as (m68k-linux-gnu-as -m68000) and runs them in the simulator.
#include "SimTestSupport.h"

#include "core/calc/RomCalls.h"
#include "core/calc/VariableFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace qor::sim::test {
namespace {

constexpr const char* kPrelude = R"(
    .text
    .macro ROM_CALL index
    move.l 0xC8,%a0
    move.l (\index*4)(%a0),%a0
    jsr (%a0)
    .endm
)";

std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

void Append(std::vector<uint8_t>& out, std::initializer_list<uint8_t> bytes) {
    for (const uint8_t b : bytes) out.push_back(b);
}

}  // namespace

// The prelude with one .set line per routine of the shared ROM-call table.
std::string Prelude() {
    std::string text = kPrelude;
    for (const RomCall& r : kRomCalls)
        text += "    .set " + std::string(r.name) + ", " + std::to_string(r.index) + "\n";
    return text;
}

std::vector<uint8_t> Assemble(const std::string& body) {
    static int counter = 0;
    const auto dir = std::filesystem::temp_directory_path() /
                     ("qor-sim-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir);
    {
        std::ofstream source(dir / "t.s");
        source << Prelude() << body << "\n";
    }
    const std::string command = "cd '" + dir.string() +
                                "' && m68k-linux-gnu-as -m68000 -o t.o t.s 2> errors.txt && "
                                "m68k-linux-gnu-objcopy -O binary -j .text t.o t.bin";
    const int status = std::system(command.c_str());
    std::vector<uint8_t> bytes;
    if (status == 0)
        bytes = ReadAll(dir / "t.bin");
    else
        ADD_FAILURE() << "GNU as failed:\n"
                      << std::string(ReadAll(dir / "errors.txt").begin(),
                                     ReadAll(dir / "errors.txt").end());
    std::filesystem::remove_all(dir);
    return bytes;
}

std::vector<uint8_t> WrapVariable(const std::vector<uint8_t>& contents, const std::string& name,
                                  uint8_t type, bool ti89, const std::string& folder) {
    const std::string file =
        WriteVariableFile(ti89 ? CalcModel::Ti89 : CalcModel::Ti92Plus, {name, type, folder},
                          std::string(contents.begin(), contents.end()));
    return std::vector<uint8_t>(file.begin(), file.end());
}

std::vector<uint8_t> ProgramContents(const std::vector<uint8_t>& code,
                                     const std::vector<Relocation>& relocs) {
    std::vector<uint8_t> contents = code;
    Append(contents, {0, 0});
    for (auto it = relocs.rbegin(); it != relocs.rend(); ++it) {
        Append(contents,
               {static_cast<uint8_t>(it->target >> 8), static_cast<uint8_t>(it->target),
                static_cast<uint8_t>(it->location >> 8), static_cast<uint8_t>(it->location)});
    }
    contents.push_back(0xF3);
    return contents;
}

std::vector<uint8_t> ProgramFile(const std::string& body, bool ti89,
                                 const std::vector<Relocation>& relocs) {
    return WrapVariable(ProgramContents(Assemble(body), relocs), "test", 0x21, ti89);
}

RunResult RunProgram(const std::vector<uint8_t>& file, const RunOptions& options) {
    RunResult result;
    Calculator calc(options.ti89 ? Model::Ti89 : Model::Ti92Plus);
    calc.SetTrace([&](const std::string& line) { result.trace.push_back(line); });
    for (const auto& data : options.dataFiles) {
        const Status s = calc.AddDataFile(data);
        EXPECT_TRUE(s.Ok()) << s.Message();
    }
    const Status loaded = calc.LoadProgram(file);
    EXPECT_TRUE(loaded.Ok()) << loaded.Message();
    for (const auto& [code, held] : options.keys) calc.QueueKey(code, held);
    result.state = calc.Run(options.milliseconds);
    result.fault = calc.LastFault();
    result.seconds = calc.SimulatedSeconds();
    const CpuLoad load = calc.Load();
    result.cycles = load.busy - load.interrupts;
    if (result.state == RunState::Returned) calc.Settle();
    result.picture = calc.Picture();
    return result;
}

RunResult RunSource(const std::string& body, const RunOptions& options) {
    return RunProgram(ProgramFile(body, options.ti89), options);
}

std::string WaitTicks(int ticks) {
    return R"(
        move.w #6,-(%sp)
        ROM_CALL OSFreeTimer
        addq.l #2,%sp
        move.l #)" +
           std::to_string(ticks) + R"(,-(%sp)
        move.w #6,-(%sp)
        ROM_CALL OSRegisterTimer
        addq.l #6,%sp
poll:   move.w #6,-(%sp)
        ROM_CALL OSTimerExpired
        addq.l #2,%sp
        cmp.w #1,%d0
        bne.s poll
)";
}

}  // namespace qor::sim::test
