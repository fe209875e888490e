// Stepping, breakpoints, frames and watches over the simulator's code breakpoints: every stop
// is at the start of a source line, where the build knows the stack depth and the frame's slots.
#include "debug/Debugger.h"

#include <algorithm>

#include "core/compiler/Scanning.h"
#include "debug/Condition.h"

namespace qor::debug {
namespace {

// Turns Run's milliseconds into a cycle budget: 100 ms is 1,200,000 cycles.
constexpr uint64_t kCyclesPerMs = 12'000;  // the calculator's clock, as Calculator::Cycles counts
// An upper bound on CallStack's walk up the stack.
constexpr int kMaxFrames = 2000;

bool SameName(const std::string& a, const std::string& b) {
    return compiler::ToLower(a) == compiler::ToLower(b);
}

}  // namespace

// reader_ reads variable memory through the calculator. Only an entry that Find returns for its
// own address counts as a line start, so several entries sharing one address give a single stop.
Debugger::Debugger(sim::Calculator& calculator, const LineTable& lines, const DebugInfo& debug)
    : calc_(calculator),
      lines_(lines),
      debug_(debug),
      reader_([this](uint32_t a) { return calc_.ReadByte(a); }) {
    for (const CodeLine& e : lines_.Entries())
        if (lines_.Find(e.address) == &e) lineStarts_.push_back(e.address);
    std::sort(lineStarts_.begin(), lineStarts_.end());
    lineStarts_.erase(std::unique(lineStarts_.begin(), lineStarts_.end()), lineStarts_.end());
}

// A linear scan that applies the same rule as the constructor, so the address found is always one
// of lineStarts_.
std::optional<uint32_t> Debugger::LineAddress(const std::string& module, int line) const {
    for (const CodeLine& e : lines_.Entries()) {
        if (e.line == line && SameName(e.module, module) && lines_.Find(e.address) == &e)
            return e.address;
    }
    return std::nullopt;
}

bool Debugger::SetBreakpoint(const Breakpoint& breakpoint) {
    if (!LineAddress(breakpoint.module, breakpoint.line)) return false;
    Breakpoint b = breakpoint;
    b.hits = 0;
    // The key lowers the module name, so "Main" and "MAIN" name one breakpoint; the replaced one's
    // hits carry over, so editing a condition keeps the count.
    const auto key = std::make_pair(compiler::ToLower(b.module), b.line);
    if (const auto old = breakpoints_.find(key); old != breakpoints_.end())
        b.hits = old->second.hits;
    breakpoints_[key] = b;
    ApplyStops();
    return true;
}

void Debugger::ClearBreakpoint(const std::string& module, int line) {
    breakpoints_.erase(std::make_pair(compiler::ToLower(module), line));
    ApplyStops();
}

// The map's order (lowered module, then line) is the index that BreakpointStops reports in
// breakpointHit_.
std::vector<Breakpoint> Debugger::Breakpoints() const {
    std::vector<Breakpoint> all;
    for (const auto& [key, b] : breakpoints_) all.push_back(b);
    return all;
}

void Debugger::ApplyStops() {
    std::vector<uint32_t> stops;
    // While stepping or while any watch exists, every line start is a stop, so AtLine sees each
    // line; a plain run stops only at enabled breakpoints.
    if (mode_ != Mode::Run || !watches_.empty()) {
        stops = lineStarts_;
    } else {
        for (const auto& [key, b] : breakpoints_)
            if (b.enabled)
                if (const auto at = LineAddress(b.module, b.line)) stops.push_back(*at);
    }
    calc_.SetBreakpoints(stops);
}

void Debugger::Continue() {
    mode_ = Mode::Run;
    ApplyStops();
}

void Debugger::StepOver() {
    mode_ = Mode::Over;
    // The frame base at the step's start; when not stopped it is 0, so any frame satisfies the
    // Over test.
    stepBase_ = stopped_ ? TopFrame().base : 0;
    ApplyStops();
}

void Debugger::StepInto() {
    mode_ = Mode::Into;
    ApplyStops();
}

void Debugger::StepOut() {
    mode_ = Mode::Out;
    stepBase_ = stopped_ ? TopFrame().base : 0;
    ApplyStops();
}

void Debugger::Pause() { StepInto(); }

// The per-run report (changes, breakpoint index, condition error, stopped) is cleared on entry, so
// after a stop it describes only that stop.
StopReason Debugger::Run(uint32_t milliseconds) {
    changes_.clear();
    breakpointHit_ = -1;
    conditionError_.clear();
    stopped_ = false;
    const uint64_t end = calc_.Cycles() + milliseconds * kCyclesPerMs;
    while (true) {
        const uint64_t now = calc_.Cycles();
        if (now >= end) return StopReason::None;
        // The slice is counted in milliseconds and is at least 1, so a remainder under 12,000
        // cycles still runs a whole millisecond.
        const auto slice = static_cast<uint32_t>(std::max<uint64_t>(1, (end - now) / kCyclesPerMs));
        const sim::RunState state = calc_.Run(slice);
        // A code breakpoint where AtLine declines to stop, such as a false condition or a line
        // deeper than a Step Over, just goes on with the loop.
        if (calc_.AtBreakpoint()) {
            StopReason reason = StopReason::None;
            if (AtLine(reason)) {
                stopped_ = true;
                return reason;
            }
            continue;
        }
        if (state == sim::RunState::Returned || state == sim::RunState::Crashed ||
            state == sim::RunState::Empty)
            return StopReason::Ended;
        // Waiting with no queued keys returns None, so the caller can queue keys and call Run
        // again.
        if (state == sim::RunState::WaitingForKey && calc_.QueuedKeys() == 0)
            return StopReason::None;
    }
}

int Debugger::LineIndexAt(uint32_t offset) const {
    const CodeLine* entry = lines_.Find(offset);
    if (entry == nullptr) return -1;
    // The entry's position in Entries(); TopFrame uses the same index into debug_.lines.
    return static_cast<int>(entry - lines_.Entries().data());
}

Frame Debugger::TopFrame() const {
    Frame f;
    const int i = LineIndexAt(calc_.ProgramCounter() - calc_.ProgramStart());
    if (i < 0 || i >= static_cast<int>(debug_.lines.size())) return f;
    const CodeLine& entry = lines_.Entries()[static_cast<std::size_t>(i)];
    const DebugLine& line = debug_.lines[static_cast<std::size_t>(i)];
    f.where = {entry.module, entry.line, lines_.ProcedureOf(entry)};
    // The line's recorded depth added to the stack pointer gives the frame base: SP 0x4000 with
    // depth 12 gives 0x400C.
    f.base = calc_.StackPointer() + static_cast<uint32_t>(line.depth);
    f.scope = line.scope;
    return f;
}

std::optional<Frame> Debugger::Caller(const Frame& frame) const {
    for (const compiler::FrameVariable& v : debug_.Scope(frame.scope)) {
        // The frame's return address is the slot typed "bsr".
        if (v.entry.typeName != "bsr") continue;
        const uint32_t slot = frame.base - static_cast<uint32_t>(v.below);
        const uint32_t offset = calc_.ReadLong(slot) - calc_.ProgramStart();
        const DebugCall* call = debug_.CallReturningTo(offset);
        if (call == nullptr) return std::nullopt;  // MAIN's return to the system
        Frame caller;
        // Past the 4-byte return address, plus the depth recorded at the call, gives the caller's
        // base.
        caller.base = slot + 4 + static_cast<uint32_t>(call->depth);
        caller.scope = call->scope;
        caller.where = {call->where.module, call->where.line, {}};
        // offset - 1 falls inside the call instruction, so the routine found is the caller's, not
        // whatever starts at the return address.
        if (const CodeLine* at = lines_.Find(offset - 1))
            caller.where.routine = lines_.ProcedureOf(*at);
        return caller;
    }
    return std::nullopt;
}

std::vector<Frame> Debugger::CallStack() const {
    std::vector<Frame> frames;
    if (!stopped_) return frames;
    frames.push_back(TopFrame());
    while (static_cast<int>(frames.size()) < kMaxFrames) {
        const auto caller = Caller(frames.back());
        // A caller's frame lies above its callee's; anything else is not a frame of ours.
        if (!caller || caller->base <= frames.back().base) break;
        frames.push_back(*caller);
    }
    return frames;
}

VariableSet Debugger::FrameSlots(const Frame& frame) const {
    return FrameVariables(debug_.Scope(frame.scope), frame.base);
}

VariableSet Debugger::PublicSlots() const {
    return PublicVariables(debug_.publics, calc_.ProgramStart());
}

std::vector<Value> Debugger::Locals(const Frame& frame) const {
    return reader_.All(FrameSlots(frame));
}

std::vector<Value> Debugger::Publics() const { return reader_.All(PublicSlots()); }

bool Debugger::Find(const Frame& frame, const std::string& path, Value& value,
                    std::string& error) const {
    // The frame is searched first, so a local hides a public of the same name.
    if (reader_.Find(FrameSlots(frame), path, value, error)) return true;
    std::string publicError;
    if (reader_.Find(PublicSlots(), path, value, publicError)) return true;
    // The frame's message, unless the name is not there either.
    if (error.rfind("no variable", 0) == 0) error = publicError;
    return false;
}

bool Debugger::AddWatch(const Frame& frame, const std::string& name, std::string& error) {
    Value v;
    const VariableSet places = FrameSlots(frame);
    // A name that is not local falls back to a public watch, whose message replaces the frame's.
    if (!reader_.Find(places, name, v, error)) return AddPublicWatch(name, error);
    // Drops any watch of the same name (case ignored), so adding one again replaces it and does
    // not duplicate it.
    RemoveWatch(name);
    // last starts at the current text, so only later changes are reported.
    watches_.push_back({name, frame.base, places, v.text});
    ApplyStops();
    return true;
}

bool Debugger::AddPublicWatch(const std::string& name, std::string& error) {
    Value v;
    const VariableSet places = PublicSlots();
    if (!reader_.Find(places, name, v, error)) return false;
    RemoveWatch(name);
    watches_.push_back({name, 0, places, v.text});
    ApplyStops();
    return true;
}

void Debugger::RemoveWatch(const std::string& name) {
    std::erase_if(watches_, [&](const Watch& w) { return SameName(w.name, name); });
    ApplyStops();
}

bool Debugger::CheckWatches(const Frame& top) {
    // The line that ran since the last stop: the last one seen, or, back from a callee, the
    // line of this frame that called it.
    Location ran = where_;
    // The stack grows down, so a base below the frame's own means the last stop was inside a
    // callee; the line that ran is then this frame's calling line, kept in running_.
    if (lastBase_ != 0 && lastBase_ < top.base) {
        if (const auto it = running_.find(top.base); it != running_.end()) ran = it->second;
    } else if (const auto it = running_.find(lastBase_); it != running_.end()) {
        ran = it->second;
    }
    bool changed = false;
    const std::size_t before = watches_.size();
    // A local's watch ends once its frame has returned (the top base is above it); publics, with
    // base 0, stay.
    std::erase_if(watches_,
                  [&](const Watch& w) { return w.frameBase != 0 && top.base > w.frameBase; });
    for (Watch& w : watches_) {
        Value v;
        std::string error;
        // A value that cannot be read is skipped and keeps its last text.
        if (!reader_.Find(w.places, w.name, v, error) || v.text == w.last) continue;
        changes_.push_back({w.name, w.last, v.text, ran});
        w.last = v.text;
        changed = true;
    }
    // With fewer watches, ApplyStops may go back to the breakpoints alone.
    if (watches_.size() != before) ApplyStops();
    return changed;
}

bool Debugger::BreakpointStops(const Frame& top, uint32_t offset) {
    // The index counts disabled breakpoints too, so it matches positions in Breakpoints().
    int index = 0;
    for (auto& [key, b] : breakpoints_) {
        const int i = index++;
        if (!b.enabled || LineAddress(b.module, b.line) != offset) continue;
        if (!compiler::Trim(b.condition).empty()) {
            const ConditionResult r = EvaluateCondition(
                b.condition, [&](const std::string& path, Value& v, std::string& error) {
                    return Find(top, path, v, error);
                });
            // An evaluation error stops at this breakpoint with conditionError_ set, without
            // counting a hit.
            if (!r.ok) {
                conditionError_ = r.error;
                breakpointHit_ = i;
                return true;
            }
            if (!r.holds) continue;
        }
        ++b.hits;
        // hitTarget 0 and 1 both stop at the first hit; with 3, the first two hits pass and the
        // third and every later one stop.
        if (b.hits >= std::max(1, b.hitTarget)) {
            breakpointHit_ = i;
            return true;
        }
    }
    return false;
}

bool Debugger::AtLine(StopReason& reason) {
    const uint32_t offset = calc_.ProgramCounter() - calc_.ProgramStart();
    // An address that is not a line start resumes the run.
    if (LineIndexAt(offset) < 0) return false;
    const Frame top = TopFrame();
    bool stop = false;
    if (!watches_.empty() && CheckWatches(top)) {
        reason = StopReason::Watch;
        stop = true;
    }
    // Set only after CheckWatches, which used the earlier where_ as the line that ran.
    where_ = top.where;
    // Evaluated even after a watch stop, so hits are still counted, while the watch keeps the
    // reason.
    if (BreakpointStops(top, offset) && !stop) {
        reason = conditionError_.empty() ? StopReason::Breakpoint : StopReason::Condition;
        stop = true;
    }
    // Over stops in the same or an outer frame, skipping lines inside callees; Out stops only in
    // an outer frame; Into stops anywhere.
    const bool stepped = mode_ == Mode::Into || (mode_ == Mode::Over && top.base >= stepBase_) ||
                         (mode_ == Mode::Out && top.base > stepBase_);
    if (stepped && !stop) {
        reason = StopReason::Step;
        stop = true;
    }
    // Records of frames with lower bases, which have returned, are dropped before this frame's
    // line is recorded.
    running_.erase(running_.begin(), running_.lower_bound(top.base));
    running_[top.base] = where_;
    lastBase_ = top.base;
    // Any stop falls back to Run mode, so a Run with no new step request continues to the next
    // breakpoint, and ApplyStops narrows the stops to match.
    if (stop && mode_ != Mode::Run) {
        mode_ = Mode::Run;
        ApplyStops();
    }
    return stop;
}

std::string ValueText(const Debugger& debugger, const std::string& name) {
    // Reads from the innermost frame; "?" when the program is not stopped (empty stack) or the
    // name is not found.
    const auto frames = debugger.CallStack();
    if (frames.empty()) return "?";
    Value v;
    std::string error;
    return debugger.Find(frames.front(), name, v, error) ? v.text : "?";
}

}  // namespace qor::debug
