// Test helpers: assemble 68000 sources with GNU as, wrap them into calculator files, run them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/Calculator.h"

namespace qor::sim::test {

// Assembles `body` (GNU as syntax, after a prelude that defines ROM_CALL and the routine
// indices) to raw bytes. Fails the test when the assembler is missing or reports errors.
std::vector<uint8_t> Assemble(const std::string& body);

struct Relocation {
    uint16_t target;    // offset the long will point to
    uint16_t location;  // offset of the long to patch
};

// A single-variable file as the calculator's link software writes it.
std::vector<uint8_t> WrapVariable(const std::vector<uint8_t>& contents, const std::string& name,
                                  uint8_t type, bool ti89, const std::string& folder = "main");
// Program contents: code, 00 00, relocation entries (last first), F3.
std::vector<uint8_t> ProgramContents(const std::vector<uint8_t>& code,
                                     const std::vector<Relocation>& relocs = {});
std::vector<uint8_t> ProgramFile(const std::string& body, bool ti89 = true,
                                 const std::vector<Relocation>& relocs = {});

struct RunResult {
    RunState state = RunState::Empty;
    Fault fault;
    std::vector<std::string> trace;
    std::vector<uint8_t> picture;
    double seconds = 0;
    uint64_t cycles = 0;  // the program's own: busy cycles outside interrupt handlers
};

struct RunOptions {
    bool ti89 = true;
    std::vector<std::pair<uint16_t, std::vector<KeyPosition>>> keys;
    std::vector<std::vector<uint8_t>> dataFiles;
    uint32_t milliseconds = 5000;
};

// The Wait built-in's loop: timer 6 counts ticks of the 20 Hz system timer, polled until it
// has run out (uses the label "poll").
std::string WaitTicks(int ticks);

RunResult RunProgram(const std::vector<uint8_t>& file, const RunOptions& options = {});
RunResult RunSource(const std::string& body, const RunOptions& options = {});

}  // namespace qor::sim::test
