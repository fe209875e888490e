// The map display macros: the initialisation macro finds the map's data on the calculator and
// declares the off-screen planes, the camera and one Sprite record per placement as locals of the
// calling procedure; the display macro scrolls the map into the off-screen planes, animates and
// draws the placed sprites and copies the visible window to the grey planes.
#include <string>
#include <string_view>

#include "core/compiler/LibraryHost.h"
#include "core/library/Library.h"
#include "core/library/MapDescription.h"
#include "core/library/SystemData.h"
#include "core/project/References.h"

namespace qor::library {
namespace {

using compiler::Emitter;
using compiler::LabelFamily;
using compiler::LibraryHost;

// Off-screen planes: 192 rows of 38 bytes; row 32 starts at 1216, the window at byte 4 of it.
constexpr int Row32 = 1216;
constexpr int WindowStart = 1220;

std::string Num(long n) { return std::to_string(n); }

// "offset(a7)" of the topmost local named name, as the stack stands now. The display macro needs
// the locals of the initialisation macro: without them the build fails.
std::string Slot(LibraryHost& b, std::string_view name, int extra = 0) {
    const compiler::LocalStack& locals = b.Emit().Stack();
    const int i = locals.FindFromTop(name);
    if (i >= locals.Top()) {
        b.Fail("Undeclared:" + std::string(name) + " (call the map initialisation macro first)",
               KindError);
        return "0(a7)";
    }
    return Num(locals.StackOffset(i) + extra) + "(a7)";
}

// Adds a positive or negative constant to an address register with the forms the assembler takes.
std::string AddToAddress(long value, const char* reg) {
    if (value > 0) return Emitter::Ins("add.l", "#" + Num(value) + "," + reg);
    if (value < 0) return Emitter::Ins("sub.l", "#" + Num(-value) + "," + reg);
    return {};
}

// ---- Initialisation ----

// The symbol look-up subroutines, jumped over by the caller. They return the symbol entry of the
// variable named at a0 in a0, or 0 when the calculator has no such variable. Families used only
// here are numbered g, which no other initialisation takes (numbers below g - 4 may be 0 or
// negative on the first one).
std::string LookUpSubroutines(int g) {
    const std::string generate = Emitter::Numbered("FILE_GenerateTIOSName", g - 4),
                      tiosName = Emitter::Numbered("_GetSymByName_hsym_TIOSName", g),
                      getHSym = Emitter::Numbered("_GetSymByName_GetHSym", g),
                      folderNull = Emitter::Numbered("_GetSymByName_HFolder_NULL", g);
    return Emitter::Label(generate) + Emitter::Ins("clr.b", "(a2)+") +
           Emitter::Ins("pea.l", "(a0)") + Emitter::Ins("pea.l", "(a2)") +
           Emitter::RomCall("strcpy") + Emitter::Ins("add.l", "#4,a7") +
           Emitter::RomCall("strlen") + Emitter::Ins("add.l", "#4,a7") +
           Emitter::Ins("add.l", "d0,a2") + Emitter::Ins("rts") + Emitter::Label(tiosName) +
           Emitter::Ins("move.l", "a0,a2") + Emitter::Ins("bra", getHSym) +
           Emitter::Label(Emitter::Numbered("FILE_GetSymByName", g - 1)) +
           Emitter::Ins("link", "a6,#-20") + Emitter::Ins("tst.b", "(a0)") +
           Emitter::Ins("beq", tiosName) + Emitter::Ins("lea.l", "-18(a6),a2") +
           Emitter::Ins("bsr", generate) + Emitter::Label(getHSym) + Emitter::Ins("pea.l", "(a2)") +
           Emitter::RomCall("SymFind") + Emitter::Ins("add.l", "#4,a7") +
           Emitter::Ins("move.l", "#0,a0") + Emitter::Ins("move.l", "d0,d1") +
           Emitter::Ins("swap", "d0") + Emitter::Ins("tst.w", "d0") +
           Emitter::Ins("beq", folderNull) + Emitter::Ins("move.l", "d1,-(a7)") +
           Emitter::RomCall("DerefSym") + Emitter::Ins("add.l", "#4,a7") +
           Emitter::Label(folderNull) + Emitter::Ins("unlk", "a6") + Emitter::Ins("rts");
}

}  // namespace

// Ends the program from any depth: grey off, screen back, block freed, registers of the system
// restored from main's frame, and the message in the status line. Used when the map's data is
// not on the calculator, or a block of memory cannot be had.
std::string EndProgramText(std::string_view messageLabel, bool grayOff) {
    return (grayOff ? Emitter::Ins("bsr", "GrayOff") : std::string()) +
           Emitter::Ins("move.l", std::string(MainStackWord) + ",a7") +
           Emitter::Ins("pea.l", "3840") + Emitter::Ins("move.l", "d4,-(a7)") +
           Emitter::Ins("pea.l", "$4C00") + Emitter::RomCall("memcpy") +
           Emitter::Ins("add.l", "#8,a7") + Emitter::Ins("move.l", "d4,(a7)") +
           Emitter::RomCall("HeapFreePtr") + Emitter::Ins("add.l", "#4,a7") +
           Emitter::Ins("pea.l", std::string(messageLabel) + "(pc)") +
           Emitter::RomCall("ST_helpMsg") + Emitter::Ins("add.l", "#4,a7") +
           Emitter::InsSpaced("movem.l", "(a7)+,d3-d7/a2-a6") + Emitter::Ins("rts");
}

namespace {

std::string EndProgram(const std::string& messageLabel) {
    return EndProgramText(messageLabel, true);
}

std::string Statement(LibraryHost& b, const std::string& text) { return b.CompileStatement(text); }

// A variable of the initialisation macro, removed by the routine's exit code.
compiler::VarEntry MacroLocal(const std::string& name, int size, const std::string& type,
                              bool array = false) {
    compiler::VarEntry e;
    e.name = name;
    e.size = size;
    e.typeName = type;
    e.owned = true;
    if (array) {
        e.indirect = true;
        e.isArray = true;
        e.dims = 1;
    }
    return e;
}

std::string PlacementRecords(LibraryHost& b, const MapDescription& map) {
    Emitter& e = b.Emit();
    std::string t;
    for (auto p = map.placements.rbegin(); p != map.placements.rend(); ++p) {
        const std::pair<const char*, int> fields[] = {
            {".lstAct", -1},        {".frNo", 1}, {".frCtr", 0}, {".visible", p->visible ? 1 : 0},
            {".action", p->action}, {".y", p->y}, {".x", p->x}};
        for (const auto& [field, value] : fields)
            t += e.DeclarePushed(MacroLocal(p->name + field, 2, "Integer"), "#" + Num(value));
        e.Enter(MacroLocal(p->name, 0, b.TheProject().File(p->spriteEntry).Name));
    }
    t += e.DeclarePushed(MacroLocal("mapsprites.dim1", 2, "integer"),
                         "#" + Num(static_cast<long>(map.placements.size())));
    t += e.DeclarePushed(MacroLocal("mapsprites.dim", 2, "integer"), "#1");
    t += Emitter::Ins("move.l", "a7,a6") + Emitter::Ins("add.l", "#4,a6");
    t += e.DeclarePushed(MacroLocal("mapsprites", 4, "sprite", true), "a6");
    return t;
}

std::string InitialisationCode(LibraryHost& b, const ProjectFile& mapEntry,
                               const MapDescription& map) {
    b.DeclareSystemLong(MainStackWord);
    const int g = b.NewLabels(LabelFamily::Loop, 5);
    const std::string variable = MapVariableName(mapEntry.Name);
    const std::string missing = Emitter::Numbered("_sysMapMissing", g),
                      noMemory = Emitter::Numbered("_sysMapNoMemory", g);
    b.AddMapNames(Emitter::Numbered("FileName", g) + "\tdc.b\t\"" + variable + "\",0" +
                  std::string(compiler::CrLf));
    b.AddMapNames(missing + "\tdc.b\t\"Map not found: " + variable + "\",0" +
                  std::string(compiler::CrLf));
    b.AddMapNames(noMemory + "\tdc.b\t\"Not enough memory for the map\",0" +
                  std::string(compiler::CrLf));

    std::string t = Emitter::Ins("lea.l", Emitter::Numbered("FileName", g) + "(pc),a0") +
                    Emitter::Ins("bsr", Emitter::Numbered("FILE_GetSymByName", g - 1));
    // No such variable on the calculator: end the program rather than read through address 0.
    t += Emitter::Ins("move.l", "a0,d0") + Emitter::Ins("tst.l", "d0") +
         Emitter::Ins("bne", Emitter::Numbered("_sysloop", g)) + EndProgram(missing) +
         Emitter::Label(Emitter::Numbered("_sysloop", g));
    t += Emitter::Ins("move.w", "12(a0),-(a7)") + Emitter::RomCall("HeapLock") +
         Emitter::Ins("move.w", "d0,-(a7)") + Emitter::RomCall("HeapDeref") +
         Emitter::Ins("add.l", "#4,a7") + Emitter::Ins("add.l", "#2,a0");
    t += Statement(b, "Local mapAdres as Long") + Emitter::Ins("move.l", "a0,(a7)");
    t += Emitter::Ins("bra", Emitter::Numbered("_sysdebdec", g - 3)) + LookUpSubroutines(g) +
         Emitter::Label(Emitter::Numbered("_sysdebdec", g - 3));
    t += Statement(b, "Local @dark[3648] as Integer");
    t += Statement(b, "Local @light[3648] as Integer");
    // Either block refused by the heap: end the program instead of drawing at address 0.
    t += Emitter::Ins("move.l", Slot(b, "@dark") + ",d0") + Emitter::Ins("tst.l", "d0") +
         Emitter::Ins("beq", Emitter::Numbered("_sysloop", g - 1)) +
         Emitter::Ins("move.l", Slot(b, "@light") + ",d0") + Emitter::Ins("tst.l", "d0") +
         Emitter::Ins("bne", Emitter::Numbered("_sysloop", g - 2)) +
         Emitter::Label(Emitter::Numbered("_sysloop", g - 1)) + EndProgram(noMemory) +
         Emitter::Label(Emitter::Numbered("_sysloop", g - 2));
    t += Statement(b, "Local cam.x as Integer") +
         Emitter::Ins("move.w", "#" + Num(map.initLeft) + ",(a7)");
    t += Statement(b, "Local cam.y as Integer") +
         Emitter::Ins("move.w", "#" + Num(map.initTop) + ",(a7)");
    return t + PlacementRecords(b, map);
}

// ---- Display ----

// One plane row: 8 long words of the map row in, 7 long words and a word out, shifted left by
// s = d0 bits with the top bits of each following long word brought in. d1 keeps the upper
// 16 - s bits of a word, d2 the lower s bits.
std::string ScrollRow(const char* source, const char* destination) {
    const std::string in = std::string("(") + source + ")+,";
    const std::string out = std::string(",(") + destination + ")+";
    std::string t = Emitter::Ins("move.l", in + "d5") + Emitter::Ins("lsl.l", "d0,d5");
    const char* regs[2] = {"d3", "d5"};  // the next long word, the result being built
    for (int k = 2; k <= 8; ++k) {
        const std::string next = regs[k % 2 == 0 ? 0 : 1], result = regs[k % 2 == 0 ? 1 : 0];
        t += Emitter::Ins("move.l", in + next) + Emitter::Ins("rol.l", "d0," + next) +
             Emitter::Ins("move.w", next + ",d4") + Emitter::Ins("and.w", "d2,d4") +
             Emitter::Ins("or.w", "d4," + result) + Emitter::Ins("move.l", result + out) +
             Emitter::Ins("and.w", "d1," + next);
    }
    // The eighth long word, in d3, gives the last word of the window row.
    return t + Emitter::Ins("swap", "d3") + Emitter::Ins("move.w", "d3" + out);
}

std::string ScrollCopy(LibraryHost& b, const MapDescription& map) {
    const long w = map.width, h = map.height;
    const int n = b.NewLabels(LabelFamily::Loop, 2);
    std::string t = Emitter::Ins("move.l", Slot(b, "@dark") + ",a2") +
                    Emitter::Ins("add.l", "#" + Num(WindowStart) + ",a2") +
                    Emitter::Ins("move.l", Slot(b, "@light") + ",a3") +
                    Emitter::Ins("add.l", "#" + Num(WindowStart) + ",a3") +
                    Emitter::Ins("move.l", "#0,d0") + Emitter::Ins("move.l", "#0,d1") +
                    Emitter::Ins("move.w", Slot(b, "cam.x") + ",d0") +
                    Emitter::Ins("move.w", Slot(b, "cam.y") + ",d1") +
                    Emitter::Ins("move.l", Slot(b, "mapAdres") + ",a1") +
                    Emitter::Ins("move.l", "a1,a0") + AddToAddress(w * h * 3840, "a0");
    t += Emitter::Ins("muls.w", "#" + Num(w * 30) + ",d1") + Emitter::Ins("move.l", "#15,d3") +
         Emitter::Ins("move.w", "d0,d2") + Emitter::Ins("and.w", "d3,d0") +
         Emitter::Ins("not.w", "d3") + Emitter::Ins("and.w", "d3,d2") +
         Emitter::Ins("lsr.w", "#3,d2") + Emitter::Ins("add.w", "d2,d1") +
         Emitter::Ins("add.w", "d1,a0") + Emitter::Ins("add.w", "d1,a1") +
         Emitter::Ins("move.l", "#127,d7") + Emitter::Ins("move.l", "#-1,d1") +
         Emitter::Ins("lsl.w", "d0,d1") + Emitter::Ins("move.w", "d1,d2") +
         Emitter::Ins("not.w", "d2");
    t += Emitter::Label(Emitter::Numbered("_sysloop", n)) + ScrollRow("a0", "a2") +
         ScrollRow("a1", "a3") + AddToAddress(w * 30 - 32, "a0") + AddToAddress(w * 30 - 32, "a1") +
         Emitter::Ins("add.l", "#8,a2") + Emitter::Ins("add.l", "#8,a3") +
         Emitter::Ins("dbra", "d7," + Emitter::Numbered("_sysloop", n));
    return t;
}

// The tile entry a frame shows, found by its name: the stored number may belong to another
// numbering of the project's entries.
const ProjectFile* FrameTile(const Project& project, const SpriteFrame& frame) {
    const int n = TileOfFrame(project, frame);
    return n == 0 ? nullptr : &project.File(n);
}

// Draws one frame's tile at the placement's screen position (d0, d1) in the off-screen planes.
std::string DrawFrame(LibraryHost& b, const ProjectFile* tile) {
    if (!tile) return {};
    const int size = tile->Tile.size;
    const std::string& n = tile->Name;
    Emitter& e = b.Emit();
    // Each Slot is read in a statement of its own, after the pushes before it.
    if (size == 8 || size == 16) {
        std::string t = Emitter::Ins("move.l", Slot(b, "@dark") + ",a0");
        t += Emitter::Ins("add.l", "#" + Num(Row32) + ",a0");
        t += e.PushLong("a0", "_sys");
        t += Emitter::Ins("move.l", Slot(b, "@light") + ",a0");
        t += Emitter::Ins("add.l", "#" + Num(Row32) + ",a0");
        t += e.PushLong("a0", "_sys");
        const int flag = size == 8 ? 4 : 5;
        t += PushTileData(e, n);
        t += e.PushWord("#" + Num(size));
        t += Emitter::Ins("add.w", "#32,d0");
        t += e.PushWord("d1");
        t += e.PushWord("d0");
        t += Emitter::Ins("bsr", SpriteRoutineLabel(flag));
        t += e.Release(30);
        b.NeedSpriteRoutine(flag);
        return t;
    }
    if (size == 32) {
        b.NeedSpriteRoutine(6);
        std::string t = Emitter::Ins("move.l", Slot(b, "@dark") + ",a1");
        t += Emitter::Ins("add.l", "#" + Num(Row32) + ",a1");
        t += Emitter::Ins("move.l", Slot(b, "@light") + ",a0");
        t += Emitter::Ins("add.l", "#" + Num(Row32) + ",a0");
        t += PushTileData(e, n);
        t += Emitter::Ins("add.w", "#32,d0") + Emitter::Ins("move.w", "#32,d2");
        t += Emitter::Ins("bsr", SpriteRoutineLabel(6));
        t += e.Release(16);
        return t;
    }
    return {};
}

// The frames of action j: first and count, the frames of one action being contiguous.
struct FrameRange {
    int first = 0;  // 1-based index into the sprite's frames; 0 when the action has none
    int count = 0;
};

FrameRange FramesOf(const SpriteData& s, int action) {
    FrameRange r;
    for (int f = 1; f <= MaxSpriteFrames; ++f) {
        const int a = s.frames[static_cast<std::size_t>(f - 1)].action;
        if (a == 0) break;  // the first unused frame ends the list
        if (a == action) {
            if (r.first == 0) r.first = f;
            ++r.count;
        } else if (r.first != 0) {
            break;
        }
    }
    return r;
}

std::string ActionBlock(LibraryHost& b, const SpritePlacement& p, const SpriteData& s, int action) {
    const FrameRange range = FramesOf(s, action);
    if (range.count == 0) return {};
    const Project& project = b.TheProject();
    auto frame = [&](int l) -> const SpriteFrame& {
        return s.frames[static_cast<std::size_t>(range.first + l - 2)];
    };
    const int m = b.NewLabels(LabelFamily::Etq, 3);
    const std::string finish = Emitter::Numbered("_sysFinActCompare", m),
                      dontDisplay = Emitter::Numbered("_sysDontDisplay", m - 1);
    auto field = [&](int offset) { return Slot(b, p.name, offset); };

    std::string t =
        Emitter::Ins("cmp.w", "#" + Num(action) + "," + field(4)) + Emitter::Ins("bne", finish);
    // A new action starts at its first frame.
    t += Emitter::Ins("move.w", field(12) + ",d0") + Emitter::Ins("move.w", field(4) + ",d1") +
         Emitter::Ins("cmp.w", "d0,d1") +
         Emitter::Ins("beq", Emitter::Numbered("_sysActNotChanged", m - 2)) +
         Emitter::Ins("move.w", "#" + Num(frame(1).duration) + "," + field(8)) +
         Emitter::Ins("move.w", "#1," + field(10)) + Emitter::Ins("move.w", "d1," + field(12)) +
         Emitter::Label(Emitter::Numbered("_sysActNotChanged", m - 2));
    // Position in the window; only sprites that reach into it are drawn.
    t += Emitter::Ins("move.w", Slot(b, "cam.x") + ",d2") +
         Emitter::Ins("move.w", field(0) + ",d0") + Emitter::Ins("sub.w", "d2,d0") +
         Emitter::Ins("move.w", Slot(b, "cam.y") + ",d2") +
         Emitter::Ins("move.w", field(2) + ",d1") + Emitter::Ins("sub.w", "d2,d1") +
         Emitter::Ins("move.w", field(6) + ",d3") + Emitter::Ins("tst.w", "d3") +
         Emitter::Ins("beq", dontDisplay) + Emitter::Ins("cmp.w", "#-32,d0") +
         Emitter::Ins("blt", dontDisplay) + Emitter::Ins("cmp.w", "#240,d0") +
         Emitter::Ins("bgt", dontDisplay) + Emitter::Ins("cmp.w", "#-32,d1") +
         Emitter::Ins("blt", dontDisplay) + Emitter::Ins("cmp.w", "#128,d1") +
         Emitter::Ins("bgt", dontDisplay);
    for (int l = 1; l <= range.count; ++l) {
        const std::string next = Emitter::Numbered("_sysFrmCompare", b.NewLabels(LabelFamily::Do));
        t += Emitter::Ins("cmp.w", "#" + Num(l) + "," + field(10)) + Emitter::Ins("bne", next) +
             DrawFrame(b, FrameTile(project, frame(l))) + Emitter::Ins("bra", dontDisplay) +
             Emitter::Label(next);
    }
    // Animation: frCtr counts the display calls left for the frame shown.
    t += Emitter::Label(dontDisplay) + Emitter::Ins("sub.w", "#1," + field(8)) +
         Emitter::Ins("tst.w", field(8)) + Emitter::Ins("bne", finish) +
         Emitter::Ins("add.w", "#1," + field(10)) +
         Emitter::Ins("cmp.w", "#" + Num(range.count) + "," + field(10)) +
         Emitter::Ins("ble", Emitter::Numbered("_sysFRM", m - 2)) +
         Emitter::Ins("move.w", "#1," + field(10)) +
         Emitter::Label(Emitter::Numbered("_sysFRM", m - 2));
    for (int l = 1; l <= range.count; ++l) {
        const std::string next = Emitter::Numbered("_sysFrmCompare", b.NewLabels(LabelFamily::Do));
        t += Emitter::Ins("cmp.w", "#" + Num(l) + "," + field(10)) + Emitter::Ins("bne", next) +
             Emitter::Ins("move.w", "#" + Num(frame(l).duration) + "," + field(8)) +
             Emitter::Ins("bra", finish) + Emitter::Label(next);
    }
    return t + Emitter::Label(finish);
}

std::string CopyWindow(LibraryHost& b, const char* variable, const char* plane) {
    const int n = b.NewLabels(LabelFamily::Loop, 2);
    return Emitter::Ins("move.l", Slot(b, variable) + ",a0") +
           Emitter::Ins("add.l", "#" + Num(WindowStart) + ",a0") +
           Emitter::Ins("move.l", std::string(plane) + "(pc),a1") +
           Emitter::Ins("move.l", "#127,d2") + Emitter::Label(Emitter::Numbered("_sysloop", n)) +
           Emitter::Ins("move.l", "#14,d1") + Emitter::Label(Emitter::Numbered("_sysloop", n - 1)) +
           Emitter::Ins("move.w", "(a0)+,(a1)+") +
           Emitter::Ins("dbra", "d1," + Emitter::Numbered("_sysloop", n - 1)) +
           Emitter::Ins("add.l", "#8,a0") +
           Emitter::Ins("dbra", "d2," + Emitter::Numbered("_sysloop", n));
}

std::string DisplayCode(LibraryHost& b, const MapDescription& map) {
    std::string t = b.Emit().PushLong("d4");
    t += ScrollCopy(b, map);
    const Project& project = b.TheProject();
    for (const SpritePlacement& p : map.placements) {
        const SpriteData& s = project.File(p.spriteEntry).Sprite;
        for (int action = 1; action <= s.actionCount && action <= MaxSpriteActions; ++action)
            t += ActionBlock(b, p, s, action);
    }
    t += CopyWindow(b, "@dark", "__D_plane") + CopyWindow(b, "@light", "__L_plane");
    return t + b.Emit().PopLong("d4");
}

bool IsAutomation(const ProjectFile& f) {
    return !f.IsFree() &&
           (f.Kind == FileKind::AutomationInit || f.Kind == FileKind::AutomationRender);
}

// The map an automation entry is bound to, or nullptr with the build failed.
const ProjectFile* LinkedMap(LibraryHost& b, const ProjectFile& entry) {
    if (entry.Link >= 1 && entry.Link <= MaxFiles) {
        const ProjectFile& map = b.TheProject().File(entry.Link);
        if (!map.IsFree() && map.Kind == FileKind::Map) return &map;
    }
    b.Fail("Error: No map for the automation entry: " + entry.Name, KindError);
    return nullptr;
}

}  // namespace

std::string MacroCode(LibraryHost& build, std::string_view name) {
    const Project& project = build.TheProject();
    std::string code;
    for (int n = 1; n <= MaxFiles; ++n) {
        const ProjectFile& entry = project.File(n);
        if (!IsAutomation(entry) || entry.Name != name) continue;
        const ProjectFile* mapEntry = LinkedMap(build, entry);
        if (!mapEntry) return {};
        const MapDescription map = ReadMapDescription(project, mapEntry->Text);
        for (const SpritePlacement& p : map.placements) {
            if (p.spriteEntry == 0) {
                build.Fail("No such as sprite in project:" + p.spriteName, KindError);
                return {};
            }
        }
        if (map.tooManyPlacements) {
            build.Fail(
                "Error: More than " + Num(MaxPlacements) + " sprites on the map " + mapEntry->Name,
                KindError);
            return {};
        }
        code += entry.Kind == FileKind::AutomationInit ? InitialisationCode(build, *mapEntry, map)
                                                       : DisplayCode(build, map);
    }
    return code;
}

}  // namespace qor::library
