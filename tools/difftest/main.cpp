// qor-difftest: generates random programs, runs each in the reference interpreter and compiled in
// the simulator, and compares the traces; a difference is shrunk and written to the keep folder.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/difftest/Difftest.h"

namespace {

// Printed whenever an argument is unknown or lacks a valid value; the program then exits with 2.
constexpr const char* kUsage =
    "usage: qor-difftest [--seed N] [--count N] [--keep DIR] [--no-shrink] [--show] [--file F] "
    "[--all] [--with NAME]\n"
    "  --seed N     first program seed (default 1); program k uses seed N + k\n"
    "  --count N    programs to compare (default 100)\n"
    "  --keep DIR   write each difference there: the shrunk program, the original and both traces\n"
    "  --no-shrink  keep differences as generated\n"
    "  --show       print the program of seed N and stop\n"
    "  --file F     compare the program in file F (a kept one, say) and print both traces\n"
    "  --all        use every construct, also those the compiler is known to get wrong\n"
    "  --with NAME  use that construct too (repeatable): declarations-in-blocks,\n"
    "               strings-reading-their-target, calls-in-indices, local-arrays-in-functions,\n"
    "               concatenated-string-arguments, integer-division-by-zero, long-edges,\n"
    "               record-parameters-passed-on, record-results-into-parameters,\n"
    "               aliased-string-targets\n";

// Succeeds only when at least one character is read and the whole text is used, so "12x" and ""
// fail.
bool Number(const char* text, uint64_t& out) {
    char* end = nullptr;
    out = std::strtoull(text, &end, 10);
    return end != text && *end == 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace qor::difftest;
    uint64_t seed = 1, count = 100;
    std::string keep, file;
    bool shrink = true, show = false, all = false;
    Features features = CurrentFeatures();
    // An option that takes a value consumes the next argument only when it parses, so a missing
    // value, a bad number or an unknown feature name falls through to the usage text.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--seed" && hasValue && Number(argv[i + 1], seed))
            ++i;
        else if (a == "--count" && hasValue && Number(argv[i + 1], count))
            ++i;
        else if (a == "--keep" && hasValue)
            keep = argv[++i];
        else if (a == "--file" && hasValue)
            file = argv[++i];
        else if (a == "--no-shrink")
            shrink = false;
        else if (a == "--all")
            all = true;
        else if (a == "--with" && hasValue && SetFeature(features, argv[i + 1], true))
            ++i;
        else if (a == "--show")
            show = true;
        else {
            std::fprintf(stderr, "%s", kUsage);
            return 2;
        }
    }
    // --file is handled before --show and the campaign; the file is read as raw bytes so its line
    // ends reach Compare unchanged.
    if (!file.empty()) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "qor-difftest: cannot read %s\n", file.c_str());
            return 2;
        }
        const std::string source((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
        // --all replaces every --with choice by a default Features, in which every member is true.
        if (all) features = Features{};
        RunSettings settings;
        // Avoided notes follow the chosen features, so interpreter notes of switched-off
        // constructs disqualify the program.
        settings.avoidedNotes = AvoidedNotes(features);
        const Comparison c = Compare(source, settings);
        std::printf("%s", Report(source, c).c_str());
        // Exit 1 when the traces differ, 0 otherwise.
        return c.verdict == Verdict::Differ ? 1 : 0;
    }
    // The keep folder is created before any program runs, so a bad path fails at once with exit 2.
    if (!keep.empty()) {
        std::error_code error;
        std::filesystem::create_directories(keep, error);
        if (error) {
            std::fprintf(stderr, "qor-difftest: cannot create %s: %s\n", keep.c_str(),
                         error.message().c_str());
            return 2;
        }
    }
    Campaign campaign;
    campaign.seed = seed;
    campaign.count = count;
    campaign.keep = keep;
    campaign.shrink = shrink;
    // The same features drive both the generator and the avoided notes.
    campaign.generator.features = all ? Features{} : features;
    campaign.settings.avoidedNotes = AvoidedNotes(campaign.generator.features);
    if (show) {
        // ProgramOfSeed needs a Comparison and a set-aside counter; both are discarded here.
        Comparison c;
        uint64_t setAside = 0;
        std::printf("%s", ProgramOfSeed(seed, campaign, c, setAside).c_str());
        return 0;
    }
    const auto start = std::chrono::steady_clock::now();
    const CampaignResult r = RunCampaign(campaign, stdout);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf(
        "%llu programs: %llu agree, %llu differ (%llu generated programs set aside as invalid), "
        "%.1f s\n",
        static_cast<unsigned long long>(count), static_cast<unsigned long long>(r.agreed),
        static_cast<unsigned long long>(r.differed), static_cast<unsigned long long>(r.setAside),
        seconds);
    // Exit 1 if any program differed, so a script can tell a failing campaign.
    return r.differed == 0 ? 0 : 1;
}
