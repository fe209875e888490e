// The AMS routines behind the ROM table at $C8: arguments read from the stack as the calculator
// passes them, results in d0 or a0, and the scratch registers left as garbage like the real ones.
#include <unicorn/unicorn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/TraceText.h"
#include "core/calc/RomCalls.h"
#include "core/graphics/CalculatorFonts.h"
#include "sim/Machine.h"

namespace qor::sim {

namespace {

std::string Decimal(int64_t value) { return std::to_string(value); }

}  // namespace

// Each handler reads its arguments at byte offsets from call.sp, where offset 4 is the first
// argument past the return address. Words take 2 bytes and longs or pointers 4. Results are left
// in call for FinishRoutine.
struct Routines {
    using Handler = void (*)(Machine&, RoutineCall&);
    // Argument letters for the trace: w signed word, u unsigned word, l signed long, p pointer.
    struct Entry {
        uint16_t index;
        const char* name;
        const char* args;
        Handler handler;
        uint32_t cycles;   // fixed cost of a call, entry and return included
        uint32_t perUnit;  // cost of each unit (character, byte, pixel) the handler reports
    };

    // Sign-extends the 16-bit argument, so 0xFFFF reads as -1.
    static int16_t W(Machine& m, RoutineCall& c, uint32_t at) {
        return static_cast<int16_t>(m.ArgW(c, at));
    }
    static uint32_t L(Machine& m, RoutineCall& c, uint32_t at) { return m.ArgL(c, at); }

    // --- screen and text ---
    static void ScreenClear(Machine& m, RoutineCall&) { m.display_.ClearPort(); }
    // x, y, string pointer and attribute sit at offsets 4, 6, 8 and 12, and at most 1024
    // characters are read. Each character is one unit, so 5 characters cost 400 + 5 × 600 = 3400
    // cycles.
    static void DrawStr(Machine& m, RoutineCall& c) {
        const std::string text = m.ReadString(L(m, c, 8), 1024);
        m.display_.Text(W(m, c, 4), W(m, c, 6), text, W(m, c, 12), m.display_.font);
        c.units = text.size();
    }
    // The character is the low byte of the word at offset 8, and the attribute is at offset 10
    // rather than 12.
    static void DrawChar(Machine& m, RoutineCall& c) {
        const char ch = static_cast<char>(m.ArgW(c, 8) & 0xFF);
        m.display_.Text(W(m, c, 4), W(m, c, 6), std::string_view(&ch, 1), W(m, c, 10),
                        m.display_.font);
    }
    // The units are the pixels along the longer axis. From (0,0) to (10,3) that is max(10,3) + 1 =
    // 11, so 600 + 11 × 60 = 1260 cycles.
    static void DrawLine(Machine& m, RoutineCall& c) {
        m.display_.Line(W(m, c, 4), W(m, c, 6), W(m, c, 8), W(m, c, 10), W(m, c, 12));
        c.units = static_cast<uint64_t>(
            std::max(std::abs(W(m, c, 8) - W(m, c, 4)), std::abs(W(m, c, 10) - W(m, c, 6))) + 1);
    }
    static void DrawPix(Machine& m, RoutineCall& c) {
        const int attr = W(m, c, 8);
        // Reverse draws with mode 0, XOR with mode 2, and any other attribute with mode 1.
        m.display_.PutPixel(W(m, c, 4), W(m, c, 6), attr == kAReverse ? 0 : attr == kAXor ? 2 : 1);
    }
    static void GetPix(Machine& m, RoutineCall& c) {
        c.ReturnD0(m.display_.GetPixel(W(m, c, 4), W(m, c, 6)) ? 1 : 0, 2);
    }
    // Only font numbers 0 to 2 are taken; any other leaves the font alone. The old font is
    // returned in the low byte of d0 either way.
    static void FontSetSys(Machine& m, RoutineCall& c) {
        const int old = m.display_.font;
        const int font = W(m, c, 4) & 0xFF;
        if (font <= 2) m.display_.font = font;
        c.ReturnD0(static_cast<uint32_t>(old), 1);
    }
    static void FontGetSys(Machine& m, RoutineCall& c) {
        c.ReturnD0(static_cast<uint32_t>(m.display_.font), 1);
    }
    static void FontCharWidth(Machine& m, RoutineCall& c) {
        const auto* font = graphics::FontByNumber(m.display_.font);
        // An unknown current font yields width 0 rather than a lookup.
        c.ReturnD0(font ? (*font)[m.ArgW(c, 4) & 0xFF].width : 0, 2);
    }
    static void DrawStrWidth(Machine& m, RoutineCall& c) {
        // Uses the font number passed at offset 8, not the current font.
        const auto* font = graphics::FontByNumber(W(m, c, 8));
        c.ReturnD0(
            font ? static_cast<uint32_t>(graphics::TextWidth(*font, m.ReadString(L(m, c, 4), 1024)))
                 : 0,
            2);
    }
    static void SetCurAttr(Machine& m, RoutineCall& c) {
        const int old = m.display_.attr;
        m.display_.attr = W(m, c, 4);
        c.ReturnD0(static_cast<uint16_t>(old), 2);
    }
    static void SetCurClip(Machine&, RoutineCall&) {}
    static void PortSet(Machine& m, RoutineCall& c) {
        // Built from the pointer at offset 4 and the words at 6 and 8 counted past it. PortRestore
        // puts back the default Port.
        m.display_.port = Port{L(m, c, 4), W(m, c, 8), W(m, c, 10)};
    }
    static void PortRestore(Machine& m, RoutineCall&) { m.display_.port = Port{}; }
    static void HelpMsg(Machine& m, RoutineCall& c) {
        m.HelpMessage(L(m, c, 4));
        // The message is read again, up to 256 bytes, only to charge its length in units.
        c.units = m.ReadString(L(m, c, 4), 256).size();
    }
    static void Busy(Machine&, RoutineCall&) {}

    // --- keyboard ---
    static void Ngetchx(Machine& m, RoutineCall& c) {
        if (m.keyQueue_.empty()) {
            c.wait = true;
            m.waitingForKey_ = true;
            return;
        }
        const Machine::QueuedKey key = m.keyQueue_.front();
        m.keyQueue_.pop_front();
        const uint64_t now = m.Clock();
        for (const KeyPosition& p : key.held) {
            m.keys_.Press(p);
            m.releases_.push_back({now + 100 * kCyclesPerMs, p});
        }
        c.ReturnD0(key.code, 2);
        m.Trace("ngetchx -> " + Decimal(key.code));
    }
    static void Kbhit(Machine& m, RoutineCall& c) {
        // Looks at the front key without removing it, and returns 0 when the queue is empty.
        c.ReturnD0(m.keyQueue_.empty() ? 0 : m.keyQueue_.front().code, 2);
    }
    static void GKeyFlush(Machine&, RoutineCall&) {}

    // --- heap ---
    static void HeapAlloc(Machine& m, RoutineCall& c) {
        c.ReturnD0(m.heap_.Alloc(L(m, c, 4), false), 2);
    }
    static void HeapAllocHigh(Machine& m, RoutineCall& c) {
        c.ReturnD0(m.heap_.Alloc(L(m, c, 4), true), 2);
    }
    static void HeapAllocThrow(Machine& m, RoutineCall& c) {
        const uint16_t h = m.heap_.Alloc(L(m, c, 4), false);
        // On a null handle the run crashes at the return address read from the stack, and d0 is
        // not set.
        if (h == Heap::kNull) m.Crash("memory error thrown by HeapAllocThrow", m.bus_.Read32(c.sp));
        c.ReturnD0(h, 2);
    }
    static void HeapDeref(Machine& m, RoutineCall& c) { c.ReturnA0(m.heap_.Address(m.ArgW(c, 4))); }
    static void HeapFree(Machine& m, RoutineCall& c) { m.heap_.Free(m.ArgW(c, 4)); }
    // HLock returns the block's address in a0. HeapLock and HeapUnlock return the handle in d0, or
    // 0 when it is not valid.
    static void HLock(Machine& m, RoutineCall& c) {
        m.heap_.SetLocked(m.ArgW(c, 4), true);
        c.ReturnA0(m.heap_.Address(m.ArgW(c, 4)));
    }
    static void HeapLock(Machine& m, RoutineCall& c) {
        const uint16_t h = m.ArgW(c, 4);
        m.heap_.SetLocked(h, true);
        c.ReturnD0(m.heap_.Valid(h) ? h : 0, 2);
    }
    static void HeapUnlock(Machine& m, RoutineCall& c) {
        const uint16_t h = m.ArgW(c, 4);
        m.heap_.SetLocked(h, false);
        c.ReturnD0(m.heap_.Valid(h) ? h : 0, 2);
    }
    static void HeapGetLock(Machine& m, RoutineCall& c) {
        c.ReturnD0(m.heap_.Locked(m.ArgW(c, 4)) ? 1 : 0, 2);
    }
    static void HeapSize(Machine& m, RoutineCall& c) { c.ReturnD0(m.heap_.Size(m.ArgW(c, 4)), 4); }
    static void HeapAvail(Machine& m, RoutineCall& c) { c.ReturnD0(m.heap_.Available(), 4); }
    static void HeapAllocPtr(Machine& m, RoutineCall& c) {
        const uint32_t size = L(m, c, 4);
        // Two extra bytes in front hold the handle, and the size check keeps size + 2 within
        // kMaxBlock. A request of 100 allocates 102, writes the handle at the block start and
        // returns block + 2.
        const uint16_t h =
            size <= Heap::kMaxBlock - 2 ? m.heap_.Alloc(size + 2, true) : Heap::kNull;
        if (h == Heap::kNull) {
            c.ReturnA0(0);
            return;
        }
        const uint32_t block = m.heap_.Address(h);
        m.bus_.Write16(block, h);
        c.ReturnA0(block + 2);
    }
    static void HeapFreePtr(Machine& m, RoutineCall& c) {
        const uint32_t p = L(m, c, 4);
        const uint16_t h = m.bus_.Read16(p - 2);
        // The word before p must be a valid handle whose block starts exactly there; any other
        // pointer crashes with p as a detail instead of freeing.
        if (!m.heap_.Valid(h) || m.heap_.Address(h) != Bus::Decode(p - 2)) {
            m.Crash("HeapFreePtr of a pointer that HeapAllocPtr did not return",
                    m.bus_.Read32(c.sp), true, p);
            return;
        }
        m.heap_.Free(h);
    }

    // --- memory and strings ---
    static void Copy(Machine& m, uint32_t to, uint32_t from, uint32_t n, bool forward) {
        if (forward) {
            for (uint32_t i = 0; i < n; ++i) m.bus_.Write8(to + i, m.bus_.Read8(from + i));
        } else {
            for (uint32_t i = n; i-- > 0;) m.bus_.Write8(to + i, m.bus_.Read8(from + i));
        }
    }
    // Caps counts at the RAM size, so a count such as 0xFFFFFFFF does not loop four billion times.
    static uint32_t Clamp(uint32_t n) { return std::min<uint32_t>(n, kRamSize); }
    static void Memcpy(Machine& m, RoutineCall& c) {
        const uint32_t n = Clamp(L(m, c, 12));
        Copy(m, L(m, c, 4), L(m, c, 8), n, true);
        c.ReturnA0(L(m, c, 4));
        c.units = n;
    }
    static void Memmove(Machine& m, RoutineCall& c) {
        const uint32_t to = L(m, c, 4), from = L(m, c, 8), n = Clamp(L(m, c, 12));
        // The direction is chosen on addresses passed through Bus::Decode, and copying goes
        // forward when the destination is at or below the source.
        Copy(m, to, from, n, Bus::Decode(to) <= Bus::Decode(from));
        c.ReturnA0(to);
        c.units = n;
    }
    static void Memset(Machine& m, RoutineCall& c) {
        // The fill value is a word at offset 8, so the count long sits at offset 10.
        const uint32_t to = L(m, c, 4), n = Clamp(L(m, c, 10));
        const auto value = static_cast<uint8_t>(m.ArgW(c, 8));
        for (uint32_t i = 0; i < n; ++i) m.bus_.Write8(to + i, value);
        c.ReturnA0(to);
        c.units = n;
    }
    static void Memcmp(Machine& m, RoutineCall& c) {
        const uint32_t a = L(m, c, 4), b = L(m, c, 8), n = Clamp(L(m, c, 12));
        int result = 0;
        uint32_t i = 0;
        // Stops after the first differing byte. i then counts that byte too, and the byte
        // difference is returned as 16 bits, so -3 reads as 0xFFFD.
        for (; i < n && result == 0; ++i) result = m.bus_.Read8(a + i) - m.bus_.Read8(b + i);
        c.units = i;
        c.ReturnD0(static_cast<uint16_t>(result), 2);
    }
    static void Strcpy(Machine& m, RoutineCall& c) {
        // The source is read once to find its length; then length + 1 bytes are copied, terminator
        // included.
        const std::string s = m.ReadString(L(m, c, 8), kRamSize);
        Copy(m, L(m, c, 4), L(m, c, 8), static_cast<uint32_t>(s.size() + 1), true);
        c.ReturnA0(L(m, c, 4));
        c.units = s.size() + 1;
    }
    static void Strncpy(Machine& m, RoutineCall& c) {
        const uint32_t to = L(m, c, 4), n = Clamp(L(m, c, 12));
        const std::string s = m.ReadString(L(m, c, 8), n);
        // Zero-pads up to n as C strncpy does, and writes no terminator when the source has n or
        // more bytes.
        for (uint32_t i = 0; i < n; ++i)
            m.bus_.Write8(to + i, i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
        c.ReturnA0(to);
        c.units = n;
    }
    static void Strcat(Machine& m, RoutineCall& c) {
        const uint32_t to = L(m, c, 4);
        // The new text is written at the old terminator and a new zero is added. Units count the
        // whole result plus that terminator.
        const std::string head = m.ReadString(to, kRamSize),
                          tail = m.ReadString(L(m, c, 8), kRamSize);
        const uint32_t end = to + static_cast<uint32_t>(head.size());
        for (size_t i = 0; i <= tail.size(); ++i)
            m.bus_.Write8(end + static_cast<uint32_t>(i),
                          i < tail.size() ? static_cast<uint8_t>(tail[i]) : 0);
        c.ReturnA0(to);
        c.units = head.size() + tail.size() + 1;
    }
    static void Strcmp(Machine& m, RoutineCall& c) {
        const std::string a = m.ReadString(L(m, c, 4), kRamSize),
                          b = m.ReadString(L(m, c, 8), kRamSize);
        const int order = std::strcmp(a.c_str(), b.c_str());
        c.units = std::min(a.size(), b.size()) + 1;
        // The sign of the host strcmp is returned as -1, 0 or 1 in 16 bits.
        c.ReturnD0(static_cast<uint16_t>(order < 0 ? -1 : order > 0 ? 1 : 0), 2);
    }
    static void Strlen(Machine& m, RoutineCall& c) {
        const std::string s = m.ReadString(L(m, c, 4), kRamSize);
        c.ReturnD0(static_cast<uint32_t>(s.size()), 4);
        c.units = s.size() + 1;
    }
    static void Sprintf(Machine& m, RoutineCall& c) {
        // The variadic arguments start at sp + 12, past the return address, the buffer and the
        // format. The result and a terminator are written, and the length goes back in d0.
        const std::string text = m.Sprintf(L(m, c, 8), c.sp + 12);
        const uint32_t to = L(m, c, 4);
        for (size_t i = 0; i <= text.size(); ++i)
            m.bus_.Write8(to + static_cast<uint32_t>(i),
                          i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
        c.ReturnD0(static_cast<uint16_t>(text.size()), 2);
        c.units = text.size();
    }

    // --- timers and system ---
    static bool TimerId(Machine& m, RoutineCall& c, size_t& id) {
        id = m.ArgW(c, 4);
        // Id 0 and ids past the timer table are rejected.
        return id >= 1 && id < m.timers_.size();
    }
    static void OSRegisterTimer(Machine& m, RoutineCall& c) {
        size_t id;
        // An id already in use makes registration fail with 0. The tick count is a long at offset
        // 6, right after the word id.
        if (!TimerId(m, c, id) || m.timers_[id].active) {
            c.ReturnD0(0, 2);
            return;
        }
        const uint32_t ticks = L(m, c, 6);
        m.timers_[id] = Machine::Timer{true, false, ticks, ticks};
        c.ReturnD0(static_cast<uint32_t>(id), 2);
    }
    static void OSFreeTimer(Machine& m, RoutineCall& c) {
        size_t id;
        const bool ok = TimerId(m, c, id) && m.timers_[id].active;
        if (ok) m.timers_[id] = Machine::Timer{};
        c.ReturnD0(ok ? 1 : 0, 2);
    }
    static void OSTimerCurVal(Machine& m, RoutineCall& c) {
        size_t id;
        c.ReturnD0(TimerId(m, c, id) ? m.timers_[id].value : 0, 4);
    }
    // Reading clears the expired flag, so each expiry is seen once. NotePoll records the poll for
    // the load figures.
    static void OSTimerExpired(Machine& m, RoutineCall& c) {
        size_t id;
        bool expired = false;
        if (TimerId(m, c, id)) {
            expired = m.timers_[id].expired;
            m.timers_[id].expired = false;
        }
        m.NotePoll(expired);
        c.ReturnD0(expired ? 1 : 0, 2);
    }
    static void OSTimerRestart(Machine& m, RoutineCall& c) {
        size_t id;
        uint32_t old = 0;
        // Returns the count before the restart, and 0 for a bad id.
        if (TimerId(m, c, id)) {
            old = m.timers_[id].value;
            m.timers_[id].value = m.timers_[id].start;
            m.timers_[id].expired = false;
        }
        c.ReturnD0(old, 4);
    }
    static void ContrastUp(Machine& m, RoutineCall& c) {
        // Contrast stays within 0 to 31. These calls also leave d3 and d4 as garbage.
        m.contrast_ = std::min(31, m.contrast_ + 1);
        c.clobberD3D4 = true;
    }
    static void ContrastDn(Machine& m, RoutineCall& c) {
        m.contrast_ = std::max(0, m.contrast_ - 1);
        c.clobberD3D4 = true;
    }
    static void Idle(Machine& m, RoutineCall&) { m.idle_ = true; }
    static void ExPatch(Machine& m, RoutineCall& c) { m.ExPatch(L(m, c, 4), L(m, c, 8)); }
    static void HardwareBlock(Machine& m, RoutineCall& c) {
        c.ReturnA0(m.romBase_ + kRomHardwareBlock);
    }

    // --- variables ---
    static void SymFind(Machine& m, RoutineCall& c) {
        // The pointer marks the end of a name whose bytes lie before it, ended on the left by a
        // zero. At most 17 bytes are read backwards, so bytes 0 'a' 'b' before the pointer give
        // "ab".
        const uint32_t end = L(m, c, 4);
        std::string name;
        for (uint32_t p = end - 1; p + 18 > end && m.bus_.Read8(p) != 0; --p) {
            name.insert(name.begin(), static_cast<char>(m.bus_.Read8(p)));
        }
        c.ReturnD0(m.SymFind(name), 4);
    }
    static void DerefSym(Machine& m, RoutineCall& c) {
        const uint32_t hsym = L(m, c, 4);
        // The high word is a folder handle and the low word a byte offset into its block, the form
        // Machine::SymFind returns; an invalid handle gives 0.
        const auto folder = static_cast<uint16_t>(hsym >> 16);
        c.ReturnA0(m.heap_.Valid(folder) ? m.heap_.Address(folder) + (hsym & 0xFFFF) : 0);
    }

    static const Entry* Find(uint32_t index);
};

namespace {

// A routine by its name in the shared ROM-call table; a name missing there does not compile.
consteval Routines::Entry Row(std::string_view name, const char* args, Routines::Handler handler,
                              uint32_t cycles, uint32_t perUnit) {
    // Being consteval, the throw turns a name missing from RomCallIndex into a compile error
    // instead of a runtime one.
    const int index = RomCallIndex(name);
    if (index < 0) throw "not in the ROM-call table";
    return {static_cast<uint16_t>(index), name.data(), args, handler, cycles, perUnit};
}

// What each routine costs on the calculator, in clock cycles: a fixed cost per call (argument
// fetch, entry, return included) and a cost per unit of work (character drawn or formatted, byte
// copied or compared, pixel of a line). No measured AMS figures are at hand, so these are
// estimates from the 68000 loops such routines run; the system's interrupt handlers follow.
constexpr Routines::Entry kRoutines[] = {
    Row("ngetchx", "", Routines::Ngetchx, 400, 0),
    Row("kbhit", "", Routines::Kbhit, 150, 0),
    Row("sprintf", "pp", Routines::Sprintf, 1500, 400),
    Row("SymFind", "p", Routines::SymFind, 1500, 0),
    Row("SymFindMain", "p", Routines::SymFind, 1500, 0),
    Row("DerefSym", "l", Routines::DerefSym, 100, 0),
    Row("HeapAvail", "", Routines::HeapAvail, 1000, 0),
    Row("HeapAlloc", "l", Routines::HeapAlloc, 1500, 0),
    Row("HeapAllocHigh", "l", Routines::HeapAllocHigh, 1500, 0),
    Row("HeapAllocThrow", "l", Routines::HeapAllocThrow, 1500, 0),
    Row("HeapDeref", "u", Routines::HeapDeref, 60, 0),
    Row("HeapFree", "u", Routines::HeapFree, 800, 0),
    Row("HLock", "u", Routines::HLock, 150, 0),
    Row("HeapLock", "u", Routines::HeapLock, 100, 0),
    Row("HeapGetLock", "u", Routines::HeapGetLock, 80, 0),
    Row("HeapSize", "u", Routines::HeapSize, 100, 0),
    Row("HeapUnlock", "u", Routines::HeapUnlock, 100, 0),
    Row("HeapAllocPtr", "l", Routines::HeapAllocPtr, 1600, 0),
    Row("HeapFreePtr", "p", Routines::HeapFreePtr, 900, 0),
    Row("ST_busy", "w", Routines::Busy, 200, 0),
    Row("ST_helpMsg", "p", Routines::HelpMsg, 4000, 600),
    Row("OSRegisterTimer", "wl", Routines::OSRegisterTimer, 300, 0),
    Row("OSFreeTimer", "w", Routines::OSFreeTimer, 200, 0),
    Row("OSTimerCurVal", "w", Routines::OSTimerCurVal, 100, 0),
    Row("OSTimerExpired", "w", Routines::OSTimerExpired, 120, 0),
    Row("OSTimerRestart", "w", Routines::OSTimerRestart, 150, 0),
    Row("EX_patch", "pp", Routines::ExPatch, 400, 0),
    Row("FL_getHardwareParmBlock", "", Routines::HardwareBlock, 60, 0),
    Row("GKeyFlush", "", Routines::GKeyFlush, 200, 0),
    Row("FontGetSys", "", Routines::FontGetSys, 60, 0),
    Row("FontSetSys", "w", Routines::FontSetSys, 80, 0),
    Row("FontCharWidth", "w", Routines::FontCharWidth, 100, 0),
    Row("DrawStrWidth", "pw", Routines::DrawStrWidth, 300, 60),
    Row("SetCurAttr", "w", Routines::SetCurAttr, 60, 0),
    Row("SetCurClip", "p", Routines::SetCurClip, 100, 0),
    Row("ScreenClear", "", Routines::ScreenClear, 9000, 0),
    Row("GetPix", "ww", Routines::GetPix, 250, 0),
    Row("PortSet", "pww", Routines::PortSet, 100, 0),
    Row("PortRestore", "", Routines::PortRestore, 100, 0),
    Row("DrawChar", "wwww", Routines::DrawChar, 800, 0),
    Row("DrawLine", "wwwww", Routines::DrawLine, 600, 60),
    Row("DrawPix", "www", Routines::DrawPix, 300, 0),
    Row("DrawStr", "wwpw", Routines::DrawStr, 400, 600),
    Row("memcpy", "ppl", Routines::Memcpy, 200, 4),
    Row("memmove", "ppl", Routines::Memmove, 250, 4),
    Row("strcpy", "pp", Routines::Strcpy, 150, 22),
    Row("strncpy", "ppl", Routines::Strncpy, 150, 22),
    Row("strcat", "pp", Routines::Strcat, 200, 22),
    Row("memcmp", "ppl", Routines::Memcmp, 150, 30),
    Row("strcmp", "pp", Routines::Strcmp, 150, 30),
    Row("memset", "pwl", Routines::Memset, 150, 3),
    Row("strlen", "p", Routines::Strlen, 100, 18),
    Row("OSContrastUp", "", Routines::ContrastUp, 2000, 0),
    Row("OSContrastDn", "", Routines::ContrastDn, 2000, 0),
    Row("idle", "", Routines::Idle, 100, 0),
};

}  // namespace

// The system's auto-interrupt handlers: level 1 (256 Hz: keyboard and cursor bookkeeping) and
// level 5 (20 Hz: the timers), estimated as above.
const uint64_t kSystemAutoInt1Cycles = 250;
const uint64_t kSystemAutoInt5Cycles = 600;

namespace {}  // namespace

// Linear search; the first row with a matching index wins.
const Routines::Entry* Routines::Find(uint32_t index) {
    for (const Entry& e : kRoutines) {
        if (e.index == index) return &e;
    }
    return nullptr;
}

bool SimulatesRomCall(uint32_t index) { return Routines::Find(index) != nullptr; }

// Works in main-line cycles, busy minus interrupts. If the previous poll found no expiry and this
// one comes under 1000 cycles later, the gap counts as polling: a poll at 5000 and one at 5600 add
// 600. An expired poll ends the run.
void Machine::NotePoll(bool expired) {
    constexpr uint64_t kPollLoop = 1000;  // at most this many cycles from one poll to the next
    const uint64_t mainLine = load_.busy - load_.interrupts;
    if (lastPollRunning_ && mainLine - lastPoll_ < kPollLoop) load_.polling += mainLine - lastPoll_;
    lastPollRunning_ = !expired;
    lastPoll_ = mainLine;
}

void Machine::Trace(const std::string& line) const {
    if (trace_ != nullptr && *trace_) (*trace_)(line);
}

// Stops at the first zero byte or after limit bytes, and the terminator is not included.
std::string Machine::ReadString(uint32_t address, size_t limit) const {
    std::string text;
    for (size_t i = 0; i < limit; ++i) {
        const uint8_t byte = bus_.Read8(address + static_cast<uint32_t>(i));
        if (byte == 0) break;
        text.push_back(static_cast<char>(byte));
    }
    return text;
}

// Only a bare name or one in folder "main" is looked up, and it must be 1 to 8 characters. The
// main list keeps its count at +2 and 14-byte entries from +4, each starting with an 8-byte
// zero-padded name. The result is the list handle in the high word and the entry offset low, so
// entry 2 gives offset 32.
uint32_t Machine::SymFind(const std::string& path) const {
    std::string name = path;
    const size_t slash = path.find('\\');
    if (slash != std::string::npos) {
        if (path.substr(0, slash) != "main") return 0;
        name = path.substr(slash + 1);
    }
    if (name.empty() || name.size() > 8) return 0;
    const uint32_t list = heap_.Address(mainList_);
    const uint16_t count = bus_.Read16(list + 2);
    for (uint16_t i = 0; i < count; ++i) {
        const uint32_t entry = list + 4 + 14u * i;
        bool same = true;
        for (uint32_t k = 0; k < 8 && same; ++k) {
            const uint8_t expected = k < name.size() ? static_cast<uint8_t>(name[k]) : 0;
            same = bus_.Read8(entry + k) == expected;
        }
        if (same) return static_cast<uint32_t>(mainList_) << 16 | (4 + 14u * i);
    }
    return 0;
}

void Machine::ExPatch(uint32_t base, uint32_t tag) {
    // Walk the relocation table backwards from the tag until the 00 00 separator.
    uint32_t cursor = tag;
    // Each record is two big-endian words: the location just below the cursor and the target below
    // that. base + target is written as a big-endian long at base + location. The guard and the
    // base + 4 floor bound the walk.
    for (int guard = 0; guard < 0x8000 && cursor >= base + 4; ++guard) {
        const uint16_t location =
            static_cast<uint16_t>(bus_.Read8(cursor - 2) << 8 | bus_.Read8(cursor - 1));
        if (location == 0) break;
        const uint16_t target =
            static_cast<uint16_t>(bus_.Read8(cursor - 4) << 8 | bus_.Read8(cursor - 3));
        const uint32_t value = base + target;
        for (int i = 0; i < 4; ++i)
            bus_.Write8(base + location + static_cast<uint32_t>(i),
                        static_cast<uint8_t>(value >> (24 - 8 * i)));
        cursor -= 4;
    }
}

bool Machine::HelpMessage(uint32_t text) {
    // The port is reset first, so the message draws on the screen; the area is 160 × 100 on the
    // TI-89 model and 240 × 128 otherwise.
    display_.port = Port{};
    const bool ti89 = model_ == Model::Ti89;
    graphics::PortHelpMessage(ti89 ? 160 : 240, ti89 ? 100 : 128, ReadString(text, 256),
                              [this](int x, int y, int mode) { display_.PutPixel(x, y, mode); });
    return true;
}

// Follows the calculator's argument layout: words for plain integers and chars, longs after l, and
// 4-byte pointers. Output stops growing once it passes 4096 characters.
std::string Machine::Sprintf(uint32_t format, uint32_t args) const {
    const std::string fmt = ReadString(format, 1024);
    std::string out;
    size_t i = 0;
    while (i < fmt.size() && out.size() < 4096) {
        if (fmt[i] != '%') {
            out += fmt[i++];
            continue;
        }
        std::string spec = "%";
        ++i;
        // Flags z, ^ and | are accepted but dropped; only the ones the host printf knows are kept.
        while (i < fmt.size() && std::strchr("-+ #0z^|", fmt[i])) {
            if (std::strchr("-+ #0", fmt[i])) spec += fmt[i];
            ++i;
        }
        // Widths and precisions take at most 3 digits. A '*' reads a signed word argument, capped
        // at 512.
        auto number = [&](bool allowStar) {
            std::string digits;
            if (allowStar && i < fmt.size() && fmt[i] == '*') {
                digits =
                    std::to_string(std::min<int16_t>(static_cast<int16_t>(bus_.Read16(args)), 512));
                args += 2;
                ++i;
                return digits;
            }
            while (i < fmt.size() && std::isdigit(static_cast<unsigned char>(fmt[i])) &&
                   digits.size() < 3)
                digits += fmt[i++];
            return digits;
        };
        spec += number(true);
        if (i < fmt.size() && fmt[i] == '.') {
            ++i;
            spec += "." + number(true);
        }
        bool isLong = false;
        while (i < fmt.size() && (fmt[i] == 'l' || fmt[i] == 'h'))
            isLong = fmt[i++] == 'l' || isLong;
        // A format ending in a lone '%' or its modifiers stops here, and nothing more is written.
        if (i >= fmt.size()) break;
        const char conversion = fmt[i++];
        char buffer[600];
        buffer[0] = 0;
        switch (conversion) {
            case 'd':
            case 'i': {
                const long value = isLong ? static_cast<int32_t>(bus_.Read32(args))
                                          : static_cast<int16_t>(bus_.Read16(args));
                args += isLong ? 4 : 2;
                // "l" is always added so the value widens to long for the host. "%5d" with word -7
                // becomes "%5ld" and prints "   -7", and args moves 2 bytes.
                std::snprintf(buffer, sizeof buffer, (spec + "l" + conversion).c_str(), value);
                break;
            }
            case 'u':
            case 'x':
            case 'X':
            case 'o': {
                const unsigned long value = isLong ? bus_.Read32(args) : bus_.Read16(args);
                args += isLong ? 4 : 2;
                std::snprintf(buffer, sizeof buffer, (spec + "l" + conversion).c_str(), value);
                break;
            }
            case 'c': {
                const int value = bus_.Read16(args) & 0xFF;
                args += 2;
                std::snprintf(buffer, sizeof buffer, (spec + "c").c_str(), value);
                break;
            }
            case 's': {
                const std::string s = ReadString(bus_.Read32(args), 512);
                args += 4;
                std::snprintf(buffer, sizeof buffer, (spec + "s").c_str(), s.c_str());
                break;
            }
            case 'p': {
                std::snprintf(buffer, sizeof buffer, "%lx",
                              static_cast<unsigned long>(bus_.Read32(args)));
                args += 4;
                break;
            }
            case '%':
                buffer[0] = '%';
                buffer[1] = 0;
                break;
            case 'f':
            case 'e':
            case 'g':
            case 'r':
            case 'y':
            case 'F':
            case 'E':
            case 'G':
            case 'R':
            case 'Y':
                // Floats consume their 10 bytes of arguments and print nothing.
                args += 10;  // AMS BCD floats are not formatted here
                break;
            // An unknown conversion prints nothing and consumes no argument.
            default:
                break;
        }
        out += buffer;
    }
    return out;
}

// An index with no row crashes at the return address on the stack. Otherwise the call is traced,
// run and charged at its stub address as cycles plus perUnit × units, and then the registers are
// finished.
void Machine::CallRoutine(uint32_t index) {
    const Routines::Entry* entry = Routines::Find(index);
    RoutineCall call;
    call.sp = Reg(UC_M68K_REG_A7);
    if (entry == nullptr) {
        char text[80];
        std::snprintf(text, sizeof text,
                      "call of ROM routine $%X, which is not simulated (PC is the return address)",
                      index);
        Crash(text, bus_.Read32(call.sp));
        return;
    }
    // Index 0x51 is not traced. Index 0x1A9 is traced in the DrawStr layout with its string
    // quoted; every other index is traced from its argument letters.
    if (index != 0x51 && index != 0x1A9) {
        std::string line = entry->name;
        uint32_t offset = 4;
        for (const char* a = entry->args; *a; ++a) {
            switch (*a) {
                case 'w':
                    line += " " + Decimal(static_cast<int16_t>(bus_.Read16(call.sp + offset)));
                    offset += 2;
                    break;
                case 'u':
                    line += " " + Decimal(bus_.Read16(call.sp + offset));
                    offset += 2;
                    break;
                case 'l':
                    line += " " + Decimal(static_cast<int32_t>(bus_.Read32(call.sp + offset)));
                    offset += 4;
                    break;
                default:
                    line += " " + Decimal(bus_.Read32(call.sp + offset));
                    offset += 4;
                    break;
            }
        }
        Trace(line);
    } else if (index == 0x1A9) {
        Trace("DrawStr " + Decimal(static_cast<int16_t>(bus_.Read16(call.sp + 4))) + " " +
              Decimal(static_cast<int16_t>(bus_.Read16(call.sp + 6))) + " " +
              QuoteTraceText(ReadString(bus_.Read32(call.sp + 8), 1024)) + " " +
              Decimal(static_cast<int16_t>(bus_.Read16(call.sp + 12))));
    }
    entry->handler(*this, call);
    // A crash during the handler skips charging and leaves the registers untouched.
    if (state_ == RunState::Crashed) return;
    if (call.wait) {
        RefundFrom(Reg(UC_M68K_REG_PC));  // the call runs again when a key comes
        // Nothing is charged and FinishRoutine is skipped, because the call will run again.
        StopCpu();
        return;
    }
    ChargeRoutine(entry->name, romBase_ + kRomRoutineStubs + 2 * index,
                  entry->cycles + entry->perUnit * call.units);
    FinishRoutine(call);
}

void Machine::FinishRoutine(const RoutineCall& call) {
    uint32_t d0 = kGarbageD0;
    if (call.setD0) {
        // Only the result's width is replaced, and the rest stays garbage. Width 2 with 0x1234
        // keeps the high word of kGarbageD0 under 0x1234, and width 1 replaces only the low byte.
        const uint32_t keep = call.d0Width == 4 ? 0xFFFFFFFFu : call.d0Width == 2 ? 0xFFFFu : 0xFFu;
        d0 = (kGarbageD0 & ~keep) | (call.d0 & keep);
    }
    SetReg(UC_M68K_REG_D0, d0);
    // d1, d2 and a1 always come back as garbage, a0 unless a result was set, and d3 and d4 only
    // when the handler asked.
    SetReg(UC_M68K_REG_D1, kGarbageD1);
    SetReg(UC_M68K_REG_D2, kGarbageD2);
    SetReg(UC_M68K_REG_A0, call.setA0 ? call.a0 : kGarbageA0);
    SetReg(UC_M68K_REG_A1, kGarbageA1);
    if (call.clobberD3D4) {
        SetReg(UC_M68K_REG_D3, kGarbageD3);
        SetReg(UC_M68K_REG_D4, kGarbageD4);
    }
    InvalidateWritten();
}

}  // namespace qor::sim
