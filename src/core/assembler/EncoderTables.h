// Fixed encodings of the encoder: movem forms, whole lines, ROM routine offsets, conditions.
#pragma once

#include <cstdint>
#include <string_view>

namespace qor {

struct MovemForm {
    std::string_view text;  // the line after "movem."
    uint16_t w1, w2;
};

inline constexpr MovemForm kMovemForms[] = {
    {"l d3-d7/a2-a6,-(a7)", 0x48E7, 0x1F3E},  {"l (a7)+,d3-d7/a2-a6", 0x4CDF, 0x7CF8},
    {"l\ta2-a5,-(sp)", 0x48E7, 0x003C},       {"l\t(sp)+,a2-a5", 0x4CDF, 0x3C00},
    {"l\td3-d5/a2-a5,-(sp)", 0x48E7, 0x1C3C}, {"l\t(sp)+,d3-d5/a2-a5", 0x4CDF, 0x3C38},
    {"l\td3-d4/a2-a5,-(sp)", 0x48E7, 0x183C}, {"l\t(sp)+,d3-d4/a2-a5", 0x4CDF, 0x3C18},
    {"l\td3-d7/a2-a5,-(sp)", 0x48E7, 0x1F3C}, {"l\t(sp)+,d3-d7/a2-a5", 0x4CDF, 0x3CF8},
};

struct WholeLine {
    std::string_view line;
    int count;
    uint16_t words[4];
};

// Lines taken as they stand, before any rule (see kWholeLines in EncoderTables.cpp).
const WholeLine* FindWholeLine(std::string_view line);
// Every row of the whole-line table, for tests.
const WholeLine* WholeLinesBegin();
const WholeLine* WholeLinesEnd();

// Entry offset in the AMS routine table, or -1 for an unknown name.
int RomCallOffset(std::string_view name);
// Condition bits of a conditional branch ("ne", "eq", ...), or -1.
int ConditionCode(std::string_view cc);

}  // namespace qor
