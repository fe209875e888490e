// Builds test programs with GNU as (m68k-linux-gnu-as -m68000) and runs them in the simulator.
#include "SimTestSupport.h"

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
    .set ngetchx, 0x51
    .set kbhit, 0x52
    .set sprintf, 0x53
    .set SymFind, 0x60
    .set DerefSym, 0x79
    .set HeapAlloc, 0x90
    .set HeapDeref, 0x96
    .set HeapFree, 0x97
    .set HeapLock, 0x9A
    .set HeapAllocPtr, 0xA2
    .set HeapFreePtr, 0xA3
    .set ST_helpMsg, 0xE6
    .set OSRegisterTimer, 0xF0
    .set OSFreeTimer, 0xF1
    .set OSTimerExpired, 0xF3
    .set FontSetSys, 0x18F
    .set ScreenClear, 0x19E
    .set GetPix, 0x19F
    .set PortSet, 0x1A2
    .set PortRestore, 0x1A3
    .set DrawLine, 0x1A7
    .set DrawPix, 0x1A8
    .set DrawStr, 0x1A9
    .set memcpy, 0x26A
    .set strcpy, 0x26C
    .set strlen, 0x27E
    .set OSContrastUp, 0x296
    .set OSContrastDn, 0x297
)";

std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Append(std::vector<uint8_t>& out, std::initializer_list<uint8_t> bytes) {
    for (const uint8_t b : bytes) out.push_back(b);
}

}  // namespace

std::vector<uint8_t> Assemble(const std::string& body) {
    static int counter = 0;
    const auto dir = std::filesystem::temp_directory_path() /
                     ("qor-sim-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir);
    {
        std::ofstream source(dir / "t.s");
        source << kPrelude << body << "\n";
    }
    const std::string command = "cd '" + dir.string() +
                                "' && m68k-linux-gnu-as -m68000 -o t.o t.s 2> errors.txt && "
                                "m68k-linux-gnu-objcopy -O binary -j .text t.o t.bin";
    const int status = std::system(command.c_str());
    std::vector<uint8_t> bytes;
    if (status == 0) bytes = ReadAll(dir / "t.bin");
    else ADD_FAILURE() << "GNU as failed:\n" << std::string(ReadAll(dir / "errors.txt").begin(), ReadAll(dir / "errors.txt").end());
    std::filesystem::remove_all(dir);
    return bytes;
}

std::vector<uint8_t> WrapVariable(const std::vector<uint8_t>& contents, const std::string& name, uint8_t type,
                                  bool ti89, const std::string& folder) {
    std::vector<uint8_t> f;
    const char* signature = ti89 ? "**TI89**" : "**TI92P*";
    for (int i = 0; i < 8; ++i) f.push_back(static_cast<uint8_t>(signature[i]));
    Append(f, {0x01, 0x00});
    for (size_t i = 0; i < 8; ++i) f.push_back(i < folder.size() ? static_cast<uint8_t>(folder[i]) : 0);
    for (int i = 0; i < 40; ++i) f.push_back(0);
    Append(f, {0x01, 0x00, 0x52, 0x00, 0x00, 0x00});
    for (size_t i = 0; i < 8; ++i) f.push_back(i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
    Append(f, {type, 0x00, 0x00, 0x00});
    const size_t total = contents.size() + 90;
    for (int i = 0; i < 4; ++i) f.push_back(static_cast<uint8_t>(total >> (8 * i)));
    Append(f, {0xA5, 0x5A, 0, 0, 0, 0});
    const size_t imageStart = f.size();
    f.push_back(static_cast<uint8_t>(contents.size() >> 8));
    f.push_back(static_cast<uint8_t>(contents.size()));
    for (const uint8_t b : contents) f.push_back(b);
    unsigned sum = 0;
    for (size_t i = imageStart; i < f.size(); ++i) sum += f[i];
    f.push_back(static_cast<uint8_t>(sum));
    f.push_back(static_cast<uint8_t>(sum >> 8));
    return f;
}

std::vector<uint8_t> ProgramContents(const std::vector<uint8_t>& code, const std::vector<Relocation>& relocs) {
    std::vector<uint8_t> contents = code;
    Append(contents, {0, 0});
    for (auto it = relocs.rbegin(); it != relocs.rend(); ++it) {
        Append(contents, {static_cast<uint8_t>(it->target >> 8), static_cast<uint8_t>(it->target),
                                         static_cast<uint8_t>(it->location >> 8), static_cast<uint8_t>(it->location)});
    }
    contents.push_back(0xF3);
    return contents;
}

std::vector<uint8_t> ProgramFile(const std::string& body, bool ti89, const std::vector<Relocation>& relocs) {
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
    if (result.state == RunState::Returned) calc.Settle();
    result.picture = calc.Picture();
    return result;
}

RunResult RunSource(const std::string& body, const RunOptions& options) {
    return RunProgram(ProgramFile(body, options.ti89), options);
}

}  // namespace qor::sim::test
