// PutTile and DrawBitmap: calls of the masked drawing routines and copies of TI bitmaps.
#include <string>
#include <string_view>

#include "core/compiler/LibraryHost.h"
#include "core/library/Library.h"

namespace qor::library {
namespace {

using compiler::Emitter;
using compiler::LabelFamily;
using compiler::LibraryHost;

// Removes only trailing spaces and tabs, so "Hero  " matches an entry named "Hero", while leading
// blanks stay and make the lookup fail.
std::string_view TrimEnd(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// First entry named exactly name with the given kind, or 0.
int FindEntry(const Project& project, std::string_view name, FileKind kind) {
    // Slots run from 1 to MaxFiles, so 0 is free to mean "not found"; free slots are skipped even
    // if they still hold a name.
    for (int n = 1; n <= MaxFiles; ++n) {
        const ProjectFile& f = project.File(n);
        if (!f.IsFree() && f.Name == name && f.Kind == kind) return n;
    }
    return 0;
}

// The temporaries of a drawing routine's argument block.
constexpr std::string_view Arguments = "_sysarguments";

}  // namespace

// The pushes run in reverse, leaving light data on top, then dark data, light mask and dark mask,
// as the routines read them. The one mask is pushed twice, so both planes use the same mask.
std::string PushTileData(Emitter& e, const std::string& n) {
    std::string t = e.PushAddress(n + "_mask(pc)", Arguments);
    t += e.PushAddress(n + "_mask(pc)", Arguments);
    t += e.PushAddress(n + "_dark(pc)", Arguments);
    t += e.PushAddress(n + "_light(pc)", Arguments);
    return t;
}

namespace {

// y then x, each pushed as a word and entered in the stack model, so that both expressions see
// the bytes already pushed.
std::string PushCoordinates(LibraryHost& b, std::string_view x, std::string_view y) {
    // y goes first so that x ends on top, where the routines read their first argument. Each
    // expression leaves its value in d1.
    std::string t = b.CompileNumber(y, "Integer", 2);
    t += b.Emit().PushWord("d1", Arguments);
    t += b.CompileNumber(x, "Integer", 2);
    t += b.Emit().PushWord("d1", Arguments);
    return t;
}

// Copies rows × bytesPerRow bytes from source to the address held in plane, advancing the
// destination by skip after each row. Each dbra counter starts at count - 1, so a loop runs count
// times. With rows == 1 only the inner label is used.
std::string CopyRows(const std::string& source, const char* plane, int rows, int bytesPerRow,
                     int skip, int outer, int inner) {
    std::string t = Emitter::Ins("lea.l", source + "(pc),a0") +
                    Emitter::Ins("move.l", std::string(plane) + "(pc),a1");
    if (rows == 1) {
        return t + Emitter::Ins("move.l", "#" + std::to_string(bytesPerRow - 1) + ",d1") +
               Emitter::Label(Emitter::Numbered("_sysloop", inner)) +
               Emitter::Ins("move.b", "(a0)+,d0") + Emitter::Ins("move.b", "d0,(a1)+") +
               Emitter::Ins("dbra", "d1," + Emitter::Numbered("_sysloop", inner));
    }
    return t + Emitter::Ins("move.l", "#" + std::to_string(rows - 1) + ",d2") +
           Emitter::Label(Emitter::Numbered("_sysloop", outer)) +
           Emitter::Ins("move.l", "#" + std::to_string(bytesPerRow - 1) + ",d1") +
           Emitter::Label(Emitter::Numbered("_sysloop", inner)) +
           Emitter::Ins("move.b", "(a0)+,d0") + Emitter::Ins("move.b", "d0,(a1)+") +
           Emitter::Ins("dbra", "d1," + Emitter::Numbered("_sysloop", inner)) +
           Emitter::Ins("add.l", "#" + std::to_string(skip) + ",a1") +
           Emitter::Ins("dbra", "d2," + Emitter::Numbered("_sysloop", outer));
}

}  // namespace

std::string PutTileText(LibraryHost& build, std::string_view x, std::string_view y,
                        std::string_view nameText) {
    const std::string_view name = TrimEnd(nameText);
    const int entry = FindEntry(build.TheProject(), name, FileKind::Tile);
    if (entry == 0) {
        build.Fail("Error: No such as tile in the current project: " + std::string(name),
                   KindError);
        return {};
    }
    const std::string n(name);
    const int size = build.TheProject().File(entry).Tile.size;
    if (size == 8 || size == 16) {
        // Pushes dark plane, light plane, the four data addresses, rows = size, y and x, giving
        // the stack contract of the 8 and 16 pixel routines.
        Emitter& e = build.Emit();
        std::string t = e.PushLong("__D_plane(pc)", Arguments);
        t += e.PushLong("__L_plane(pc)", Arguments);
        t += PushTileData(e, n);
        t += e.PushWord("#" + std::to_string(size), Arguments);
        t += PushCoordinates(build, x, y);
        // Flags 1 and 2 follow the order of the routine table: GraySprite8_MASK and
        // GraySprite16_MASK.
        const int flag = size == 8 ? 1 : 2;
        t += Emitter::Ins("bsr", SpriteRoutineLabel(flag));
        // Frees 3 words and 6 longs: 3 × 2 + 6 × 4 = 30 bytes.
        t += e.Release(30);
        build.NeedSpriteRoutine(flag);
        return t;
    }
    // The 32-pixel routine takes x, y and rows in registers, so only the four data addresses stay
    // on the stack.
    if (size == 32) {
        Emitter& e = build.Emit();
        std::string t = PushTileData(e, n);
        t += PushCoordinates(build, x, y);
        // The plane addresses go into a0 and a1 only now: the coordinate expressions may use them.
        t += e.PopWord("d0");
        t += e.PopWord("d1");
        t += Emitter::Ins("move.l", "__D_plane(pc),a1") +
             Emitter::Ins("move.l", "__L_plane(pc),a0") + Emitter::Ins("move.w", "#32,d2") +
             Emitter::Ins("bsr", SpriteRoutineLabel(3));
        // Only the 4 addresses, 4 × 4 = 16 bytes, remain after x and y are popped.
        t += e.Release(16);
        build.NeedSpriteRoutine(3);
        return t;
    }
    // Any other tile size emits nothing and reports no error.
    return {};
}

std::string DrawBitmapText(LibraryHost& build, std::string_view nameText) {
    const std::string_view name = TrimEnd(nameText);
    const Project& project = build.TheProject();
    const int entry = FindEntry(project, name, FileKind::TiBitmap);
    if (entry == 0) {
        build.Fail("Error: No such as bitmap in the current project: " + std::string(name),
                   KindError);
        return {};
    }
    const int slot = project.File(entry).Link;
    // A link outside the bitmap table emits nothing rather than failing.
    if (slot < 1 || slot > MaxBitmaps) return {};
    const std::string n(name);
    const int width = project.Bitmap(slot).width;
    // A full-screen bitmap is one block of 30 × 128 = 3840 bytes per plane, copied in a single
    // loop. The dark plane is copied before the light one.
    if (width == 240) {
        const int k = build.NewLabels(LabelFamily::Loop, 2);
        return CopyRows(n + "_dark", "__D_plane", 1, 3840, 0, 0, k - 1) +
               CopyRows(n + "_light", "__L_plane", 1, 3840, 0, 0, k);
    }
    // Each of the 100 source rows holds 20 bytes (160 pixels). Skipping 10 more bytes moves the
    // destination onto the next 30-byte screen row, so the image sits at the plane's left edge.
    if (width == 160) {
        const int k = build.NewLabels(LabelFamily::Loop, 2);
        std::string t = CopyRows(n + "_dark", "__D_plane", 100, 20, 10, k, k - 1);
        // The second copy reserves its own pair of loop numbers, so its labels never clash with
        // the first copy's.
        const int p = build.NewLabels(LabelFamily::Loop, 2);
        return t + CopyRows(n + "_light", "__L_plane", 100, 20, 10, p, p - 1);
    }
    return {};
}

}  // namespace qor::library
