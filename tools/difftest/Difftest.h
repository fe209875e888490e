// Differential testing of the compiler: a program runs in the reference interpreter and, compiled,
// assembled and linked by us, in the simulator; the two traces must agree. A difference is
// shrunk to a small program that still shows it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tools/difftest/Generator.h"

namespace qor::difftest {

struct RunSettings {
    uint64_t interpreterSteps = 40000;
    uint32_t simulatorMilliseconds = 60000;  // simulated time
    std::set<std::string> avoidedNotes = AvoidedNotes(CurrentFeatures());
    // Applied to the assembly text before it is assembled (a test plants differences with it).
    std::function<void(std::string&)> patchAssembly;
};

enum class Verdict {
    Invalid,  // the interpreter does not accept the program as a valid, terminating one
    Agree,
    Differ,
};

struct Comparison {
    Verdict verdict = Verdict::Invalid;
    std::string why;  // for Invalid and Differ
    std::vector<std::string> interpreterTrace;
    std::vector<std::string> simulatorTrace;  // the compared lines only
};

// Runs one single-module program both ways. Files go to a private temporary folder.
Comparison Compare(const std::string& source, const RunSettings& settings);

// Deletes statements and simplifies expressions while the program stays valid and still
// differs. `tries` counts the candidate programs run.
std::string Shrink(const std::string& source, const RunSettings& settings, int& tries);

// The text of the report file: the program's verdict and both traces.
std::string Report(const std::string& source, const Comparison& c);

// A run of the driver: programs of seeds seed .. seed + count - 1, each compared; differences
// shrunk (unless shrink is off), printed to `log` and written to the keep folder when one is given
// as seed-N.qor (the reduced program), seed-N-original.qor and seed-N.txt (both traces of both).
struct Campaign {
    uint64_t seed = 1;
    uint64_t count = 100;
    std::string keep;
    bool shrink = true;
    GeneratorOptions generator;
    RunSettings settings;  // its avoidedNotes should follow generator.features
};

struct CampaignResult {
    uint64_t agreed = 0;
    uint64_t differed = 0;
    uint64_t setAside = 0;  // generated programs the interpreter did not take as valid
    std::vector<uint64_t> differingSeeds;
    std::vector<std::string> reduced;  // the reduced program of each difference
};

CampaignResult RunCampaign(const Campaign& campaign, std::FILE* log);

// The program the driver compares for one seed (with its comparison); setAside counts the
// generated programs passed over as invalid.
std::string ProgramOfSeed(uint64_t seed, const Campaign& campaign, Comparison& c,
                          uint64_t& setAside);

}  // namespace qor::difftest
