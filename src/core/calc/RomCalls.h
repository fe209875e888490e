// The AMS routines a program may call through the table at $C8: names and table indexes. The
// assembler's ROM_CALL, the simulator's routines and the tests all read this one table, so a
// name the compiler can emit always has its index and its simulated routine.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace qor {

struct RomCall {
    std::string_view name;
    uint16_t index;  // entry of the routine table; the offset is four times it
};

// In index order; an alias follows the routine's own name (the first row of an index names it).
inline constexpr RomCall kRomCalls[] = {
    {"ngetchx", 0x51},        {"kbhit", 0x52},
    {"sprintf", 0x53},        {"SymFind", 0x60},
    {"SymFindMain", 0x61},    {"DerefSym", 0x79},
    {"HeapAvail", 0x8F},      {"HeapAlloc", 0x90},
    {"HeapAllocHigh", 0x92},  {"HeapAllocThrow", 0x93},
    {"HeapDeref", 0x96},      {"HeapFree", 0x97},
    {"HLock", 0x99},          {"HeapLock", 0x9A},
    {"HeapGetLock", 0x9B},    {"HeapSize", 0x9E},
    {"HeapUnlock", 0x9F},     {"HeapAllocPtr", 0xA2},
    {"HeapFreePtr", 0xA3},    {"ST_busy", 0xE2},
    {"ST_helpMsg", 0xE6},     {"OSRegisterTimer", 0xF0},
    {"OSFreeTimer", 0xF1},    {"OSTimerCurVal", 0xF2},
    {"OSTimerExpired", 0xF3}, {"OSTimerRestart", 0xF4},
    {"EX_patch", 0x15A},      {"FL_getHardwareParmBlock", 0x16B},
    {"GKeyFlush", 0x180},     {"FontGetSys", 0x18E},
    {"FontSetSys", 0x18F},    {"FontCharWidth", 0x190},
    {"DrawStrWidth", 0x197},  {"SetCurAttr", 0x19A},
    {"SetCurClip", 0x19B},    {"ScreenClear", 0x19E},
    {"ClrScr", 0x19E},        {"GetPix", 0x19F},
    {"PortSet", 0x1A2},       {"PortRestore", 0x1A3},
    {"DrawChar", 0x1A4},      {"DrawLine", 0x1A7},
    {"DrawPix", 0x1A8},       {"DrawStr", 0x1A9},
    {"memcpy", 0x26A},        {"memmove", 0x26B},
    {"strcpy", 0x26C},        {"strncpy", 0x26D},
    {"strcat", 0x26E},        {"memcmp", 0x270},
    {"strcmp", 0x271},        {"memset", 0x27C},
    {"strlen", 0x27E},        {"OSContrastUp", 0x296},
    {"OSContrastDn", 0x297},  {"idle", 0x29B},
};

// The table index of name (case-sensitive), or -1.
constexpr int RomCallIndex(std::string_view name) {
    for (const RomCall& r : kRomCalls)
        if (r.name == name) return r.index;
    return -1;
}

// The routine's own name at index, or "" when the table has none.
constexpr std::string_view RomCallName(uint32_t index) {
    for (const RomCall& r : kRomCalls)
        if (r.index == index) return r.name;
    return {};
}

}  // namespace qor
