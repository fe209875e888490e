// Data tables of the encoder. The whole-line table and the ROM routine offsets are fixed by the
// compiler's output: keep them in step with the lines the compiler and the built-ins write.
#include "core/assembler/EncoderTables.h"

#include "core/calc/RomCalls.h"

#include <string>
#include <unordered_map>

namespace qor {
namespace {

constexpr WholeLine kWholeLines[] = {
    {"addq.l #4,a7", 1, {0x588F}},
    {"addq.l #8,a7", 1, {0x508F}},
    {"and.l\td0,(a0)", 1, {0xC190}},
    {"and.l\td0,(a1)", 1, {0xC191}},
    {"and.l\td3,d0", 1, {0xC083}},
    {"and.l\td7,d0", 1, {0xC087}},
    {"and.w\td0,(a0)", 1, {0xC150}},
    {"and.w\td0,(a1)", 1, {0xC151}},
    {"and.w\td3,d0", 1, {0xC043}},
    {"and.w\td4,d5", 1, {0xCA44}},
    {"and.w\td5,(a0)+", 1, {0xCB58}},
    {"and.w\td5,(a1)+", 1, {0xCB59}},
    {"asr.w\t#3,d0", 1, {0xE640}},
    {"bclr.b\t#2,$600001", 4, {0x08B9, 0x0002, 0x0060, 0x0001}},
    {"bset.b\t#2,$600001", 4, {0x08F9, 0x0002, 0x0060, 0x0001}},
    {"clr.b\t(a2)+", 1, {0x421A}},
    {"cmp.b\td1,d2", 1, {0xB401}},
    {"cmp.l\td1,d5", 1, {0xBA81}},
    {"cmp.l\td4,d3", 1, {0xB684}},
    {"cmp.w\td0,d1", 1, {0xB240}},
    {"cmp.w\td1,d5", 1, {0xBA41}},
    {"ext.l\td0", 1, {0x48C0}},
    {"ext.l\td1", 1, {0x48C1}},
    {"ext.l\td2", 1, {0x48C2}},
    {"lea.l\t-18(a6),a2", 2, {0x45EE, 0xFFEE}},
    {"lea.l 12(a7),a7", 2, {0x4FEF, 0x000C}},
    {"lea.l\t20(sp),a1", 2, {0x43EF, 0x0014}},
    {"lea.l\t30(a0),a0", 2, {0x41E8, 0x001E}},
    {"lea.l\t30(a1),a1", 2, {0x43E9, 0x001E}},
    {"lea.l\t32(sp),a5", 2, {0x4BEF, 0x0020}},
    {"lea.l\t38(a0),a0", 2, {0x41E8, 0x0026}},
    {"lea.l\t38(a1),a1", 2, {0x43E9, 0x0026}},
    {"link\ta6,#-20", 2, {0x4E56, 0xFFEC}},
    {"lsl.l\td0,d3", 1, {0xE1AB}},
    {"lsl.l\td0,d5", 1, {0xE1AD}},
    {"lsl.l\td1,d0", 1, {0xE3A8}},
    {"lsl.l\td1,d3", 1, {0xE3AB}},
    {"lsl.l\td2,d3", 1, {0xE5AB}},
    {"lsl.l\td2,d4", 1, {0xE5AC}},
    {"lsl.w\t#4,d1", 1, {0xE949}},
    {"lsl.w\t#5,d1", 1, {0xEB49}},
    {"lsl.w\td0,d1", 1, {0xE169}},
    {"lsl.w\td1,d0", 1, {0xE368}},
    {"lsr.l\td1,d0", 1, {0xE2A8}},
    {"lsr.w\t#3,d0", 1, {0xE648}},
    {"lsr.w\t#3,d2", 1, {0xE64A}},
    {"lsr.w\t#4,d2", 1, {0xE84A}},
    {"lsr.w\t#4,d3", 1, {0xE84B}},
    {"move.b\t($60001B),d0", 3, {0x1039, 0x0060, 0x001B}},
    {"move.b\t($60001B),d7", 3, {0x1E39, 0x0060, 0x001B}},
    {"move.l\t#-1,d0", 1, {0x70FF}},
    {"move.l\t#0,d0", 1, {0x7000}},
    {"move.l\t#16,d1", 1, {0x7210}},
    {"move.l\t#8,d1", 1, {0x7208}},
    {"move.w\t#65534,d0", 2, {0x303C, 0xFFFE}},
    {"move.w\t24(sp),d2", 2, {0x342F, 0x0018}},
    {"move.w\td0,($600018)", 3, {0x33C0, 0x0060, 0x0018}},
    {"muls.w\t#10,d0", 2, {0xC1FC, 0x000A}},
    {"mulu.w\t#120,d1", 2, {0xC2FC, 0x0078}},
    {"mulu.w\t#60,d1", 2, {0xC2FC, 0x003C}},
    {"mulu.w\t#90,d1", 2, {0xC2FC, 0x005A}},
    {"neg.w\td1", 1, {0x4441}},
    {"neg.w\td2", 1, {0x4442}},
    {"nop", 1, {0x4E71}},
    {"not.l\t(a0)+", 1, {0x4698}},
    {"not.l\td4", 1, {0x4684}},
    {"not.l\td3", 1, {0x4683}},
    {"not.l\td7", 1, {0x4687}},
    {"not.w\td0", 1, {0x4640}},
    {"not.w\td2", 1, {0x4642}},
    {"not.w\td3", 1, {0x4643}},
    {"or.l\td0,(a0)", 1, {0x8190}},
    {"or.l\td0,(a1)", 1, {0x8191}},
    {"or.l\td4,d0", 1, {0x8084}},
    {"or.l\td7,d0", 1, {0x8087}},
    {"or.w\td0,(a0)", 1, {0x8150}},
    {"or.w\td0,(a1)", 1, {0x8151}},
    {"or.w\td3,d5", 1, {0x8A43}},
    {"or.w\td5,-(a0)", 1, {0x8B60}},
    {"or.w\td5,-(a1)", 1, {0x8B61}},
    {"pea.l\t(a0)", 1, {0x4850}},
    {"pea.l\t(a2)", 1, {0x4852}},
    {"rol.l\td1,d0", 1, {0xE3B8}},
    {"rol.w\td1,d0", 1, {0xE378}},
    {"ror.l\td1,d0", 1, {0xE2B8}},
    {"rte", 1, {0x4E73}},
    {"sub.l\t#1,4(a7)", 2, {0x53AF, 0x0004}},
    {"sub.l\t#1,a4", 1, {0x538C}},
    {"sub.l\t#2,a4", 1, {0x558C}},
    {"sub.w\t#1,4(a7)", 2, {0x536F, 0x0004}},
    {"sub.w\t#1,6(a7)", 2, {0x536F, 0x0006}},
    {"swap\td0", 1, {0x4840}},
    {"swap\td3", 1, {0x4843}},
    {"swap\td4", 1, {0x4844}},
    {"swap.w\td0", 1, {0x4840}},
    {"swap.w\td4", 1, {0x4844}},
    {"swap.w\td6", 1, {0x4846}},
    {"tst.b\t(a0)", 1, {0x4A10}},
    {"tst.b\t(a4)", 1, {0x4A14}},
    {"tst.b\t(a4)+", 1, {0x4A1C}},
    {"tst.b\td0", 1, {0x4A00}},
    {"tst.l\t12(a7)", 2, {0x4AAF, 0x000C}},
    {"tst.l\t16(a7)", 2, {0x4AAF, 0x0010}},
    {"tst.l\t4(a7)", 2, {0x4AAF, 0x0004}},
    {"unlk\ta6", 1, {0x4E5E}},
};

struct Condition {
    std::string_view name;
    int bits;
};

constexpr Condition kConditions[] = {
    {"hi", 2}, {"ls", 3}, {"cc", 4},  {"hs", 4},  {"cs", 5},  {"lo", 5},  {"ne", 6},  {"eq", 7},
    {"vc", 8}, {"vs", 9}, {"pl", 10}, {"mi", 11}, {"ge", 12}, {"lt", 13}, {"gt", 14}, {"le", 15},
};

}  // namespace

const WholeLine* FindWholeLine(std::string_view line) {
    static const auto* index = [] {
        auto* m = new std::unordered_map<std::string_view, const WholeLine*>;
        for (const auto& row : kWholeLines) m->emplace(row.line, &row);
        return m;
    }();
    const auto it = index->find(line);
    return it == index->end() ? nullptr : it->second;
}

const WholeLine* WholeLinesBegin() { return std::begin(kWholeLines); }
const WholeLine* WholeLinesEnd() { return std::end(kWholeLines); }

int RomCallOffset(std::string_view name) {
    const int index = RomCallIndex(name);
    return index < 0 ? -1 : index * 4;
}

int ConditionCode(std::string_view cc) {
    for (const auto& c : kConditions)
        if (c.name == cc) return c.bits;
    return -1;
}

}  // namespace qor
