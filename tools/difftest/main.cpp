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

constexpr const char* kUsage =
    "usage: qor-difftest [--seed N] [--count N] [--keep DIR] [--no-shrink] [--show] [--file F]\n"
    "  --seed N     first program seed (default 1); program k uses seed N + k\n"
    "  --count N    programs to compare (default 100)\n"
    "  --keep DIR   write each difference there: the shrunk program, the original and both traces\n"
    "  --no-shrink  keep differences as generated\n"
    "  --show       print the program of seed N and stop\n"
    "  --file F     compare the program in file F (a kept one, say) and print both traces\n";

bool Number(const char* text, uint64_t& out) {
    char* end = nullptr;
    out = std::strtoull(text, &end, 10);
    return end != text && *end == 0;
}

void Write(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace qor::difftest;
    uint64_t seed = 1, count = 100;
    std::string keep, file;
    bool shrink = true, show = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--seed" && hasValue && Number(argv[i + 1], seed)) ++i;
        else if (a == "--count" && hasValue && Number(argv[i + 1], count)) ++i;
        else if (a == "--keep" && hasValue) keep = argv[++i];
        else if (a == "--file" && hasValue) file = argv[++i];
        else if (a == "--no-shrink") shrink = false;
        else if (a == "--show") show = true;
        else {
            std::fprintf(stderr, "%s", kUsage);
            return 2;
        }
    }
    if (!file.empty()) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "qor-difftest: cannot read %s\n", file.c_str());
            return 2;
        }
        const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const Comparison c = Compare(source, RunSettings{});
        std::printf("%s", Report(source, c).c_str());
        return c.verdict == Verdict::Differ ? 1 : 0;
    }
    if (show) {
        std::printf("%s", GenerateProgram(seed).c_str());
        return 0;
    }
    if (!keep.empty()) {
        std::error_code error;
        std::filesystem::create_directories(keep, error);
        if (error) {
            std::fprintf(stderr, "qor-difftest: cannot create %s: %s\n", keep.c_str(), error.message().c_str());
            return 2;
        }
    }
    const RunSettings settings;
    const auto start = std::chrono::steady_clock::now();
    uint64_t agreed = 0, differed = 0, rejected = 0;
    for (uint64_t k = 0; k < count; ++k) {
        const uint64_t s = seed + k;
        // A program the interpreter does not accept is replaced by the next one of its seed.
        Comparison c;
        std::string source;
        for (uint64_t attempt = 0; attempt < 20; ++attempt) {
            source = GenerateProgram(s * 1000 + attempt);
            c = Compare(source, settings);
            if (c.verdict != Verdict::Invalid) break;
            ++rejected;
        }
        if (c.verdict == Verdict::Agree) ++agreed;
        if (c.verdict != Verdict::Differ) continue;
        ++differed;
        std::printf("seed %llu: %s\n", static_cast<unsigned long long>(s), c.why.substr(0, c.why.find('\n')).c_str());
        std::string reduced = source;
        int tries = 0;
        if (shrink) reduced = Shrink(source, settings, tries);
        const Comparison r = Compare(reduced, settings);
        std::printf("%s\n", Report(reduced, r).c_str());
        if (!keep.empty()) {
            const std::string base = (std::filesystem::path(keep) / ("seed-" + std::to_string(s))).string();
            Write(base + ".qor", reduced);
            Write(base + "-original.qor", source);
            Write(base + ".txt", Report(reduced, r) + "\n' original program\n" + Report(source, c));
        }
        std::fflush(stdout);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%llu programs: %llu agree, %llu differ (%llu generated programs set aside as invalid), %.1f s\n",
                static_cast<unsigned long long>(count), static_cast<unsigned long long>(agreed),
                static_cast<unsigned long long>(differed), static_cast<unsigned long long>(rejected), seconds);
    return differed == 0 ? 0 : 1;
}
