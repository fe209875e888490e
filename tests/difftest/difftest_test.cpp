// The differential test in CI: a fixed set of generated programs agree between the reference
// interpreter and the compiled program in the simulator, and the driver catches and shrinks a
// difference planted in the generated code.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/difftest/Difftest.h"

namespace qor::difftest::test {
namespace {

namespace fs = std::filesystem;

int CountLines(const std::string& text) {
    int n = 0;
    for (const char c : text) n += c == '\n';
    return n;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Difftest, GeneratedProgramsAgree) {
    Campaign campaign;
    campaign.seed = 20261213;
    campaign.count = 300;
    campaign.shrink = false;
    const CampaignResult r = RunCampaign(campaign, stdout);
    EXPECT_EQ(r.differed, 0u) << "qor-difftest --seed "
                              << (r.differingSeeds.empty() ? 0 : r.differingSeeds[0])
                              << " --count 1 shows the first";
    // Most generated programs are valid, so the comparison is not vacuous.
    EXPECT_GE(r.agreed, 290u);
    EXPECT_LT(r.setAside, r.agreed / 2);
}

TEST(Difftest, GeneratorIsDeterministicAndVaried) {
    EXPECT_EQ(GenerateProgram(7), GenerateProgram(7));
    EXPECT_NE(GenerateProgram(7), GenerateProgram(8));
    const std::string p = GenerateProgram(7);
    for (const char* construct : {"Procedure MAIN", "Locate 0, ", "Type Tag", "Public "})
        EXPECT_NE(p.find(construct), std::string::npos) << construct;
}

// A planted code-generation fault: a product term subtracted from a Long sum is added instead. The
// driver must find a program showing it and shrink it to a few lines that still differ with the
// fault and agree without it.
TEST(Difftest, PlantedDifferenceIsCaughtAndShrunk) {
    const fs::path keep =
        fs::temp_directory_path() / ("qor-difftest-keep-" + std::to_string(getpid()));
    Campaign campaign;
    campaign.seed = 1;
    campaign.count = 6;
    campaign.keep = keep.string();
    campaign.settings.patchAssembly = [](std::string& text) {
        for (std::size_t at = 0; (at = text.find("\tsub.l\td2,d1", at)) != std::string::npos;)
            text.replace(at, 5, "\tadd");
    };
    fs::create_directories(keep);
    const CampaignResult r = RunCampaign(campaign, nullptr);
    ASSERT_GE(r.differed, 1u);
    const std::string& reduced = r.reduced[0];
    const std::string original =
        ReadAll(keep / ("seed-" + std::to_string(r.differingSeeds[0]) + "-original.qor"));
    EXPECT_LE(CountLines(reduced), 12) << reduced;
    EXPECT_LT(CountLines(reduced) * 5, CountLines(original));
    EXPECT_NE(reduced.find(" - "), std::string::npos) << reduced;
    EXPECT_EQ(Compare(reduced, campaign.settings).verdict, Verdict::Differ) << reduced;
    EXPECT_EQ(Compare(reduced, RunSettings{}).verdict, Verdict::Agree) << reduced;
    EXPECT_EQ(ReadAll(keep / ("seed-" + std::to_string(r.differingSeeds[0]) + ".qor")), reduced);
    const std::string report =
        ReadAll(keep / ("seed-" + std::to_string(r.differingSeeds[0]) + ".txt"));
    EXPECT_NE(report.find("'--- interpreter"), std::string::npos);
    EXPECT_NE(report.find("'--- compiled and simulated"), std::string::npos);
    fs::remove_all(keep);
}

}  // namespace
}  // namespace qor::difftest::test
