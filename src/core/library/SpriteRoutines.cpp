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

// The screen routines clip at the edges of the 240 x 128 planes; the map display's routines
// draw inside their off-screen planes, whose margins the display keeps.
bool Clips(const RoutineShape& r) { return r.rowBytes == 30; }
constexpr int kPlaneWidth = 240;
constexpr int kPlaneRows = 128;

// a0 and a1 += y * rowBytes + 2 * (x div 16); leaves s = x mod 16 in d1. x in d0, y in d1.
// A clipped sprite may start left of the plane: x is shifted arithmetically.
std::string RowAddress(const RoutineShape& r) {
    return Emitter::Ins("muls.w", "#" + std::to_string(r.rowBytes) + ",d1") +
           Emitter::Ins("add.l", "d1,a0") + Emitter::Ins("add.l", "d1,a1") +
           Emitter::Ins("move.w", "d0,d1") + Emitter::Ins(Clips(r) ? "asr.w" : "lsr.w", "#3,d0") +
           Emitter::Ins("and.w", "#-2,d0") + Emitter::Ins("add.w", "d0,a0") +
           Emitter::Ins("add.w", "d0,a1") + Emitter::Ins("and.w", "#15,d1");
}

// The rows of the sprite that fall on the plane: nothing when it lies wholly outside, the rows
// above the top skipped (the four data and mask pointers a2-a5 advance), those below the bottom
// cut. x in d0, y in d1, rows in d2; ends at done when nothing is left.
std::string ClipRows(int width, const std::string& done) {
    const std::string top = "_clip_top_" + done, bottom = "_clip_bottom_" + done;
    std::string t =
        Emitter::Ins("cmp.w", "#" + std::to_string(kPlaneWidth) + ",d0") +
        Emitter::Ins("bge", done) + Emitter::Ins("cmp.w", "#" + std::to_string(-width) + ",d0") +
        Emitter::Ins("ble", done) +
        Emitter::Ins("cmp.w", "#" + std::to_string(kPlaneRows) + ",d1") +
        Emitter::Ins("bge", done) + Emitter::Ins("tst.w", "d1") + Emitter::Ins("bge", top) +
        Emitter::Ins("add.w", "d1,d2") + Emitter::Ins("ble", done) + Emitter::Ins("neg.w", "d1");
    // Bytes of one sprite row: 1, 2 or 4.
    for (int b = width / 8; b > 1; b /= 2) t += Emitter::Ins("add.w", "d1,d1");
    for (const char* a : {"a2", "a3", "a4", "a5"})
        t += Emitter::Ins("add.w", std::string("d1,") + a);
    t += Emitter::Ins("move.w", "#0,d1") + Emitter::Label(top);
    t += Emitter::Ins("add.w", "d1,d2") +
         Emitter::Ins("cmp.w", "#" + std::to_string(kPlaneRows) + ",d2") +
         Emitter::Ins("ble", bottom) +
         Emitter::Ins("move.w", "#" + std::to_string(kPlaneRows) + ",d2") + Emitter::Label(bottom) +
         Emitter::Ins("sub.w", "d1,d2");
    return t;
}

// The words of the long at the row address that lie outside the plane, for the 8 and 16 pixel
// routines (x in d0): d4 has 1 bits there, d3 the others. A sprite that crosses an edge is merged
// with those words kept, so nothing wraps to the other side (the write there is the word read).
std::string ProtectedWords(const std::string& done) {
    const std::string left = "_clip_left_" + done, right = "_clip_right_" + done;
    return Emitter::Ins("move.l", "#0,d4") + Emitter::Ins("tst.w", "d0") +
           Emitter::Ins("bge", left) + Emitter::Ins("move.l", "#-65536,d4") + Emitter::Label(left) +
           Emitter::Ins("cmp.w", "#" + std::to_string(kPlaneWidth - 16) + ",d0") +
           Emitter::Ins("ble", right) + Emitter::Ins("move.w", "#-1,d4") + Emitter::Label(right) +
           Emitter::Ins("move.l", "d4,d3") + Emitter::Ins("not.l", "d3");
}

// Stack contract of the 8 and 16 pixel routines: after saving the registers the arguments are
// x, y, rows, light data, dark data, light mask, dark mask, light plane, dark plane.
std::string StackArguments(const RoutineShape& r) {
    const bool clips = Clips(r);
    return Emitter::Ins("movem.l", clips ? "d3-d4/a2-a5,-(sp)" : "a2-a5,-(sp)") +
           Emitter::Ins("lea.l", clips ? "28(sp),a1" : "20(sp),a1") +
           Emitter::Ins("move.w", "(a1)+,d0") + Emitter::Ins("move.w", "(a1)+,d1") +
           Emitter::Ins("move.w", "(a1)+,d2") + Emitter::Ins("move.l", "(a1)+,a2") +
           Emitter::Ins("move.l", "(a1)+,a3") + Emitter::Ins("move.l", "(a1)+,a4") +
           Emitter::Ins("move.l", "(a1)+,a5") + Emitter::Ins("move.l", "(a1)+,a0") +
           Emitter::Ins("move.l", "(a1),a1");
}

std::string RestoreAndReturn(const RoutineShape& r) {
    return Emitter::Ins("movem.l", Clips(r) ? "(sp)+,d3-d4/a2-a5" : "(sp)+,a2-a5") +
           Emitter::Ins("rts");
}

// One plane of one row. wide: the byte or word is merged with 32-bit operations.
// kind 8 narrow: byte fits in W, rotated left by d1 = 8 - s.
// kind 8 wide: byte moved to the upper word, rotated right by d1 = s - 8.
// kind 16: word rotated left by d1 = 16 - s.
// clip: the words marked in d4 stay as they are (d3 = not d4).
std::string MergeRow8Narrow(const char* mask, const char* data, const char* plane) {
    const std::string p = std::string("d0,(") + plane + ")";
    return Emitter::Ins("move.l", "#-1,d0") +
           Emitter::Ins("move.b", std::string("(") + mask + ")+,d0") +
           Emitter::Ins("rol.w", "d1,d0") + Emitter::Ins("and.w", p) +
           Emitter::Ins("move.l", "#0,d0") +
           Emitter::Ins("move.b", std::string("(") + data + ")+,d0") +
           Emitter::Ins("lsl.w", "d1,d0") + Emitter::Ins("or.w", p);
}

std::string MergeRow8Wide(const char* mask, const char* data, const char* plane, bool clip) {
    const std::string p = std::string("d0,(") + plane + ")";
    return Emitter::Ins("move.l", "#-1,d0") +
           Emitter::Ins("move.b", std::string("(") + mask + ")+,d0") +
           Emitter::Ins("swap.w", "d0") + Emitter::Ins("ror.l", "d1,d0") +
           (clip ? Emitter::Ins("or.l", "d4,d0") : "") + Emitter::Ins("and.l", p) +
           Emitter::Ins("move.l", "#0,d0") +
           Emitter::Ins("move.b", std::string("(") + data + ")+,d0") +
           Emitter::Ins("swap.w", "d0") + Emitter::Ins("lsr.l", "d1,d0") +
           (clip ? Emitter::Ins("and.l", "d3,d0") : "") + Emitter::Ins("or.l", p);
}

std::string MergeRow16(const char* mask, const char* data, const char* plane, bool clip) {
    const std::string p = std::string("d0,(") + plane + ")";
    return Emitter::Ins("move.l", "#-1,d0") +
           Emitter::Ins("move.w", std::string("(") + mask + ")+,d0") +
           Emitter::Ins("rol.l", "d1,d0") + (clip ? Emitter::Ins("or.l", "d4,d0") : "") +
           Emitter::Ins("and.l", p) + Emitter::Ins("move.l", "#0,d0") +
           Emitter::Ins("move.w", std::string("(") + data + ")+,d0") +
           Emitter::Ins("lsl.l", "d1,d0") + (clip ? Emitter::Ins("and.l", "d3,d0") : "") +
           Emitter::Ins("or.l", p);
}

// The start of the 8 and 16 pixel routines up to the row address; ends at end when nothing is
// to be drawn.
std::string Entry816(const RoutineShape& r, int width, const std::string& end) {
    std::string t = Emitter::Label(r.entry) + StackArguments(r);
    if (Clips(r)) t += ClipRows(width, end) + ProtectedWords(end);
    return t + Emitter::Ins("tst.w", "d2") + Emitter::Ins("ble", end) +
           Emitter::Ins("sub.w", "#1,d2") + RowAddress(r);
}

std::string Routine8(const RoutineShape& r) {
    const std::string e = r.entry;
    const std::string end = "__End_" + e, narrow = "_loop_" + e + "_1", wide = "__loop_" + e + "_2",
                      wideLoop = "_loop_" + e + "_2";
    const bool clip = Clips(r);
    std::string t = Entry816(r, 8, end);
    t += Emitter::Ins("cmp.w", "#8,d1") + Emitter::Ins("bgt", wide) + Emitter::Ins("neg.w", "d1") +
         Emitter::Ins("add.w", "#8,d1");
    // A byte within one word never crosses an edge (planes are whole words wide).
    t += Emitter::Label(narrow) + MergeRow8Narrow("a4", "a2", "a0") +
         MergeRow8Narrow("a5", "a3", "a1") + RowStep(r.rowBytes) +
         Emitter::Ins("dbf", "d2," + narrow) + Emitter::Ins("bra", end);
    t += Emitter::Label(wide) + Emitter::Ins("sub.w", "#8,d1");
    t += Emitter::Label(wideLoop) + MergeRow8Wide("a4", "a2", "a0", clip) +
         MergeRow8Wide("a5", "a3", "a1", clip) + RowStep(r.rowBytes) +
         Emitter::Ins("dbf", "d2," + wideLoop);
    return t + Emitter::Label(end) + RestoreAndReturn(r);
}

std::string Routine16(const RoutineShape& r) {
    const std::string e = r.entry;
    const std::string end = "_end_of_" + e, loop = "_loop_" + e;
    const bool clip = Clips(r);
    std::string t = Entry816(r, 16, end);
    t += Emitter::Ins("neg.w", "d1") + Emitter::Ins("add.w", "#16,d1");
    t += Emitter::Label(loop) + MergeRow16("a4", "a2", "a0", clip) +
         MergeRow16("a5", "a3", "a1", clip) + RowStep(r.rowBytes) +
         Emitter::Ins("dbf", "d2," + loop);
    return t + Emitter::Label(end) + RestoreAndReturn(r);
}

// One plane of one 32-pixel row. The long rotated left by d1 = 16 - s holds the pixels of W in
// its low word and those of the two following words in the whole long; d3 marks the bits of the
// long that belong to the sprite, d4 the rest. clip: the low word of d6 marks W when it lies
// outside the plane (its high word is the opposite), d7 the words of the long that do.
std::string MergeRow32(const char* mask, const char* data, const char* plane, bool clip) {
    const std::string pl = plane;
    std::string t = Emitter::Ins("move.l", std::string("(") + mask + ")+,d0") +
                    Emitter::Ins("rol.l", "d1,d0") + Emitter::Ins("move.l", "d0,d5") +
                    Emitter::Ins("or.w", "d3,d5");
    if (clip) t += Emitter::Ins("or.w", "d6,d5");
    t += Emitter::Ins("and.w", "d5,(" + pl + ")+") + Emitter::Ins("or.l", "d4,d0");
    if (clip) t += Emitter::Ins("or.l", "d7,d0");
    t += Emitter::Ins("and.l", "d0,(" + pl + ")") +
         Emitter::Ins("move.l", std::string("(") + data + ")+,d0") +
         Emitter::Ins("rol.l", "d1,d0") + Emitter::Ins("move.l", "d0,d5") +
         Emitter::Ins("and.w", "d4,d5");
    if (clip)
        t += Emitter::Ins("swap.w", "d6") + Emitter::Ins("and.w", "d6,d5") +
             Emitter::Ins("swap.w", "d6");
    t += Emitter::Ins("and.l", "d3,d0");
    if (clip)
        t += Emitter::Ins("not.l", "d7") + Emitter::Ins("and.l", "d7,d0") +
             Emitter::Ins("not.l", "d7");
    return t + Emitter::Ins("or.l", "d0,(" + pl + ")") + Emitter::Ins("or.w", "d5,-(" + pl + ")");
}

// The words a clipped 32-pixel row touches outside the plane (x in d0): W (the word at the row
// address) into d6 as described at MergeRow32, the two words after it into d7.
std::string ProtectedWords32(const std::string& e) {
    const std::string w = "_clip_w_" + e, high = "_clip_high_" + e, far = "_clip_far_" + e,
                      low = "_clip_low_" + e;
    return Emitter::Ins("move.l", "#-65536,d6") + Emitter::Ins("tst.w", "d0") +
           Emitter::Ins("bge", w) + Emitter::Ins("move.l", "#65535,d6") + Emitter::Label(w) +
           Emitter::Ins("move.l", "#0,d7") + Emitter::Ins("cmp.w", "#-16,d0") +
           Emitter::Ins("bge", high) + Emitter::Ins("move.l", "#-65536,d7") + Emitter::Label(high) +
           Emitter::Ins("cmp.w", "#" + std::to_string(kPlaneWidth - 16) + ",d0") +
           Emitter::Ins("blt", far) + Emitter::Ins("move.l", "#-65536,d7") + Emitter::Label(far) +
           Emitter::Ins("cmp.w", "#" + std::to_string(kPlaneWidth - 32) + ",d0") +
           Emitter::Ins("blt", low) + Emitter::Ins("move.w", "#-1,d7") + Emitter::Label(low);
}

// Register contract: d0 x, d1 y, d2 rows, a0 light plane, a1 dark plane; on the stack the light
// data, dark data, light mask and dark mask addresses.
std::string Routine32(const RoutineShape& r) {
    const std::string e = r.entry;
    const std::string rest = "__Rest_of_" + e, loop = "__Loop_" + e;
    if (!Clips(r)) {
        std::string t = Emitter::Label(e) + Emitter::Ins("tst.w", "d2") +
                        Emitter::Ins("bgt", rest) + Emitter::Ins("rts");
        t += Emitter::Label(rest) + Emitter::Ins("movem.l", "d3-d5/a2-a5,-(sp)") +
             Emitter::Ins("lea.l", "32(sp),a5") + Emitter::Ins("move.l", "(a5)+,a2") +
             Emitter::Ins("move.l", "(a5)+,a3") + Emitter::Ins("move.l", "(a5)+,a4") +
             Emitter::Ins("move.l", "(a5),a5") + Emitter::Ins("sub.w", "#1,d2") + RowAddress(r);
        t += Emitter::Ins("neg.w", "d1") + Emitter::Ins("add.w", "#16,d1") +
             Emitter::Ins("move.l", "#-1,d3") + Emitter::Ins("lsl.l", "d1,d3") +
             Emitter::Ins("move.l", "d3,d4") + Emitter::Ins("not.l", "d4");
        t += Emitter::Label(loop) + MergeRow32("a4", "a2", "a0", false) +
             MergeRow32("a5", "a3", "a1", false) + RowStep(r.rowBytes) +
             Emitter::Ins("dbf", "d2," + loop);
        t += Emitter::Ins("movem.l", "(sp)+,d3-d5/a2-a5") + Emitter::Ins("rts");
        return t;
    }
    const std::string end = "__End_" + e;
    std::string t = Emitter::Label(e) + Emitter::Ins("movem.l", "d3-d7/a2-a5,-(sp)") +
                    Emitter::Ins("lea.l", "40(sp),a5") + Emitter::Ins("move.l", "(a5)+,a2") +
                    Emitter::Ins("move.l", "(a5)+,a3") + Emitter::Ins("move.l", "(a5)+,a4") +
                    Emitter::Ins("move.l", "(a5),a5");
    t += ClipRows(32, end) + ProtectedWords32(e) + Emitter::Ins("tst.w", "d2") +
         Emitter::Ins("ble", end) + Emitter::Ins("sub.w", "#1,d2") + RowAddress(r);
    t += Emitter::Ins("neg.w", "d1") + Emitter::Ins("add.w", "#16,d1") +
         Emitter::Ins("move.l", "#-1,d3") + Emitter::Ins("lsl.l", "d1,d3") +
         Emitter::Ins("move.l", "d3,d4") + Emitter::Ins("not.l", "d4");
    t += Emitter::Label(loop) + MergeRow32("a4", "a2", "a0", true) +
         MergeRow32("a5", "a3", "a1", true) + RowStep(r.rowBytes) +
         Emitter::Ins("dbf", "d2," + loop);
    t += Emitter::Label(end) + Emitter::Ins("movem.l", "(sp)+,d3-d7/a2-a5") + Emitter::Ins("rts");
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
