// The six masked grey-scale drawing routines that PutTile and the map display call.
//
// Every routine merges the sprite rows into the light and the dark plane as
// plane := (plane AND mask) OR data, where the mask is 1 outside the sprite row and the data 0.
// Only instruction lines that our own assembler encodes are used here; the shifts, masks and
// memory operations come from its whole-line table, the rest are its rule forms.
#include <string>

#include "core/library/AsmText.h"
#include "core/library/Library.h"

namespace qor::library {
namespace {

using asmtext::Ins;
using asmtext::Label;

struct RoutineShape {
    const char* entry;
    int width;     // 8, 16 or 32 pixels
    int rowBytes;  // 30 for the screen planes, 38 for the off-screen planes of the map display
};

// The one table of the six routines, in the order of the build's routine flags.
constexpr RoutineShape Shapes[6] = {
    {"GraySprite8_MASK", 8, 30},       {"GraySprite16_MASK", 16, 30},
    {"GraySprite32_MASK_R", 32, 30},   {"GraySprite8_MASKSpec", 8, 38},
    {"GraySprite16_MASKSpec", 16, 38}, {"GraySprite32_MASK_RSpec", 32, 38},
};

std::string RowStep(int rowBytes) {
    const std::string n = std::to_string(rowBytes);
    return Ins("lea.l", n + "(a0),a0") + Ins("lea.l", n + "(a1),a1");
}

// a0 and a1 += y * rowBytes + 2 * (x div 16); leaves s = x mod 16 in d1. x in d0, y in d1.
std::string RowAddress(int rowBytes) {
    return Ins("muls.w", "#" + std::to_string(rowBytes) + ",d1") + Ins("add.l", "d1,a0") +
           Ins("add.l", "d1,a1") + Ins("move.w", "d0,d1") + Ins("lsr.w", "#3,d0") +
           Ins("and.w", "#-2,d0") + Ins("add.w", "d0,a0") + Ins("add.w", "d0,a1") +
           Ins("and.w", "#15,d1");
}

// Stack contract of the 8 and 16 pixel routines: after saving a2-a5 the arguments start at 20(sp):
// x, y, rows, light data, dark data, light mask, dark mask, light plane, dark plane.
std::string StackArguments() {
    return Ins("movem.l", "a2-a5,-(sp)") + Ins("lea.l", "20(sp),a1") + Ins("move.w", "(a1)+,d0") +
           Ins("move.w", "(a1)+,d1") + Ins("move.w", "(a1)+,d2") + Ins("move.l", "(a1)+,a2") +
           Ins("move.l", "(a1)+,a3") + Ins("move.l", "(a1)+,a4") + Ins("move.l", "(a1)+,a5") +
           Ins("move.l", "(a1)+,a0") + Ins("move.l", "(a1),a1");
}

// One plane of one row. wide: the byte or word is merged with 32-bit operations.
// kind 8 narrow: byte fits in W, rotated left by d1 = 8 - s.
// kind 8 wide: byte moved to the upper word, rotated right by d1 = s - 8.
// kind 16: word rotated left by d1 = 16 - s.
std::string MergeRow8Narrow(const char* mask, const char* data, const char* plane) {
    const std::string p = std::string("d0,(") + plane + ")";
    return Ins("move.l", "#-1,d0") + Ins("move.b", std::string("(") + mask + ")+,d0") +
           Ins("rol.w", "d1,d0") + Ins("and.w", p) + Ins("move.l", "#0,d0") +
           Ins("move.b", std::string("(") + data + ")+,d0") + Ins("lsl.w", "d1,d0") +
           Ins("or.w", p);
}

std::string MergeRow8Wide(const char* mask, const char* data, const char* plane) {
    const std::string p = std::string("d0,(") + plane + ")";
    return Ins("move.l", "#-1,d0") + Ins("move.b", std::string("(") + mask + ")+,d0") +
           Ins("swap.w", "d0") + Ins("ror.l", "d1,d0") + Ins("and.l", p) + Ins("move.l", "#0,d0") +
           Ins("move.b", std::string("(") + data + ")+,d0") + Ins("swap.w", "d0") +
           Ins("lsr.l", "d1,d0") + Ins("or.l", p);
}

std::string MergeRow16(const char* mask, const char* data, const char* plane) {
    const std::string p = std::string("d0,(") + plane + ")";
    return Ins("move.l", "#-1,d0") + Ins("move.w", std::string("(") + mask + ")+,d0") +
           Ins("rol.l", "d1,d0") + Ins("and.l", p) + Ins("move.l", "#0,d0") +
           Ins("move.w", std::string("(") + data + ")+,d0") + Ins("lsl.l", "d1,d0") +
           Ins("or.l", p);
}

std::string Routine8(const RoutineShape& r) {
    const std::string e = r.entry;
    const std::string end = "__End_" + e, narrow = "_loop_" + e + "_1", wide = "__loop_" + e + "_2",
                      wideLoop = "_loop_" + e + "_2";
    std::string t = Label(e) + StackArguments();
    t += Ins("tst.w", "d2") + Ins("ble", end) + Ins("sub.w", "#1,d2") + RowAddress(r.rowBytes);
    t += Ins("cmp.w", "#8,d1") + Ins("bgt", wide) + Ins("neg.w", "d1") + Ins("add.w", "#8,d1");
    t += Label(narrow) + MergeRow8Narrow("a4", "a2", "a0") + MergeRow8Narrow("a5", "a3", "a1") +
         RowStep(r.rowBytes) + Ins("dbf", "d2," + narrow) + Ins("bra", end);
    t += Label(wide) + Ins("sub.w", "#8,d1");
    t += Label(wideLoop) + MergeRow8Wide("a4", "a2", "a0") + MergeRow8Wide("a5", "a3", "a1") +
         RowStep(r.rowBytes) + Ins("dbf", "d2," + wideLoop);
    t += Label(end) + Ins("movem.l", "(sp)+,a2-a5") + Ins("rts");
    return t;
}

std::string Routine16(const RoutineShape& r) {
    const std::string e = r.entry;
    const std::string end = "_end_of_" + e, loop = "_loop_" + e;
    std::string t = Label(e) + StackArguments();
    t += Ins("tst.w", "d2") + Ins("ble", end) + Ins("sub.w", "#1,d2") + RowAddress(r.rowBytes);
    t += Ins("neg.w", "d1") + Ins("add.w", "#16,d1");
    t += Label(loop) + MergeRow16("a4", "a2", "a0") + MergeRow16("a5", "a3", "a1") +
         RowStep(r.rowBytes) + Ins("dbf", "d2," + loop);
    t += Label(end) + Ins("movem.l", "(sp)+,a2-a5") + Ins("rts");
    return t;
}

// One plane of one 32-pixel row. The long rotated left by d1 = 16 - s holds the pixels of W in
// its low word and those of the two following words in the whole long; d3 marks the bits of the
// long that belong to the sprite, d4 the rest.
std::string MergeRow32(const char* mask, const char* data, const char* plane) {
    const std::string pl = plane;
    return Ins("move.l", std::string("(") + mask + ")+,d0") + Ins("rol.l", "d1,d0") +
           Ins("move.l", "d0,d5") + Ins("or.w", "d3,d5") + Ins("and.w", "d5,(" + pl + ")+") +
           Ins("or.l", "d4,d0") + Ins("and.l", "d0,(" + pl + ")") +
           Ins("move.l", std::string("(") + data + ")+,d0") + Ins("rol.l", "d1,d0") +
           Ins("move.l", "d0,d5") + Ins("and.w", "d4,d5") + Ins("and.l", "d3,d0") +
           Ins("or.l", "d0,(" + pl + ")") + Ins("or.w", "d5,-(" + pl + ")");
}

// Register contract: d0 x, d1 y, d2 rows, a0 light plane, a1 dark plane; on the stack the light
// data, dark data, light mask and dark mask addresses.
std::string Routine32(const RoutineShape& r) {
    const std::string e = r.entry;
    const std::string rest = "__Rest_of_" + e, loop = "__Loop_" + e;
    std::string t = Label(e) + Ins("tst.w", "d2") + Ins("bgt", rest) + Ins("rts");
    t += Label(rest) + Ins("movem.l", "d3-d5/a2-a5,-(sp)") + Ins("lea.l", "32(sp),a5") +
         Ins("move.l", "(a5)+,a2") + Ins("move.l", "(a5)+,a3") + Ins("move.l", "(a5)+,a4") +
         Ins("move.l", "(a5),a5") + Ins("sub.w", "#1,d2") + RowAddress(r.rowBytes);
    t += Ins("neg.w", "d1") + Ins("add.w", "#16,d1") + Ins("move.l", "#-1,d3") +
         Ins("lsl.l", "d1,d3") + Ins("move.l", "d3,d4") + Ins("not.l", "d4");
    t += Label(loop) + MergeRow32("a4", "a2", "a0") + MergeRow32("a5", "a3", "a1") +
         RowStep(r.rowBytes) + Ins("dbf", "d2," + loop);
    t += Ins("movem.l", "(sp)+,d3-d5/a2-a5") + Ins("rts");
    return t;
}

}  // namespace

const char* SpriteRoutineLabel(int k) { return k >= 1 && k <= 6 ? Shapes[k - 1].entry : ""; }

std::string SpriteRoutineText(int k) {
    if (k < 1 || k > 6) return {};
    const RoutineShape& r = Shapes[k - 1];
    switch (r.width) {
        case 8:
            return Routine8(r);
        case 16:
            return Routine16(r);
        default:
            return Routine32(r);
    }
}

}  // namespace qor::library
