// The debugging model of one run: breakpoints by source line, stepping by line, pausing at a
// line, the call stack from the frames, variables by name, watches that report (or stop at) the
// line that changed a value. Shared by `qor run --break` and the studio; it drives a Calculator
// that has the build's program loaded.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/build/DebugInfo.h"
#include "core/build/LineTable.h"
#include "debug/Variables.h"
#include "sim/Calculator.h"

namespace qor::debug {

struct Location {
    std::string module;
    int line = 0;
    std::string routine;
};

// One routine activation, from the current one (index 0) out to MAIN.
struct Frame {
    Location where;
    uint32_t base = 0;  // the stack pointer before its caller pushed arguments
    int scope = -1;     // its named slots at where
};

struct Breakpoint {
    std::string module;
    int line = 0;
    std::string condition;  // "" stops every time
    int hitTarget = 0;      // stops from this hit on (0 or 1: from the first)
    bool enabled = true;
    int hits = 0;  // times reached with its condition true, this run
};

// A watched variable: a public (frameBase 0) or a local of the frame at frameBase, read through
// the slots it had when the watch began (a frame's slots stay where they are while it lives).
struct Watch {
    std::string name;
    uint32_t frameBase = 0;
    VariableSet places;
    std::string last;  // the value's text at the last line
};

struct WatchChange {
    std::string name;
    std::string before, after;
    Location where;  // the line that wrote the new value
};

enum class StopReason {
    None,        // the time given has passed
    Breakpoint,  // at a breakpoint's line
    Step,        // a step or a pause ended at a line
    Watch,       // a watched value changed (see Changes())
    Condition,   // a breakpoint's condition could not be evaluated (see ConditionError())
    Ended,       // the program returned or crashed, or waits for a key with none queued
};

class Debugger {
public:
    Debugger(sim::Calculator& calculator, const LineTable& lines, const DebugInfo& debug);

    // ---- Breakpoints (kept across runs; hits count per run) ----
    // The line's code starts at a program offset; nullopt for a line that made no code.
    std::optional<uint32_t> LineAddress(const std::string& module, int line) const;
    // Sets or replaces the breakpoint of a line; false (nothing set) when the line has no code.
    bool SetBreakpoint(const Breakpoint& breakpoint);
    void ClearBreakpoint(const std::string& module, int line);
    std::vector<Breakpoint> Breakpoints() const;

    // ---- Running ----
    // Runs for up to milliseconds of simulated time and returns why it stopped. After a stop,
    // the next Run goes on as the last Continue/Step/Pause asked.
    StopReason Run(uint32_t milliseconds);
    void Continue();
    void StepOver();  // the next line of this routine (or of its caller, after its end)
    void StepInto();  // the next line anywhere, inside a called routine too
    void StepOut();   // the first line after this routine returns
    void Pause();     // the next line that starts
    bool Stopped() const { return stopped_; }
    // Where the program stopped; the breakpoint's index in Breakpoints() for a breakpoint stop.
    const Location& Where() const { return where_; }
    int BreakpointHit() const { return breakpointHit_; }
    const std::string& ConditionError() const { return conditionError_; }

    // ---- Looking at a stopped program ----
    std::vector<Frame> CallStack() const;
    // The parameters and locals of a frame, in declaration order; the publics.
    std::vector<Value> Locals(const Frame& frame) const;
    std::vector<Value> Publics() const;
    // A name (field path, element) in the frame, else among the publics.
    bool Find(const Frame& frame, const std::string& path, Value& value, std::string& error) const;

    // ---- Watches ----
    // Watches a name of the frame (a local) or a public: the run stops at the line after the one
    // that changed it. False with a message when the name is neither. A local's watch ends with
    // its frame.
    bool AddWatch(const Frame& frame, const std::string& name, std::string& error);
    bool AddPublicWatch(const std::string& name, std::string& error);
    void RemoveWatch(const std::string& name);
    const std::vector<Watch>& Watches() const { return watches_; }
    // The changes seen by the last Run (several names may change on one line).
    const std::vector<WatchChange>& Changes() const { return changes_; }

private:
    enum class Mode { Run, Over, Into, Out };
    // The entry index of a line start at program offset, or -1.
    int LineIndexAt(uint32_t offset) const;
    Frame TopFrame() const;
    std::optional<Frame> Caller(const Frame& frame) const;
    // Sets the calculator's breakpoints: the user's, and every line while stepping or watching.
    void ApplyStops();
    // At a line start: true when the run stops there.
    bool AtLine(StopReason& reason);
    bool CheckWatches(const Frame& top);
    VariableSet FrameSlots(const Frame& frame) const;
    VariableSet PublicSlots() const;
    bool BreakpointStops(const Frame& top, uint32_t offset);

    sim::Calculator& calc_;
    const LineTable& lines_;
    const DebugInfo& debug_;
    VariableReader reader_;
    std::vector<uint32_t> lineStarts_;  // sorted program offsets of the lines with code
    std::map<std::pair<std::string, int>, Breakpoint> breakpoints_;
    std::vector<Watch> watches_;
    std::vector<WatchChange> changes_;
    Mode mode_ = Mode::Run;
    uint32_t stepBase_ = 0;  // frame base when the step began
    bool stopped_ = false;
    Location where_;
    int breakpointHit_ = -1;
    std::string conditionError_;
    // The line that ran last in each live frame, by frame base, for a change's line.
    std::map<uint32_t, Location> running_;
    uint32_t lastBase_ = 0;
};

// The text of a break line's NAME=VALUE: the value, or "?" with the reason when there is none.
std::string ValueText(const Debugger& debugger, const std::string& name);

}  // namespace qor::debug
