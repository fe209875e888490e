// Sums a simulator profile by source line and procedure and writes the profile lines.
#include "cli/RunProfile.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <tuple>

namespace qor::cli {
namespace {

// One decimal place, so Percent(1, 3) is "33.3"; a zero whole gives "0.0" instead of dividing by
// zero.
std::string Percent(uint64_t part, uint64_t whole) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f",
                  whole ? 100.0 * static_cast<double>(part) / whole : 0.0);
    return text;
}

// Sorts rows by descending cost; stable_sort keeps the map's key order among equal costs, so ties
// come out by name or by module and line.
template <typename Key>
std::vector<std::pair<Key, uint64_t>> ByCost(const std::map<Key, uint64_t>& sums) {
    std::vector<std::pair<Key, uint64_t>> rows(sums.begin(), sums.end());
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    return rows;
}

}  // namespace

std::vector<std::string> ProfileLines(const sim::Profile& p, const LineTable& lines,
                                      int64_t frames) {
    std::vector<std::string> out;
    const uint64_t busy = p.busy;
    auto total = [&](const char* name, uint64_t cycles) {
        out.push_back(std::string("profile\t") + name + "\t" + std::to_string(cycles) + "\t" +
                      Percent(cycles, busy));
    };
    // The first line compares busy cycles with elapsed ones, while every later percentage is a
    // share of busy.
    out.push_back("profile\tcycles\t" + std::to_string(busy) + "\t" + std::to_string(p.elapsed) +
                  "\t" + Percent(busy, p.elapsed));
    total("rom", p.rom);
    total("grayscale", p.handlers[1]);
    uint64_t otherHandlers = p.systemInterrupts;
    // Handler levels from 2 upward are folded into "interrupts" together with systemInterrupts;
    // level 1 is reported alone and level 0 goes into no total.
    for (size_t level = 2; level < p.handlers.size(); ++level) otherHandlers += p.handlers[level];
    total("interrupts", otherHandlers);
    total("library", p.library);
    if (frames >= 0) {
        char rate[32];
        // For example, 60 frames over 24,000,000 elapsed cycles give 60 × 12e6 / 24e6 = "30.0";
        // zero elapsed gives "0.0".
        std::snprintf(rate, sizeof rate, "%.1f",
                      p.elapsed ? static_cast<double>(frames) * 12e6 / p.elapsed : 0.0);
        out.push_back("profile\tframes\t" + std::to_string(frames) + "\t" + rate);
    }
    std::map<std::string, uint64_t> procedures;
    std::map<std::pair<std::string, int>, uint64_t> sourceLines;
    // Slot i of p.at is looked up at offset 2 × i, so slot 5 is looked up at 10; without a line
    // table nothing is summed.
    for (size_t i = 0; i < p.at.size() && !lines.Empty(); ++i) {
        if (p.at[i] == 0) continue;
        const CodeLine* at = lines.Find(static_cast<uint32_t>(2 * i));
        if (at == nullptr) {
            // Cycles at offsets with no line go under "(startup)" and into no line row.
            procedures["(startup)"] += p.at[i];
            continue;
        }
        const std::string& procedure = lines.ProcedureOf(*at);
        // Code outside any procedure is summed under "(module)".
        procedures[procedure.empty() ? "(module)" : procedure] += p.at[i];
        sourceLines[{at->module, at->line}] += p.at[i];
    }
    for (const auto& [name, cycles] : ByCost(procedures))
        out.push_back("procedure\t" + name + "\t" + std::to_string(cycles) + "\t" +
                      Percent(cycles, busy));
    for (const auto& [where, cycles] : ByCost(sourceLines))
        out.push_back("line\t" + where.first + "\t" + std::to_string(where.second) + "\t" +
                      std::to_string(cycles) + "\t" + Percent(cycles, busy));
    // Routine rows keep the profile's own order instead of being sorted by cost.
    for (const sim::RoutineProfile& r : p.routines)
        out.push_back("routine\t" + r.name + "\t" + std::to_string(r.calls) + "\t" +
                      std::to_string(r.cycles) + "\t" + Percent(r.cycles, busy));
    return out;
}

}  // namespace qor::cli
