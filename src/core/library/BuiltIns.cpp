// The 36 built-in routines of QOR-Basic: their signatures and the code of one call of each.
//
// The compiler checks and pushes the arguments (first argument at (a7)), inserts the text made
// here, then removes them. String functions find their result address just above the arguments.
#include <string>
#include <string_view>

#include "core/Text.h"
#include "core/compiler/LibraryHost.h"
#include "core/library/Library.h"
#include "core/library/SystemData.h"

namespace qor::library {
namespace {

using compiler::Emitter;
using compiler::LabelFamily;
using compiler::LibraryHost;

struct Signature {
    bool function;
    const char* text;
};

// Registration order matters: the routine tables keep it.
constexpr Signature Signatures[] = {
    {false, "Locate(x as Integer,y as Integer,str as String,att as Integer)"},
    {false, "Line(x1 as Integer,y1 as Integer,x2 as Integer,y2 as Integer,att as Integer)"},
    {false, "SaveScreen"},
    {false, "RestoreScreen"},
    {false, "ContrastUp"},
    {false, "ContrastDown"},
    {false, "Wait (delay as Long)"},
    {false, "Message (a as String)"},
    {false, "Font (a as Integer)"},
    {false, "WaitKey"},
    {false, "GrayOn"},
    {false, "GrayOff"},
    {false, "DarkPlane"},
    {false, "LightPlane"},
    {false, "Clear"},
    {false, "ClearAll"},
    {true, "Left (str as String,length as Integer) as String"},
    {true, "Right (str as String,length as Integer) as String"},
    {true, "Mid (str as String,start as Integer,len as Integer) as String"},
    {true, "ValInt (str as String) as Integer"},
    {true, "ValLong (str as String) as Long"},
    {true, "Len (str as String) as Integer"},
    {true, "GetKey () as Integer"},
    {true, "Rand () as Integer"},
    {true, "Random (n as Integer) as Integer"},
    {true, "AbsInt (n as Integer) as Integer"},
    {true, "GetPixel (x as Integer,y as Integer) as Integer"},
    {false, "DrawPixel (x as Integer,y as Integer,attr as Integer)"},
    {false, "ReverseScreen"},
    {false, "ReverseScreenLight"},
    {false, "ReverseScreenDark"},
    {true, "Chr (n as Integer) as String"},
    {true, "InputString (x as Integer,y as Integer) as String"},
    {false, "ReadKeys (a as Integer)"},
    {false, "DisableInterrupts"},
    {false, "RestoreInterrupts"},
};

// The longest text a string built-in writes by itself: one 50-byte buffer less its zero.
constexpr int MaxStringChars = 49;

std::string_view RoutineName(std::string_view signature) {
    return signature.substr(0, signature.find_first_of(" ("));
}

// Reserves count numbers of the loop counter and returns the highest.
int TakeLoop(LibraryHost& b, int count) { return b.NewLabels(LabelFamily::Loop, count); }

std::string Loop(int n) { return Emitter::Numbered("_sysloop", n); }
std::string LoopU(int n) { return Emitter::Numbered("_sysLoop", n); }

bool HasMapInitialisation(const Project& project) {
    for (int n = 1; n <= MaxFiles; ++n)
        if (project.File(n).Kind == FileKind::AutomationInit && !project.File(n).IsFree())
            return true;
    return false;
}

// The program's start. With map macros in the project the stack pointer is kept as well, so that
// they can end the program from any depth when the map cannot be used.
std::string SaveScreen(LibraryHost& b) {
    std::string t =
        Emitter::InsSpaced("movem.l", "d3-d7/a2-a6,-(a7)") + Emitter::InsSpaced("pea.l", "3840") +
        Emitter::InsSpaced("ROM_CALL", "HeapAllocPtr") + Emitter::InsSpaced("move.l", "a0,d4") +
        Emitter::InsSpaced("tst.l", "d4") + Emitter::InsSpaced("beq", "nomem1") +
        Emitter::InsSpaced("move.l", "#3840,(a7)") + Emitter::InsSpaced("pea.l", "$4C00") +
        Emitter::InsSpaced("move.l", "d4,-(a7)") + Emitter::InsSpaced("ROM_CALL", "memcpy") +
        Emitter::InsSpaced("lea.l", "12(a7),a7");
    if (HasMapInitialisation(b.TheProject()) || b.KeepsMainStack()) {
        b.DeclareSystemLong(MainStackWord);
        t += Emitter::InsSpaced("move.l", std::string("a7,") + MainStackWord);
    }
    return t + std::string(compiler::CrLf);
}

// The program's end: SaveScreen jumps to the first nomem label when no block was granted.
std::string RestoreScreen(LibraryHost& b) {
    const int n = b.NewLabels(LabelFamily::BuiltIn);
    return std::string(compiler::CrLf) + Emitter::InsSpaced("pea.l", "3840") +
           Emitter::InsSpaced("move.l", "d4,-(a7)") + Emitter::InsSpaced("pea.l", "$4C00") +
           Emitter::InsSpaced("ROM_CALL", "memcpy") + Emitter::InsSpaced("addq.l", "#8,a7") +
           Emitter::InsSpaced("move.l", "d4,(a7)") + Emitter::InsSpaced("ROM_CALL", "HeapFreePtr") +
           Emitter::Label(Emitter::Numbered("nomem", n)) + Emitter::InsSpaced("addq.l", "#4,a7") +
           Emitter::InsSpaced("movem.l", "(a7)+,d3-d7/a2-a6") + Emitter::Ins("rts");
}

// The contrast routines also change d3 and d4, which the program keeps.
std::string Contrast(const char* routine) {
    return Emitter::Ins("move.l", "d3,-(a7)") + Emitter::Ins("move.l", "d4,-(a7)") +
           Emitter::RomCall(routine) + Emitter::Ins("move.l", "(a7)+,d4") +
           Emitter::Ins("move.l", "(a7)+,d3");
}

// Timer 6 counts the delay down in system ticks.
std::string Wait(LibraryHost& b) {
    const int n = TakeLoop(b, 1);
    auto timerCall = [](const char* routine) {
        return Emitter::Ins("move.w", "#6,-(a7)") + Emitter::RomCall(routine) +
               Emitter::Ins("add.l", "#2,a7");
    };
    return timerCall("OSFreeTimer") + timerCall("OSRegisterTimer") + Emitter::Label(Loop(n)) +
           timerCall("OSTimerExpired") + Emitter::Ins("cmp.w", "#1,d0") +
           Emitter::Ins("bne", Loop(n));
}

std::string Random() {
    return Emitter::Ins("move.w", "#0,d1") + Emitter::Ins("move.w", "(a7),d2") +
           Emitter::Ins("move.w", "d1,-(a7)") + Emitter::Ins("move.w", "d2,-(a7)") +
           Emitter::Ins("bsr", "rand") + Emitter::Ins("move.w", "(a7)+,d2") +
           Emitter::Ins("move.w", "(a7)+,d1") + Emitter::Ins("muls.w", "d0,d2") +
           Emitter::Ins("divs.w", "#32768,d2") + Emitter::Ins("sub.w", "d2,d1") +
           Emitter::Ins("move.w", "d1,d0");
}

std::string AbsInt(LibraryHost& b) {
    const std::string end = Emitter::Numbered("_fintest", TakeLoop(b, 1));
    return Emitter::Ins("move.w", "(a7),d0") + Emitter::Ins("cmp.w", "#0,d0") +
           Emitter::Ins("bge", end) + Emitter::Ins("not.w", "d0") +
           Emitter::Ins("and.w", "#32767,d0") + Emitter::Ins("add.w", "#1,d0") +
           Emitter::Label(end);
}

std::string SelectPlane(const char* plane) {
    return Emitter::Ins("move.l", "#15663231,-(a7)") +
           Emitter::Ins("move.l", std::string(plane) + "(pc),-(a7)") + Emitter::RomCall("PortSet") +
           Emitter::InsSpaced("addq.l", "#8,a7");
}

std::string Reverse(LibraryHost& b, const char* plane) {
    const std::string load = plane ? Emitter::Ins("move.l", std::string(plane) + "(pc),a0")
                                   : Emitter::Ins("move.l", "#19456,a0");
    const std::string loop = Loop(TakeLoop(b, 1));
    return load + Emitter::Ins("move.l", "#959,d1") + Emitter::Label(loop) +
           Emitter::Ins("not.l", "(a0)+") + Emitter::Ins("dbra", "d1," + loop);
}

// Stops the copy at the limit of the string being built (a5, kept by every String function):
// a result placed after other pieces gets only the room that is left.
std::string AtLimit(const std::string& end) {
    return Emitter::Ins("cmpa.l", "a5,a6") + Emitter::Ins("bcc", end);
}

// Copies at most d1 characters (and never more than one buffer holds) from a4 to a6, stopping
// at the source's terminating zero and at the limit in a5. Uses the labels first .. first + 2.
std::string BoundedCopy(int first) {
    return Emitter::Ins("cmp.w", "#" + std::to_string(MaxStringChars) + ",d1") +
           Emitter::Ins("ble", Loop(first)) +
           Emitter::Ins("move.w", "#" + std::to_string(MaxStringChars) + ",d1") +
           Emitter::Label(Loop(first)) + Emitter::Ins("sub.w", "#1,d1") +
           Emitter::Ins("blt", Loop(first + 2)) + Emitter::Label(Loop(first + 1)) +
           Emitter::Ins("tst.b", "(a4)") + Emitter::Ins("beq", Loop(first + 2)) +
           AtLimit(Loop(first + 2)) + Emitter::Ins("move.b", "(a4)+,d0") +
           Emitter::Ins("move.b", "d0,(a6)+") + Emitter::Ins("dbra", "d1," + Loop(first + 1)) +
           Emitter::Label(Loop(first + 2));
}

// Left: the first length characters, or the whole text when it is shorter.
std::string Left(LibraryHost& b) {
    const int n = TakeLoop(b, 3);
    return Emitter::Ins("move.l", "6(a7),a6") + Emitter::Ins("move.l", "(a7),a4") +
           Emitter::Ins("move.w", "4(a7),d1") + BoundedCopy(n - 2);
}

// Mid: len characters from position start (1-based; below 1 counts as 1). A start beyond the
// text gives the empty text.
std::string Mid(LibraryHost& b) {
    const int n = TakeLoop(b, 5);
    const std::string skip = Loop(n - 4), skipped = Loop(n - 3);
    return Emitter::Ins("move.l", "8(a7),a6") + Emitter::Ins("move.l", "(a7),a4") +
           Emitter::Ins("move.w", "4(a7),d1") + Emitter::Ins("sub.w", "#2,d1") +
           Emitter::Ins("blt", skipped) + Emitter::Label(skip) + Emitter::Ins("tst.b", "(a4)") +
           Emitter::Ins("beq", skipped) + Emitter::Ins("add.l", "#1,a4") +
           Emitter::Ins("dbra", "d1," + skip) + Emitter::Label(skipped) +
           Emitter::Ins("move.w", "6(a7),d1") + BoundedCopy(n - 2);
}

// Right: the last length characters, or the whole text when it is shorter.
std::string Right(LibraryHost& b) {
    const int n = TakeLoop(b, 5);
    const std::string count = Loop(n - 4), fits = Loop(n - 3), bounded = Loop(n - 2),
                      copy = Loop(n - 1), end = Loop(n);
    const std::string max = std::to_string(MaxStringChars);
    return Emitter::Ins("move.l", "6(a7),a6") + Emitter::Ins("move.l", "(a7),a4") +
           Emitter::Ins("move.w", "#-1,d0") + Emitter::Label(count) +
           Emitter::Ins("add.w", "#1,d0") + Emitter::Ins("tst.b", "(a4)+") +
           Emitter::Ins("bne", count) + Emitter::Ins("move.w", "4(a7),d1") +
           Emitter::Ins("cmp.w", "d0,d1") + Emitter::Ins("ble", fits) +
           Emitter::Ins("move.w", "d0,d1") + Emitter::Label(fits) +
           Emitter::Ins("cmp.w", "#" + max + ",d1") + Emitter::Ins("ble", bounded) +
           Emitter::Ins("move.w", "#" + max + ",d1") + Emitter::Label(bounded) +
           Emitter::Ins("tst.w", "d1") + Emitter::Ins("ble", end) + Emitter::Ins("sub.w", "d1,a4") +
           Emitter::Ins("sub.l", "#1,a4") + Emitter::Ins("sub.w", "#1,d1") + Emitter::Label(copy) +
           AtLimit(end) + Emitter::Ins("move.b", "(a4)+,d0") + Emitter::Ins("move.b", "d0,(a6)+") +
           Emitter::Ins("dbra", "d1," + copy) + Emitter::Label(end);
}

std::string Len(LibraryHost& b) {
    const std::string loop = LoopU(TakeLoop(b, 1));
    return Emitter::Ins("move.l", "(a7),a4") + Emitter::Ins("move.w", "#-1,d0") +
           Emitter::Label(loop) + Emitter::Ins("add.w", "#1,d0") + Emitter::Ins("tst.b", "(a4)+") +
           Emitter::Ins("bne", loop);
}

// ValInt and ValLong read an optional "-" and the decimal digits that follow, up to the first
// other character; an empty text or one without digits gives 0.
std::string SignSkip(const std::string& label) {
    return Emitter::Ins("move.l", "(a7),a4") + Emitter::Ins("move.b", "(a4),d1") +
           Emitter::Ins("cmp.b", "#45,d1") + Emitter::Ins("bne", label) +
           Emitter::Ins("add.l", "#1,a4") + Emitter::Label(label);
}

std::string SignApply(const std::string& label, const std::string& negate) {
    return Emitter::Ins("move.l", "(a7),a4") + Emitter::Ins("move.b", "(a4),d1") +
           Emitter::Ins("cmp.b", "#45,d1") + Emitter::Ins("bne", label) + negate +
           Emitter::Label(label);
}

std::string NextDigit(const std::string& done) {
    return Emitter::Ins("move.l", "#0,d1") + Emitter::Ins("move.b", "(a4)+,d1") +
           Emitter::Ins("sub.l", "#48,d1") + Emitter::Ins("blt", done) +
           Emitter::Ins("cmp.w", "#9,d1") + Emitter::Ins("bgt", done);
}

std::string ValInt(LibraryHost& b) {
    const int n = TakeLoop(b, 4);
    const std::string loop = LoopU(n - 2), done = LoopU(n - 1);
    return Emitter::Ins("move.w", "#0,d0") + SignSkip(LoopU(n - 3)) + Emitter::Label(loop) +
           NextDigit(done) + Emitter::Ins("muls.w", "#10,d0") + Emitter::Ins("add.w", "d1,d0") +
           Emitter::Ins("bra", loop) + Emitter::Label(done) +
           SignApply(LoopU(n), Emitter::Ins("not.w", "d0") + Emitter::Ins("add.w", "#1,d0"));
}

// d0 * 10 as (d0 * 4 + d0) * 2, in 32 bits.
std::string ValLong(LibraryHost& b) {
    const int n = TakeLoop(b, 4);
    const std::string loop = LoopU(n - 2), done = LoopU(n - 1);
    return Emitter::Ins("move.l", "#0,d0") + SignSkip(LoopU(n - 3)) + Emitter::Label(loop) +
           NextDigit(done) + Emitter::Ins("move.l", "d0,d2") + Emitter::Ins("add.l", "d0,d0") +
           Emitter::Ins("add.l", "d0,d0") + Emitter::Ins("add.l", "d2,d0") +
           Emitter::Ins("add.l", "d0,d0") + Emitter::Ins("add.l", "d1,d0") +
           Emitter::Ins("bra", loop) + Emitter::Label(done) +
           SignApply(LoopU(n), Emitter::Ins("move.l", "d0,d1") + Emitter::Ins("move.l", "#0,d0") +
                                   Emitter::Ins("sub.l", "d1,d0"));
}

std::string Chr(LibraryHost& b) {
    const std::string end = Loop(TakeLoop(b, 1));
    return Emitter::Ins("move.l", "2(a7),a6") + Emitter::Ins("move.w", "(a7),d1") + AtLimit(end) +
           Emitter::Ins("move.b", "d1,(a6)+") + Emitter::Label(end);
}

// A line editor at (x, y): ENTER ends, BACKSPACE removes the last character, keys without a
// character are ignored, and at most one buffer's worth of characters is taken. The typed count
// is kept on the stack because the system routines change d0-d2, a0, a1 and a4.
std::string InputString(LibraryHost& b) {
    const int n = TakeLoop(b, 3);
    const std::string loop = LoopU(n - 2), notBack = LoopU(n - 1), done = LoopU(n);
    return Emitter::Ins("move.l", "4(a7),a6") + Emitter::Ins("move.w", "#0,-(a7)") +
           Emitter::Label(loop) + Emitter::Ins("move.b", "#0,(a6)") +
           Emitter::Ins("move.w", "#4,-(a7)") + Emitter::Ins("move.l", "8(a7),-(a7)") +
           Emitter::Ins("move.w", "10(a7),-(a7)") + Emitter::Ins("move.w", "10(a7),-(a7)") +
           Emitter::RomCall("DrawStr") + Emitter::Ins("add.l", "#10,a7") +
           Emitter::RomCall("ngetchx") + Emitter::Ins("cmp.w", "#13,d0") +
           Emitter::Ins("beq", done) + Emitter::Ins("cmp.w", "#257,d0") +
           Emitter::Ins("bne", notBack) + Emitter::Ins("tst.w", "(a7)") +
           Emitter::Ins("beq", loop) + Emitter::Ins("sub.w", "#1,0(a7)") +
           Emitter::Ins("sub.l", "#1,a6") + Emitter::Ins("bra", loop) + Emitter::Label(notBack) +
           Emitter::Ins("cmp.w", "#255,d0") + Emitter::Ins("bgt", loop) +
           Emitter::Ins("cmp.w", "#" + std::to_string(MaxStringChars) + ",0(a7)") +
           Emitter::Ins("bge", loop) + AtLimit(loop) + Emitter::Ins("move.b", "d0,(a6)+") +
           Emitter::Ins("add.w", "#1,0(a7)") + Emitter::Ins("bra", loop) + Emitter::Label(done) +
           Emitter::Ins("add.l", "#2,a7");
}

std::string ReadKeys() {
    std::string t = Emitter::Ins("move.w", "#65534,d0") + Emitter::Ins("move.w", "(a7),d1") +
                    Emitter::Ins("rol.w", "d1,d0") + Emitter::Ins("move.w", "d0,($600018)");
    for (int i = 0; i < 4; ++i) t += Emitter::Ins("nop");
    return t + Emitter::Ins("move.b", "($60001B),d0");
}

void DeclareInterruptSaveWords(LibraryHost& b) {
    for (const char* name : {"_sysoldint5", "_sysoldint2", "_sysoldint1"})
        b.DeclareSystemLong(name);
}

constexpr struct {
    int address;
    const char* save;
} Vectors[] = {{100, "_sysoldint1"}, {104, "_sysoldint2"}, {116, "_sysoldint5"}};

// Vectors of interrupt levels 1, 2 and 5, written while bit 2 of $600001 lets the vector table be
// written. A label destination is written from a register: our assembler stores no address for
// a label destination whose source is an indirect operand.
std::string DisableInterrupts(LibraryHost& b) {
    DeclareInterruptSaveWords(b);
    std::string t;
    for (const auto& v : Vectors)
        t += Emitter::Ins("move.l", "#" + std::to_string(v.address) + ",a0") +
             Emitter::Ins("move.l", "(a0),d0") +
             Emitter::Ins("move.l", std::string("d0,") + v.save);
    t += Emitter::Ins("bclr.b", "#2,$600001");
    for (const auto& v : Vectors)
        t += Emitter::Ins("move.l", "#" + std::to_string(v.address) + ",a0") +
             Emitter::Ins("move.l", "#_sysdummy,(a0)");
    return t + Emitter::Ins("bset.b", "#2,$600001");
}

// Puts back the vectors saved by DisableInterrupts. Nothing happens when none were saved (the
// first save word is still 0), so a restore without a disable cannot write zeros into the table.
std::string RestoreInterrupts(LibraryHost& b) {
    DeclareInterruptSaveWords(b);
    const std::string end = Loop(TakeLoop(b, 1));
    std::string t = Emitter::Ins("move.l", "_sysoldint1,d0") + Emitter::Ins("tst.l", "d0") +
                    Emitter::Ins("beq", end) + Emitter::Ins("bclr.b", "#2,$600001");
    for (const auto& v : Vectors)
        t += Emitter::Ins("move.l", std::string(v.save) + ",d0") +
             Emitter::Ins("move.l", "#" + std::to_string(v.address) + ",a0") +
             Emitter::Ins("move.l", "d0,(a0)");
    return t + Emitter::Ins("bset.b", "#2,$600001") + Emitter::Ins("move.l", "#0,d0") +
           Emitter::Ins("move.l", "d0,_sysoldint1") + Emitter::Label(end);
}

std::string ClearAll(LibraryHost& b) {
    std::string t;
    for (const char* statement : {"LightPlane", "Clear", "DarkPlane", "Clear"})
        t += b.CompileStatement(statement);
    return t;
}

std::string CodeFor(LibraryHost& b, std::string_view name) {
    // Direct system calls: the argument block is the routine's own argument list.
    if (name == "Locate") return Emitter::RomCall("DrawStr");
    if (name == "Line") return Emitter::RomCall("DrawLine");
    if (name == "Font") return Emitter::RomCall("FontSetSys");
    if (name == "GetPixel") return Emitter::RomCall("GetPix");
    if (name == "DrawPixel") return Emitter::RomCall("DrawPix");
    if (name == "Message") return Emitter::RomCall("ST_helpMsg");
    if (name == "WaitKey" || name == "GetKey") return Emitter::RomCall("ngetchx");
    if (name == "Clear") return Emitter::RomCall("ScreenClear");
    if (name == "SaveScreen") return SaveScreen(b);
    if (name == "RestoreScreen") return RestoreScreen(b);
    if (name == "ContrastUp") return Contrast("OSContrastUp");
    if (name == "ContrastDown") return Contrast("OSContrastDn");
    if (name == "Wait") return Wait(b);
    if (name == "GrayOn" || name == "GrayOff") return Emitter::Ins("bsr", name);
    if (name == "Rand") return Emitter::Ins("bsr", "rand");
    if (name == "Random") return Random();
    if (name == "AbsInt") return AbsInt(b);
    if (name == "DarkPlane") return SelectPlane("__D_plane");
    if (name == "LightPlane") return SelectPlane("__L_plane");
    if (name == "ReverseScreen") return Reverse(b, nullptr);
    if (name == "ReverseScreenLight") return Reverse(b, "__L_plane");
    if (name == "ReverseScreenDark") return Reverse(b, "__D_plane");
    if (name == "ClearAll") return ClearAll(b);
    if (name == "Chr") return Chr(b);
    if (name == "Left") return Left(b);
    if (name == "Mid") return Mid(b);
    if (name == "Right") return Right(b);
    if (name == "Len") return Len(b);
    if (name == "ValInt") return ValInt(b);
    if (name == "ValLong") return ValLong(b);
    if (name == "InputString") return InputString(b);
    if (name == "ReadKeys") return ReadKeys();
    if (name == "DisableInterrupts") return DisableInterrupts(b);
    if (name == "RestoreInterrupts") return RestoreInterrupts(b);
    return {};
}

bool IsAutomation(const ProjectFile& f) {
    return !f.IsFree() &&
           (f.Kind == FileKind::AutomationInit || f.Kind == FileKind::AutomationRender);
}

}  // namespace

void RegisterBuiltIns(LibraryHost& build) {
    for (const Signature& s : Signatures) build.DeclareBuiltIn(s.text, s.function);
    const Project& project = build.TheProject();
    for (int n = 1; n <= MaxFiles; ++n) {
        const ProjectFile& f = project.File(n);
        if (IsAutomation(f)) build.DeclareBuiltIn(f.Name, false);
    }
}

bool IsBuiltInRoutine(std::string_view name) {
    for (const Signature& s : Signatures)
        if (EqualsIgnoreCase(RoutineName(s.text), name)) return true;
    return false;
}

std::string BuiltInCode(LibraryHost& build, std::string_view entryName) {
    std::string_view name = entryName;
    if (!name.empty() && name.back() == ':') name.remove_suffix(1);
    for (const Signature& s : Signatures)
        if (RoutineName(s.text) == name) return CodeFor(build, name);
    return MacroCode(build, name);
}

}  // namespace qor::library
