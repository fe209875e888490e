// Where a program was when it crashed outside its own code: the last of its instructions that
// ran, and the calls whose return addresses are on the stacks.
#include <unicorn/unicorn.h>

#include "sim/CrashSite.h"
#include "sim/Machine.h"

namespace qor::sim {
namespace {

// Address of the bsr or jsr that returns to `ret` (read through read16), if one ends there.
template <typename Read16>
std::optional<uint32_t> CallBefore(uint32_t ret, Read16 read16) {
    const uint16_t two = read16(ret - 2), four = read16(ret - 4), six = read16(ret - 6);
    if ((two & 0xFF00) == 0x6100 && (two & 0xFF) != 0) return ret - 2;  // bsr.s
    if ((two & 0xFFF8) == 0x4E90) return ret - 2;                       // jsr (an)
    if (four == 0x6100) return ret - 4;                                 // bsr.w
    // jsr d16(an), d8(an,xn), abs.w, d16(pc), d8(pc,xn)
    if ((four & 0xFFF0) == 0x4EA0 && (four & 0xF) >= 8) return ret - 4;
    if ((four & 0xFFF8) == 0x4EB0 || four == 0x4EB8 || four == 0x4EBA || four == 0x4EBB)
        return ret - 4;
    if (six == 0x4EB9) return ret - 6;  // jsr abs.l
    return std::nullopt;
}

}  // namespace

std::optional<uint32_t> Machine::LastOwnInstruction() const {
    if (lastOwnBlock_ == 0) return std::nullopt;
    return Bus::Decode(lastOwnBlock_ - 1 - programBase_) & (kRamSize - 1);
}

std::vector<uint32_t> Machine::CallSites() const {
    std::vector<uint32_t> sites;
    if (ownEnd_ <= ownStart_) return sites;
    auto own = [&](uint32_t address) {
        return Bus::Decode(address) < kRamMirrorEnd && !(address & 1) &&
               (Bus::Decode(address) & (kRamSize - 1)) - ownStart_ < ownEnd_ - ownStart_;
    };
    auto scan = [&](uint32_t from, uint32_t top) {
        for (uint32_t at = from & ~1u; at >= from && at + 4 <= top && sites.size() < 64; at += 2) {
            const uint32_t value = bus_.Read32(at);
            if (!own(value)) continue;
            const auto call = CallBefore(value, [&](uint32_t a) { return bus_.Read16(a); });
            if (call && own(*call))
                sites.push_back(Bus::Decode(*call - programBase_) & (kRamSize - 1));
        }
    };
    const uint32_t sp = Reg(UC_M68K_REG_A7);
    if (Reg(UC_M68K_REG_SR) & 0x2000) {
        scan(sp, kSupervisorStackTop);
        scan(userStack_, kUserStackTop);
    } else {
        scan(sp, kUserStackTop);
    }
    return sites;
}

CrashSite FindCrashSite(const Calculator& calc, const LineTable& lines) {
    CrashSite site;
    site.at = lines.Find(calc.LastFault().pc - calc.ProgramStart());
    if (site.at == nullptr) {
        if (const auto last = calc.LastOwnInstruction()) site.lastRan = lines.Find(*last);
    }
    for (const uint32_t call : calc.CallSites())
        if (const CodeLine* line = lines.Find(call)) site.calls.push_back(line);
    return site;
}

std::string DescribeLine(const LineTable& lines, const CodeLine& line) {
    std::string text = line.module + ", line " + std::to_string(line.line);
    if (const std::string& procedure = lines.ProcedureOf(line); !procedure.empty())
        text += " (in " + procedure + ")";
    return text;
}

}  // namespace qor::sim
