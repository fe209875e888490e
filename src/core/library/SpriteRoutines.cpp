// The six masked grey-scale drawing routines that PutTile and the map display call.
//
// Every routine merges the sprite rows into the light and the dark plane as
// plane := (plane AND mask) OR data, where the mask is 1 outside the sprite row and the data 0.
// Only instruction lines that our own assembler encodes are used here; the shifts, masks and
// memory operations come from its whole-line table, the rest are its rule forms.
#include <string>

#include "core/compiler/LibraryHost.h"
#include "core/library/Library.h"

namespace qor::library {
namespace {

using compiler::Emitter;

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
    return Emitter::Ins("lea.l", n + "(a0),a0") + Emitter::Ins("lea.l", n + "(a1),a1");
}

// a0 and a1 += y * rowBytes + 2 * (x div 16); leaves s = x mod 16 in d1. x in d0, y in d1.
std::string RowAddress(int rowBytes) {
    return Emitter::Ins("muls.w", "#" + std::to_string(rowBytes) + ",d1") +
           Emitter::Ins("add.l", "d1,a0") + Emitter::Ins("add.l", "d1,a1") +
           Emitter::Ins("move.w", "d0,d1") + Emitter::Ins("lsr.w", "#3,d0") +
           Emitter::Ins("and.w", "#-2,d0") + Emitter::Ins("add.w", "d0,a0") +
           Emitter::Ins("add.w", "d0,a1") + Emitter::Ins("and.w", "#15,d1");
}

// Stack contract of the 8 and 16 pixel routines: after saving a2-a5 the arguments start at 20(sp):
// x, y, rows, light data, dark data, light mask, dark mask, light plane, dark plane.
std::string StackArguments() {
    return Emitter::Ins("movem.l", "a2-a5,-(sp)") + Emitter::Ins("lea.l", "20(sp),a1") +
           Emitter::Ins("move.w", "(a1)+,d0") + Emitter::Ins("move.w", "(a1)+,d1") +
           Emitter::Ins("move.w", "(a1)+,d2") + Emitter::Ins("move.l", "(a1)+,a2") +
           Emitter::Ins("move.l", "(a1)+,a3") + Emitter::Ins("move.l", "(a1)+,a4") +
           Emitter::Ins("move.l", "(a1)+,a5") + Emitter::Ins("move.l", "(a1)+,a0") +
           Emitter::Ins("move.l", "(a1),a1");
}

// One plane of one row. wide: the byte or word is merged with 32-bit operations.
// kind 8 narrow: byte fits in W, rotated left by d1 = 8 - s.
// kind 8 wide: byte moved to the upper word, rotated right by d1 = s - 8.
// kind 16: word rotated left by d1 = 16 - s.
std::string MergeRow8Narrow(const char* mask, const char* data, const char* plane) {
    const std::string p = std::string("d0,(") + plane + ")";
    return Emitter::Ins("move.l", "#-1,d0") +
           Emitter::Ins("move.b", std::string("(") + mask + ")+,d0") +
           Emitter::Ins("rol.w", "d1,d0") + Emitter::Ins("and.w", p) +
           Emitter::Ins("move.l", "#0,d0") +
           Emitter::Ins("move.b", std::string("(") + data + ")+,d0") +
           Emitter::Ins("lsl.w", "d1,d0") + Emitter::Ins("or.w", p);
}

std::string MergeRow8Wide(const char* mask, const char* data, const char* plane) {
    const std::string p = std::string("d0,(") + plane + ")";
    return Emitter::Ins("move.l", "#-1,d0") +
           Emitter::Ins("move.b", std::string("(") + mask + ")+,d0") +
           Emitter::Ins("swap.w", "d0") + Emitter::Ins("ror.l", "d1,d0") +
           Emitter::Ins("and.l", p) + Emitter::Ins("move.l", "#0,d0") +
           Emitter::Ins("move.b", std::string("(") + data + ")+,d0") +
           Emitter::Ins("swap.w", "d0") + Emitter::Ins("lsr.l", "d1,d0") + Emitter::Ins("or.l", p);
}

std::string MergeRow16(const char* mask, const char* data, const char* plane) {
    const std::string p = std::string("d0,(") + plane + ")";
    return Emitter::Ins("move.l", "#-1,d0") +
           Emitter::Ins("move.w", std::string("(") + mask + ")+,d0") +
           Emitter::Ins("rol.l", "d1,d0") + Emitter::Ins("and.l", p) +
           Emitter::Ins("move.l", "#0,d0") +
           Emitter::Ins("move.w", std::string("(") + data + ")+,d0") +
           Emitter::Ins("lsl.l", "d1,d0") + Emitter::Ins("or.l", p);
}

std::string Routine8(const RoutineShape& r) {
    const std::string e = r.entry;
    const std::string end = "__End_" + e, narrow = "_loop_" + e + "_1", wide = "__loop_" + e + "_2",
                      wideLoop = "_loop_" + e + "_2";
    std::string t = Emitter::Label(e) + StackArguments();
    t += Emitter::Ins("tst.w", "d2") + Emitter::Ins("ble", end) + Emitter::Ins("sub.w", "#1,d2") +
         RowAddress(r.rowBytes);
    t += Emitter::Ins("cmp.w", "#8,d1") + Emitter::Ins("bgt", wide) + Emitter::Ins("neg.w", "d1") +
         Emitter::Ins("add.w", "#8,d1");
    t += Emitter::Label(narrow) + MergeRow8Narrow("a4", "a2", "a0") +
         MergeRow8Narrow("a5", "a3", "a1") + RowStep(r.rowBytes) +
         Emitter::Ins("dbf", "d2," + narrow) + Emitter::Ins("bra", end);
    t += Emitter::Label(wide) + Emitter::Ins("sub.w", "#8,d1");
    t += Emitter::Label(wideLoop) + MergeRow8Wide("a4", "a2", "a0") +
         MergeRow8Wide("a5", "a3", "a1") + RowStep(r.rowBytes) +
         Emitter::Ins("dbf", "d2," + wideLoop);
    t += Emitter::Label(end) + Emitter::Ins("movem.l", "(sp)+,a2-a5") + Emitter::Ins("rts");
    return t;
}

std::string Routine16(const RoutineShape& r) {
    const std::string e = r.entry;
    const std::string end = "_end_of_" + e, loop = "_loop_" + e;
    std::string t = Emitter::Label(e) + StackArguments();
    t += Emitter::Ins("tst.w", "d2") + Emitter::Ins("ble", end) + Emitter::Ins("sub.w", "#1,d2") +
         RowAddress(r.rowBytes);
    t += Emitter::Ins("neg.w", "d1") + Emitter::Ins("add.w", "#16,d1");
    t += Emitter::Label(loop) + MergeRow16("a4", "a2", "a0") + MergeRow16("a5", "a3", "a1") +
         RowStep(r.rowBytes) + Emitter::Ins("dbf", "d2," + loop);
    t += Emitter::Label(end) + Emitter::Ins("movem.l", "(sp)+,a2-a5") + Emitter::Ins("rts");
    return t;
}

// One plane of one 32-pixel row. The long rotated left by d1 = 16 - s holds the pixels of W in
// its low word and those of the two following words in the whole long; d3 marks the bits of the
// long that belong to the sprite, d4 the rest.
std::string MergeRow32(const char* mask, const char* data, const char* plane) {
    const std::string pl = plane;
    return Emitter::Ins("move.l", std::string("(") + mask + ")+,d0") +
           Emitter::Ins("rol.l", "d1,d0") + Emitter::Ins("move.l", "d0,d5") +
           Emitter::Ins("or.w", "d3,d5") + Emitter::Ins("and.w", "d5,(" + pl + ")+") +
           Emitter::Ins("or.l", "d4,d0") + Emitter::Ins("and.l", "d0,(" + pl + ")") +
           Emitter::Ins("move.l", std::string("(") + data + ")+,d0") +
           Emitter::Ins("rol.l", "d1,d0") + Emitter::Ins("move.l", "d0,d5") +
           Emitter::Ins("and.w", "d4,d5") + Emitter::Ins("and.l", "d3,d0") +
           Emitter::Ins("or.l", "d0,(" + pl + ")") + Emitter::Ins("or.w", "d5,-(" + pl + ")");
}

// Register contract: d0 x, d1 y, d2 rows, a0 light plane, a1 dark plane; on the stack the light
// data, dark data, light mask and dark mask addresses.
std::string Routine32(const RoutineShape& r) {
    const std::string e = r.entry;
    const std::string rest = "__Rest_of_" + e, loop = "__Loop_" + e;
    std::string t = Emitter::Label(e) + Emitter::Ins("tst.w", "d2") + Emitter::Ins("bgt", rest) +
                    Emitter::Ins("rts");
    t += Emitter::Label(rest) + Emitter::Ins("movem.l", "d3-d5/a2-a5,-(sp)") +
         Emitter::Ins("lea.l", "32(sp),a5") + Emitter::Ins("move.l", "(a5)+,a2") +
         Emitter::Ins("move.l", "(a5)+,a3") + Emitter::Ins("move.l", "(a5)+,a4") +
         Emitter::Ins("move.l", "(a5),a5") + Emitter::Ins("sub.w", "#1,d2") +
         RowAddress(r.rowBytes);
    t += Emitter::Ins("neg.w", "d1") + Emitter::Ins("add.w", "#16,d1") +
         Emitter::Ins("move.l", "#-1,d3") + Emitter::Ins("lsl.l", "d1,d3") +
         Emitter::Ins("move.l", "d3,d4") + Emitter::Ins("not.l", "d4");
    t += Emitter::Label(loop) + MergeRow32("a4", "a2", "a0") + MergeRow32("a5", "a3", "a1") +
         RowStep(r.rowBytes) + Emitter::Ins("dbf", "d2," + loop);
    t += Emitter::Ins("movem.l", "(sp)+,d3-d5/a2-a5") + Emitter::Ins("rts");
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
