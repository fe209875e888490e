// The map display macros: the initialisation macro finds the map's data on the calculator and
// declares the off-screen planes, the camera and one Sprite record per placement as locals of the
// calling procedure; the display macro scrolls the map into the off-screen planes, animates and
// draws the placed sprites and copies the visible window to the grey planes.
#include <string>
#include <string_view>

#include "core/compiler/Build.h"
#include "core/library/AsmText.h"
#include "core/library/Library.h"
#include "core/library/MapDescription.h"
#include "core/library/SystemData.h"

namespace qor::library {
namespace {

using asmtext::Ins;
using asmtext::InsSpace;
using asmtext::Label;
using asmtext::Name;
using asmtext::RomCall;
using compiler::Build;

// Off-screen planes: 192 rows of 38 bytes; row 32 starts at 1216, the window at byte 4 of it.
constexpr int Row32 = 1216;
constexpr int WindowStart = 1220;

std::string Num(long n) { return std::to_string(n); }

// "offset(a7)" of the topmost local named name, as the stack stands now. The display macro needs
// the locals of the initialisation macro: without them the build fails.
std::string Slot(Build& b, std::string_view name, int extra = 0) {
    const int i = b.Locals.FindFromTop(name);
    if (i >= b.Locals.Top()) {
        b.Fail("Undeclared:" + std::string(name) + " (call the map initialisation macro first)",
               KindError);
        return "0(a7)";
    }
    return Num(b.Locals.StackOffset(i) + extra) + "(a7)";
}

// Adds a positive or negative constant to an address register with the forms the assembler takes.
std::string AddToAddress(long value, const char* reg) {
    if (value > 0) return Ins("add.l", "#" + Num(value) + "," + reg);
    if (value < 0) return Ins("sub.l", "#" + Num(-value) + "," + reg);
    return {};
}

// ---- Initialisation ----

// The symbol look-up subroutines, jumped over by the caller. They return the symbol entry of the
// variable named at a0 in a0, or 0 when the calculator has no such variable. Families used only
// here are numbered g, which no other initialisation takes (numbers below g - 4 may be 0 or
// negative on the first one).
std::string LookUpSubroutines(int g) {
    const std::string generate = Name("FILE_GenerateTIOSName", g - 4),
                      tiosName = Name("_GetSymByName_hsym_TIOSName", g),
                      getHSym = Name("_GetSymByName_GetHSym", g),
                      folderNull = Name("_GetSymByName_HFolder_NULL", g);
    return Label(generate) + Ins("clr.b", "(a2)+") + Ins("pea.l", "(a0)") + Ins("pea.l", "(a2)") +
           RomCall("strcpy") + Ins("add.l", "#4,a7") + RomCall("strlen") + Ins("add.l", "#4,a7") +
           Ins("add.l", "d0,a2") + Ins("rts") + Label(tiosName) + Ins("move.l", "a0,a2") +
           Ins("bra", getHSym) + Label(Name("FILE_GetSymByName", g - 1)) + Ins("link", "a6,#-20") +
           Ins("tst.b", "(a0)") + Ins("beq", tiosName) + Ins("lea.l", "-18(a6),a2") +
           Ins("bsr", generate) + Label(getHSym) + Ins("pea.l", "(a2)") + RomCall("SymFind") +
           Ins("add.l", "#4,a7") + Ins("move.l", "#0,a0") + Ins("move.l", "d0,d1") +
           Ins("swap", "d0") + Ins("tst.w", "d0") + Ins("beq", folderNull) +
           Ins("move.l", "d1,-(a7)") + RomCall("DerefSym") + Ins("add.l", "#4,a7") +
           Label(folderNull) + Ins("unlk", "a6") + Ins("rts");
}

}  // namespace

// Ends the program from any depth: grey off, screen back, block freed, registers of the system
// restored from main's frame, and the message in the status line. Used when the map's data is
// not on the calculator, or a block of memory cannot be had.
std::string EndProgramText(std::string_view messageLabel, bool grayOff) {
    return (grayOff ? Ins("bsr", "GrayOff") : std::string()) +
           Ins("move.l", std::string(MainStackWord) + ",a7") + Ins("pea.l", "3840") +
           Ins("move.l", "d4,-(a7)") + Ins("pea.l", "$4C00") + RomCall("memcpy") +
           Ins("add.l", "#8,a7") + Ins("move.l", "d4,(a7)") + RomCall("HeapFreePtr") +
           Ins("add.l", "#4,a7") + Ins("pea.l", std::string(messageLabel) + "(pc)") +
           RomCall("ST_helpMsg") + Ins("add.l", "#4,a7") +
           InsSpace("movem.l", "(a7)+,d3-d7/a2-a6") + Ins("rts");
}

namespace {

std::string EndProgram(const std::string& messageLabel) {
    return EndProgramText(messageLabel, true);
}

std::string Statement(Build& b, const std::string& text) { return b.CompileStatement(text); }

void PushEntry(Build& b, const std::string& name, int size, const std::string& type,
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
    b.Locals.Push(std::move(e));
}

std::string PlacementRecords(Build& b, const MapDescription& map) {
    std::string t;
    for (auto p = map.placements.rbegin(); p != map.placements.rend(); ++p) {
        const std::pair<const char*, int> fields[] = {
            {".lstAct", -1},        {".frNo", 1}, {".frCtr", 0}, {".visible", p->visible ? 1 : 0},
            {".action", p->action}, {".y", p->y}, {".x", p->x}};
        for (const auto& [field, value] : fields) {
            t += Ins("move.w", "#" + Num(value) + ",-(a7)");
            PushEntry(b, p->name + field, 2, "Integer");
        }
        PushEntry(b, p->name, 0, b.TheProject().File(p->spriteEntry).Name);
    }
    t += Ins("move.w", "#" + Num(static_cast<long>(map.placements.size())) + ",-(a7)");
    PushEntry(b, "mapsprites.dim1", 2, "integer");
    t += Ins("move.w", "#1,-(a7)");
    PushEntry(b, "mapsprites.dim", 2, "integer");
    t += Ins("move.l", "a7,a6") + Ins("add.l", "#4,a6") + Ins("move.l", "a6,-(a7)");
    PushEntry(b, "mapsprites", 4, "sprite", true);
    return t;
}

std::string InitialisationCode(Build& b, const ProjectFile& mapEntry, const MapDescription& map) {
    DeclareSystemLong(b, MainStackWord);
    const int g = b.Labels.loop += 5;
    const std::string variable = MapVariableName(mapEntry.Name);
    const std::string missing = Name("_sysMapMissing", g), noMemory = Name("_sysMapNoMemory", g);
    b.MapNamesText +=
        Name("FileName", g) + "\tdc.b\t\"" + variable + "\",0" + std::string(asmtext::Eol);
    b.MapNamesText +=
        missing + "\tdc.b\t\"Map not found: " + variable + "\",0" + std::string(asmtext::Eol);
    b.MapNamesText +=
        noMemory + "\tdc.b\t\"Not enough memory for the map\",0" + std::string(asmtext::Eol);

    std::string t = Ins("lea.l", Name("FileName", g) + "(pc),a0") +
                    Ins("bsr", Name("FILE_GetSymByName", g - 1));
    // No such variable on the calculator: end the program rather than read through address 0.
    t += Ins("move.l", "a0,d0") + Ins("tst.l", "d0") + Ins("bne", Name("_sysloop", g)) +
         EndProgram(missing) + Label(Name("_sysloop", g));
    t += Ins("move.w", "12(a0),-(a7)") + RomCall("HeapLock") + Ins("move.w", "d0,-(a7)") +
         RomCall("HeapDeref") + Ins("add.l", "#4,a7") + Ins("add.l", "#2,a0");
    t += Statement(b, "Local mapAdres as Long") + Ins("move.l", "a0,(a7)");
    t += Ins("bra", Name("_sysdebdec", g - 3)) + LookUpSubroutines(g) +
         Label(Name("_sysdebdec", g - 3));
    t += Statement(b, "Local @dark[3648] as Integer");
    t += Statement(b, "Local @light[3648] as Integer");
    // Either block refused by the heap: end the program instead of drawing at address 0.
    t += Ins("move.l", Slot(b, "@dark") + ",d0") + Ins("tst.l", "d0") +
         Ins("beq", Name("_sysloop", g - 1)) + Ins("move.l", Slot(b, "@light") + ",d0") +
         Ins("tst.l", "d0") + Ins("bne", Name("_sysloop", g - 2)) + Label(Name("_sysloop", g - 1)) +
         EndProgram(noMemory) + Label(Name("_sysloop", g - 2));
    t += Statement(b, "Local cam.x as Integer") + Ins("move.w", "#" + Num(map.initLeft) + ",(a7)");
    t += Statement(b, "Local cam.y as Integer") + Ins("move.w", "#" + Num(map.initTop) + ",(a7)");
    return t + PlacementRecords(b, map);
}

// ---- Display ----

// One plane row: 8 long words of the map row in, 7 long words and a word out, shifted left by
// s = d0 bits with the top bits of each following long word brought in. d1 keeps the upper
// 16 - s bits of a word, d2 the lower s bits.
std::string ScrollRow(const char* source, const char* destination) {
    const std::string in = std::string("(") + source + ")+,";
    const std::string out = std::string(",(") + destination + ")+";
    std::string t = Ins("move.l", in + "d5") + Ins("lsl.l", "d0,d5");
    const char* regs[2] = {"d3", "d5"};  // the next long word, the result being built
    for (int k = 2; k <= 8; ++k) {
        const std::string next = regs[k % 2 == 0 ? 0 : 1], result = regs[k % 2 == 0 ? 1 : 0];
        t += Ins("move.l", in + next) + Ins("rol.l", "d0," + next) + Ins("move.w", next + ",d4") +
             Ins("and.w", "d2,d4") + Ins("or.w", "d4," + result) + Ins("move.l", result + out) +
             Ins("and.w", "d1," + next);
    }
    // The eighth long word, in d3, gives the last word of the window row.
    return t + Ins("swap", "d3") + Ins("move.w", "d3" + out);
}

std::string ScrollCopy(Build& b, const MapDescription& map) {
    const long w = map.width, h = map.height;
    const int n = b.Labels.loop += 2;
    std::string t =
        Ins("move.l", Slot(b, "@dark") + ",a2") + Ins("add.l", "#" + Num(WindowStart) + ",a2") +
        Ins("move.l", Slot(b, "@light") + ",a3") + Ins("add.l", "#" + Num(WindowStart) + ",a3") +
        Ins("move.l", "#0,d0") + Ins("move.l", "#0,d1") + Ins("move.w", Slot(b, "cam.x") + ",d0") +
        Ins("move.w", Slot(b, "cam.y") + ",d1") + Ins("move.l", Slot(b, "mapAdres") + ",a1") +
        Ins("move.l", "a1,a0") + AddToAddress(w * h * 3840, "a0");
    t += Ins("muls.w", "#" + Num(w * 30) + ",d1") + Ins("move.l", "#15,d3") +
         Ins("move.w", "d0,d2") + Ins("and.w", "d3,d0") + Ins("not.w", "d3") +
         Ins("and.w", "d3,d2") + Ins("lsr.w", "#3,d2") + Ins("add.w", "d2,d1") +
         Ins("add.w", "d1,a0") + Ins("add.w", "d1,a1") + Ins("move.l", "#127,d7") +
         Ins("move.l", "#-1,d1") + Ins("lsl.w", "d0,d1") + Ins("move.w", "d1,d2") +
         Ins("not.w", "d2");
    t += Label(Name("_sysloop", n)) + ScrollRow("a0", "a2") + ScrollRow("a1", "a3") +
         AddToAddress(w * 30 - 32, "a0") + AddToAddress(w * 30 - 32, "a1") + Ins("add.l", "#8,a2") +
         Ins("add.l", "#8,a3") + Ins("dbra", "d7," + Name("_sysloop", n));
    return t;
}

// The tile entry a frame shows: its tileNumber when that is a tile, else the tile of its name.
const ProjectFile* FrameTile(const Project& project, const SpriteFrame& frame) {
    if (frame.tileNumber >= 1 && frame.tileNumber <= MaxFiles) {
        const ProjectFile& f = project.File(frame.tileNumber);
        if (!f.IsFree() && f.Kind == kinds::Tile) return &f;
    }
    const std::string name = frame.tileName.Trimmed();
    for (int k = 1; k <= MaxFiles; ++k) {
        const ProjectFile& f = project.File(k);
        if (!f.IsFree() && f.Kind == kinds::Tile && f.Name == name) return &f;
    }
    return nullptr;
}

// Draws one frame's tile at the placement's screen position (d0, d1) in the off-screen planes.
std::string DrawFrame(Build& b, const ProjectFile* tile) {
    if (!tile) return {};
    const int size = tile->Tile.size;
    const std::string& n = tile->Name;
    const std::string data = Ins("pea.l", n + "_mask(pc)") + Ins("pea.l", n + "_mask(pc)") +
                             Ins("pea.l", n + "_dark(pc)") + Ins("pea.l", n + "_light(pc)");
    if (size == 8 || size == 16) {
        std::string t = Ins("move.l", Slot(b, "@dark") + ",a0") +
                        Ins("add.l", "#" + Num(Row32) + ",a0") + Ins("move.l", "a0,-(a7)");
        b.Locals.PushTemp(4, "_sys");
        t += Ins("move.l", Slot(b, "@light") + ",a0") + Ins("add.l", "#" + Num(Row32) + ",a0") +
             Ins("move.l", "a0,-(a7)");
        b.Locals.PushTemp(4, "_sys");
        const int flag = size == 8 ? 4 : 5;
        t += data + Ins("move.w", "#" + Num(size) + ",-(a7)") + Ins("add.w", "#32,d0") +
             Ins("move.w", "d1,-(a7)") + Ins("move.w", "d0,-(a7)") +
             Ins("bsr", SpriteRoutineLabel(flag)) + Ins("add.l", "#30,a7");
        b.SpriteRoutineNeeded[flag] = true;
        b.Locals.PopTemp(2);
        return t;
    }
    if (size == 32) {
        b.SpriteRoutineNeeded[6] = true;
        return Ins("move.l", Slot(b, "@dark") + ",a1") + Ins("add.l", "#" + Num(Row32) + ",a1") +
               Ins("move.l", Slot(b, "@light") + ",a0") + Ins("add.l", "#" + Num(Row32) + ",a0") +
               data + Ins("add.w", "#32,d0") + Ins("move.w", "#32,d2") +
               Ins("bsr", SpriteRoutineLabel(6)) + Ins("add.l", "#16,a7");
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

std::string ActionBlock(Build& b, const SpritePlacement& p, const SpriteData& s, int action) {
    const FrameRange range = FramesOf(s, action);
    if (range.count == 0) return {};
    const Project& project = b.TheProject();
    auto frame = [&](int l) -> const SpriteFrame& {
        return s.frames[static_cast<std::size_t>(range.first + l - 2)];
    };
    const int m = b.Labels.etq += 3;
    const std::string finish = Name("_sysFinActCompare", m),
                      dontDisplay = Name("_sysDontDisplay", m - 1);
    auto field = [&](int offset) { return Slot(b, p.name, offset); };

    std::string t = Ins("cmp.w", "#" + Num(action) + "," + field(4)) + Ins("bne", finish);
    // A new action starts at its first frame.
    t += Ins("move.w", field(12) + ",d0") + Ins("move.w", field(4) + ",d1") +
         Ins("cmp.w", "d0,d1") + Ins("beq", Name("_sysActNotChanged", m - 2)) +
         Ins("move.w", "#" + Num(frame(1).duration) + "," + field(8)) +
         Ins("move.w", "#1," + field(10)) + Ins("move.w", "d1," + field(12)) +
         Label(Name("_sysActNotChanged", m - 2));
    // Position in the window; only sprites that reach into it are drawn.
    t += Ins("move.w", Slot(b, "cam.x") + ",d2") + Ins("move.w", field(0) + ",d0") +
         Ins("sub.w", "d2,d0") + Ins("move.w", Slot(b, "cam.y") + ",d2") +
         Ins("move.w", field(2) + ",d1") + Ins("sub.w", "d2,d1") + Ins("move.w", field(6) + ",d3") +
         Ins("tst.w", "d3") + Ins("beq", dontDisplay) + Ins("cmp.w", "#-32,d0") +
         Ins("blt", dontDisplay) + Ins("cmp.w", "#240,d0") + Ins("bgt", dontDisplay) +
         Ins("cmp.w", "#-32,d1") + Ins("blt", dontDisplay) + Ins("cmp.w", "#128,d1") +
         Ins("bgt", dontDisplay);
    for (int l = 1; l <= range.count; ++l) {
        const std::string next = Name("_sysFrmCompare", ++b.Labels.do_);
        t += Ins("cmp.w", "#" + Num(l) + "," + field(10)) + Ins("bne", next) +
             DrawFrame(b, FrameTile(project, frame(l))) + Ins("bra", dontDisplay) + Label(next);
    }
    // Animation: frCtr counts the display calls left for the frame shown.
    t += Label(dontDisplay) + Ins("sub.w", "#1," + field(8)) + Ins("tst.w", field(8)) +
         Ins("bne", finish) + Ins("add.w", "#1," + field(10)) +
         Ins("cmp.w", "#" + Num(range.count) + "," + field(10)) +
         Ins("ble", Name("_sysFRM", m - 2)) + Ins("move.w", "#1," + field(10)) +
         Label(Name("_sysFRM", m - 2));
    for (int l = 1; l <= range.count; ++l) {
        const std::string next = Name("_sysFrmCompare", ++b.Labels.do_);
        t += Ins("cmp.w", "#" + Num(l) + "," + field(10)) + Ins("bne", next) +
             Ins("move.w", "#" + Num(frame(l).duration) + "," + field(8)) + Ins("bra", finish) +
             Label(next);
    }
    return t + Label(finish);
}

std::string CopyWindow(Build& b, const char* variable, const char* plane) {
    const int n = b.Labels.loop += 2;
    return Ins("move.l", Slot(b, variable) + ",a0") + Ins("add.l", "#" + Num(WindowStart) + ",a0") +
           Ins("move.l", std::string(plane) + "(pc),a1") + Ins("move.l", "#127,d2") +
           Label(Name("_sysloop", n)) + Ins("move.l", "#14,d1") + Label(Name("_sysloop", n - 1)) +
           Ins("move.w", "(a0)+,(a1)+") + Ins("dbra", "d1," + Name("_sysloop", n - 1)) +
           Ins("add.l", "#8,a0") + Ins("dbra", "d2," + Name("_sysloop", n));
}

std::string DisplayCode(Build& b, const MapDescription& map) {
    std::string t = Ins("move.l", "d4,-(a7)");
    b.Locals.PushTemp(4);
    t += ScrollCopy(b, map);
    const Project& project = b.TheProject();
    for (const SpritePlacement& p : map.placements) {
        const SpriteData& s = project.File(p.spriteEntry).Sprite;
        for (int action = 1; action <= s.actionCount && action <= MaxSpriteActions; ++action)
            t += ActionBlock(b, p, s, action);
    }
    t += CopyWindow(b, "@dark", "__D_plane") + CopyWindow(b, "@light", "__L_plane");
    b.Locals.PopTemp(1);
    return t + Ins("move.l", "(a7)+,d4");
}

bool IsAutomation(const ProjectFile& f) {
    return !f.IsFree() && (f.Kind == kinds::AutomationInit || f.Kind == kinds::AutomationRender);
}

// The map an automation entry is bound to, or nullptr with the build failed.
const ProjectFile* LinkedMap(Build& b, const ProjectFile& entry) {
    if (entry.Link >= 1 && entry.Link <= MaxFiles) {
        const ProjectFile& map = b.TheProject().File(entry.Link);
        if (!map.IsFree() && map.Kind == kinds::Map) return &map;
    }
    b.Fail("Error: No map for the automation entry: " + entry.Name, KindError);
    return nullptr;
}

}  // namespace

std::string MacroCode(Build& build, std::string_view name) {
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
        code += entry.Kind == kinds::AutomationInit ? InitialisationCode(build, *mapEntry, map)
                                                    : DisplayCode(build, map);
    }
    return code;
}

}  // namespace qor::library
