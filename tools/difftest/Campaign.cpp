// The driver's loop: generate, compare, shrink and keep the differences.
#include <filesystem>
#include <fstream>

#include "tools/difftest/Difftest.h"

namespace qor::difftest {

namespace {

// Binary mode writes the text byte for byte, so CRLF line ends stay as they are. An existing file
// is overwritten.
void Write(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

}  // namespace

// Each seed owns up to 20 generator seeds, seed * 1000 + attempt: seed 7 tries 7000, 7001 and so
// on. Each Invalid try is counted in setAside. If all 20 tries are Invalid, the last program is
// returned with its Invalid comparison.
std::string ProgramOfSeed(uint64_t seed, const Campaign& campaign, Comparison& c,
                          uint64_t& setAside) {
    // A program the interpreter does not take as valid is replaced by the next one of its seed.
    std::string source;
    for (uint64_t attempt = 0; attempt < 20; ++attempt) {
        source = GenerateProgram(seed * 1000 + attempt, campaign.generator);
        c = Compare(source, campaign.settings);
        if (c.verdict != Verdict::Invalid) break;
        ++setAside;
    }
    return source;
}

// Seeds run from campaign.seed up to campaign.seed + count − 1. An Invalid result counts as
// neither agreed nor differed.
CampaignResult RunCampaign(const Campaign& campaign, std::FILE* log) {
    CampaignResult result;
    for (uint64_t k = 0; k < campaign.count; ++k) {
        const uint64_t seed = campaign.seed + k;
        Comparison c;
        const std::string source = ProgramOfSeed(seed, campaign, c, result.setAside);
        if (c.verdict == Verdict::Agree) ++result.agreed;
        if (c.verdict != Verdict::Differ) continue;
        ++result.differed;
        result.differingSeeds.push_back(seed);
        // Only the first line of the reason is logged, because the full report follows after
        // shrinking.
        if (log)
            std::fprintf(log, "seed %llu: %s\n", static_cast<unsigned long long>(seed),
                         c.why.substr(0, c.why.find('\n')).c_str());
        std::string reduced = source;
        int tries = 0;
        if (campaign.shrink) reduced = Shrink(source, campaign.settings, tries);
        // The reduced program is compared again so that its report shows its own traces.
        const Comparison r = Compare(reduced, campaign.settings);
        result.reduced.push_back(reduced);
        if (log)
            std::fprintf(log, "%s(%d programs tried while shrinking)\n\n",
                         Report(reduced, r).c_str(), tries);
        // Each differing seed leaves three files: the reduced program, the generated one, and a
        // report on both.
        if (!campaign.keep.empty()) {
            const std::string base =
                (std::filesystem::path(campaign.keep) / ("seed-" + std::to_string(seed))).string();
            Write(base + ".qor", reduced);
            Write(base + "-original.qor", source);
            Write(base + ".txt",
                  Report(reduced, r) + "\n' the program as generated\n" + Report(source, c));
        }
        // The log is flushed after each difference, so a long campaign shows its findings while it
        // runs.
        if (log) std::fflush(log);
    }
    return result;
}

}  // namespace qor::difftest
