// PutTile and DrawBitmap: calls of the masked drawing routines and copies of TI bitmaps.
#include <string>
#include <string_view>

#include "core/compiler/Build.h"
#include "core/library/AsmText.h"
#include "core/library/Library.h"

namespace qor::library {
namespace {

using asmtext::Ins;
using asmtext::Label;
using asmtext::Name;
using compiler::Build;

std::string_view TrimEnd(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// First entry named exactly name with the given kind, or 0.
int FindEntry(const Project& project, std::string_view name, std::string_view kind) {
    for (int n = 1; n <= MaxFiles; ++n) {
        const ProjectFile& f = project.File(n);
        if (!f.IsFree() && f.Name == name && f.Kind == kind) return n;
    }
    return 0;
}

std::string PushTileData(const std::string& n) {
    return Ins("pea.l", n + "_mask(pc)") + Ins("pea.l", n + "_mask(pc)") +
           Ins("pea.l", n + "_dark(pc)") + Ins("pea.l", n + "_light(pc)");
}

// y then x, each pushed as a word and entered in the stack model, so that both expressions see
// the bytes already pushed.
std::string PushCoordinates(Build& b, std::string_view x, std::string_view y) {
    std::string t = b.CompileNumber(y, "Integer", 2) + Ins("move.w", "d1,-(a7)");
    b.Locals.PushTemp(2, "_sysarguments");
    t += b.CompileNumber(x, "Integer", 2) + Ins("move.w", "d1,-(a7)");
    b.Locals.PushTemp(2, "_sysarguments");
    return t;
}

std::string CopyRows(const std::string& source, const char* plane, int rows, int bytesPerRow,
                     int skip, int outer, int inner) {
    std::string t =
        Ins("lea.l", source + "(pc),a0") + Ins("move.l", std::string(plane) + "(pc),a1");
    if (rows == 1) {
        return t + Ins("move.l", "#" + std::to_string(bytesPerRow - 1) + ",d1") +
               Label(Name("_sysloop", inner)) + Ins("move.b", "(a0)+,d0") +
               Ins("move.b", "d0,(a1)+") + Ins("dbra", "d1," + Name("_sysloop", inner));
    }
    return t + Ins("move.l", "#" + std::to_string(rows - 1) + ",d2") +
           Label(Name("_sysloop", outer)) +
           Ins("move.l", "#" + std::to_string(bytesPerRow - 1) + ",d1") +
           Label(Name("_sysloop", inner)) + Ins("move.b", "(a0)+,d0") + Ins("move.b", "d0,(a1)+") +
           Ins("dbra", "d1," + Name("_sysloop", inner)) +
           Ins("add.l", "#" + std::to_string(skip) + ",a1") +
           Ins("dbra", "d2," + Name("_sysloop", outer));
}

}  // namespace

std::string PutTileText(Build& build, std::string_view x, std::string_view y,
                        std::string_view nameText) {
    const std::string_view name = TrimEnd(nameText);
    const int entry = FindEntry(build.TheProject(), name, kinds::Tile);
    if (entry == 0) {
        build.Fail("Error: No such as tile in the current project: " + std::string(name),
                   KindError);
        return {};
    }
    const std::string n(name);
    const int size = build.TheProject().File(entry).Tile.size;
    if (size == 8 || size == 16) {
        std::string t = Ins("move.l", "__D_plane(pc),-(a7)") +
                        Ins("move.l", "__L_plane(pc),-(a7)") + PushTileData(n) +
                        Ins("move.w", "#" + std::to_string(size) + ",-(a7)");
        build.Locals.PushTemp(26, "_sysarguments");
        t += PushCoordinates(build, x, y);
        const int flag = size == 8 ? 1 : 2;
        t += Ins("bsr", SpriteRoutineLabel(flag)) + Ins("add.l", "#30,a7");
        build.SpriteRoutineNeeded[flag] = true;
        build.Locals.PopTemp(3);
        return t;
    }
    if (size == 32) {
        std::string t = PushTileData(n);
        build.Locals.PushTemp(16, "_sysarguments");
        t += PushCoordinates(build, x, y);
        // The plane addresses go into a0 and a1 only now: the coordinate expressions may use them.
        t += Ins("move.w", "(a7)+,d0") + Ins("move.w", "(a7)+,d1") +
             Ins("move.l", "__D_plane(pc),a1") + Ins("move.l", "__L_plane(pc),a0") +
             Ins("move.w", "#32,d2") + Ins("bsr", SpriteRoutineLabel(3)) + Ins("add.l", "#16,a7");
        build.SpriteRoutineNeeded[3] = true;
        build.Locals.PopTemp(3);
        return t;
    }
    return {};
}

std::string DrawBitmapText(Build& build, std::string_view nameText) {
    const std::string_view name = TrimEnd(nameText);
    const Project& project = build.TheProject();
    const int entry = FindEntry(project, name, kinds::TiBitmap);
    if (entry == 0) {
        build.Fail("Error: No such as bitmap in the current project: " + std::string(name),
                   KindError);
        return {};
    }
    const int slot = project.File(entry).Link;
    if (slot < 1 || slot > MaxBitmaps) return {};
    const std::string n(name);
    const int width = project.Bitmap(slot).width;
    if (width == 240) {
        const int k = build.Labels.loop += 2;
        return CopyRows(n + "_dark", "__D_plane", 1, 3840, 0, 0, k - 1) +
               CopyRows(n + "_light", "__L_plane", 1, 3840, 0, 0, k);
    }
    if (width == 160) {
        const int k = build.Labels.loop += 2;
        std::string t = CopyRows(n + "_dark", "__D_plane", 100, 20, 10, k, k - 1);
        const int p = build.Labels.loop += 2;
        return t + CopyRows(n + "_light", "__L_plane", 100, 20, 10, p, p - 1);
    }
    return {};
}

}  // namespace qor::library
