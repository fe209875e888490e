// Builds test programs with GNU as and runs them in the simulator; a program that fails one of
// its own checks says which.
#include "SimTestSupport.h"

#include "core/Text.h"
#include "core/calc/RomCalls.h"
#include "core/calc/VariableFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>

#include "support/GnuAs.h"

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

namespace {

// The checks of the programs assembled so far: each program's code and, for each branch to its
// "bad" label, where that branch now lands and the lines that made the check.
struct Check {
    uint32_t offset = 0;
    std::string lines;
};
std::map<std::vector<uint8_t>, std::vector<Check>>& Checks() {
    static std::map<std::vector<uint8_t>, std::vector<Check>> checks;
    return checks;
}

bool IsLabel(const std::string& line, const std::string& label) {
    const auto first = line.find_first_not_of(" \t");
    return first != std::string::npos && line.compare(first, label.size(), label) == 0;
}

// A test program ends its checks in one "bad: illegal", so every failed check would crash at
// the same place. Each branch to bad gets its own illegal instruction instead, so a crash names
// the check. Returns the rewritten body and the check texts, in order.
std::pair<std::string, std::vector<std::string>> SeparateChecks(const std::string& body) {
    static const std::regex branch(R"(^(\s*b[a-z]{2}(\.[sbw])?\s+)bad\b(.*)$)");
    std::istringstream in(body);
    std::string l, previous, out;
    std::vector<std::string> checks;
    while (std::getline(in, l)) {
        std::smatch m;
        if (std::regex_match(l, m, branch)) {
            checks.push_back(std::string(TrimLeft(previous)) + " / " + std::string(TrimLeft(l)));
            out += m[1].str() + "bad_" + std::to_string(checks.size()) + m[3].str() + "\n";
        } else if (IsLabel(l, "bad:")) {
            for (std::size_t k = 1; k <= checks.size(); ++k)
                out += "bad_" + std::to_string(k) + ": illegal\n";
            out += l + "\n";
        } else {
            out += l + "\n";
        }
        if (!TrimLeft(l).empty()) previous = l;
    }
    return {out, checks};
}

}  // namespace

std::vector<uint8_t> Assemble(const std::string& body) {
    const auto [separated, checks] = SeparateChecks(body);
    const qor::test::GnuObject o =
        qor::test::GnuAssemble(Prelude() + separated + "\n", "", !checks.empty());
    if (!o.ok) {
        ADD_FAILURE() << "GNU as failed:\n" << o.errors;
        return {};
    }
    std::vector<Check>& known = Checks()[o.Bytes()];
    known.clear();
    for (std::size_t k = 1; k <= checks.size(); ++k)
        known.push_back({o.symbols.at("bad_" + std::to_string(k)),
                         "check " + std::to_string(k) + " of " + std::to_string(checks.size()) +
                             " failed (" + checks[k - 1] + ")"});
    return o.Bytes();
}

// When the program crashed on the illegal instruction of a check, the check that failed.
std::string FailedCheck(const std::vector<uint8_t>& file, uint32_t offset) {
    for (const auto& [code, checks] : Checks()) {
        if (std::search(file.begin(), file.end(), code.begin(), code.end()) == file.end()) continue;
        for (const Check& c : checks)
            if (c.offset == offset) return c.lines;
    }
    return "";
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
    if (result.state == RunState::Crashed && result.fault.kind == "illegal instruction") {
        const std::string check = FailedCheck(file, result.fault.pc - calc.ProgramStart());
        if (!check.empty()) result.fault.kind += ": " + check;
    }
    result.seconds = calc.SimulatedSeconds();
    if (result.state == RunState::Returned) calc.Settle();
    result.picture = calc.Picture();
    return result;
}

RunResult RunSource(const std::string& body, const RunOptions& options) {
    return RunProgram(ProgramFile(body, options.ti89), options);
}

}  // namespace qor::sim::test
