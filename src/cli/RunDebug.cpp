// The headless debugger of `qor run`: break lines and watch lines on standard output.
#include "cli/RunDebug.h"

#include <cstdio>
#include <regex>

#include "core/compiler/Scanning.h"

namespace qor::cli {
namespace {

// Simulated cycles per millisecond, used to turn a run length into a cycle budget and back again.
constexpr uint64_t kCyclesPerMs = 12'000;

// MODULE:LINE, optionally followed by "if CONDITION".
bool ParseBreak(const std::string& text, debug::Breakpoint& b, std::string& error) {
    // The "if" is matched in any case and needs whitespace before it, as in "Main:12 if x > 3".
    static const std::regex form(R"(^\s*(.+):(\d+)(?:\s+[iI][fF]\s+(.+))?\s*$)");
    std::smatch m;
    if (!std::regex_match(text, m, form))
        return error = "--break is MODULE:LINE [if CONDITION]: " + text, false;
    b.module = compiler::Trim(m[1].str());
    // Only the first nine digits are parsed so stoi cannot overflow an int: "12345678901" becomes
    // 123456789.
    b.line = std::stoi(m[2].str().substr(0, 9));
    b.condition = m[3].matched ? m[3].str() : "";
    return true;
}

}  // namespace

bool TakeDebugOption(const std::string& option, const std::string& value, DebugOptions& o) {
    if (option == "--break") {
        o.breaks.push_back(value);
    } else if (option == "--print") {
        // Blank entries from SplitTopLevel are dropped and each kept name is trimmed.
        for (const std::string& name : compiler::SplitTopLevel(value))
            if (!compiler::Trim(name).empty()) o.prints.push_back(compiler::Trim(name));
    } else if (option == "--watch") {
        o.watches.push_back(compiler::Trim(value));
    } else {
        return false;
    }
    return true;
}

bool HeadlessDebugger::Start(sim::Calculator& calc, const BuildArtefacts& build,
                             const DebugOptions& options, std::string& error) {
    // Start must come before Run, because it sets calc_ and debugger_, which Run and Report use.
    calc_ = &calc;
    prints_ = options.prints;
    debugger_ = std::make_unique<debug::Debugger>(calc, build.Lines, build.Debug);
    for (const std::string& text : options.breaks) {
        debug::Breakpoint b;
        if (!ParseBreak(text, b, error)) return false;
        // The first breakpoint or watch that fails ends Start with error set; those set before it
        // remain set.
        if (!debugger_->SetBreakpoint(b)) {
            error = "no code at " + b.module + ":" + std::to_string(b.line) +
                    " (a line without statements, or no such module)";
            return false;
        }
    }
    for (const std::string& name : options.watches) {
        // AddPublicWatch fills error itself, and the message is then wrapped with the option and
        // the name.
        if (!debugger_->AddPublicWatch(name, error)) {
            error = "--watch " + name + ": " + error + " (a public variable is watched)";
            return false;
        }
    }
    return true;
}

void HeadlessDebugger::Report(debug::StopReason reason) {
    // Watch changes are printed first, even for stops that are not at a breakpoint.
    for (const debug::WatchChange& c : debugger_->Changes())
        std::printf("watch\t%s\t%d\t%s=%s->%s\n", c.where.module.c_str(), c.where.line,
                    c.name.c_str(), c.before.c_str(), c.after.c_str());
    const int hit = debugger_->BreakpointHit();
    // A negative index means no breakpoint was hit, so only watch lines are printed for this stop.
    if (hit < 0) return;
    const debug::Breakpoint b = debugger_->Breakpoints()[static_cast<std::size_t>(hit)];
    if (reason == debug::StopReason::Condition || !debugger_->ConditionError().empty()) {
        // Flushing stdout before writing to stderr keeps the two streams in order when both go to
        // the same place.
        std::fflush(stdout);
        std::fprintf(stderr, "qor run: the condition of %s:%d cannot be evaluated: %s\n",
                     b.module.c_str(), b.line, debugger_->ConditionError().c_str());
        debugger_->ClearBreakpoint(b.module, b.line);  // said once, not at every pass
        return;
    }
    const debug::Location& at = debugger_->Where();
    // A stop prints as, for example, "break\tMain\t12\tx=3", with one name=value field for each
    // --print name in order.
    std::string line = "break\t" + at.module + "\t" + std::to_string(at.line);
    for (const std::string& name : prints_)
        line += "\t" + name + "=" + debug::ValueText(*debugger_, name);
    std::printf("%s\n", line.c_str());
}

sim::RunState HeadlessDebugger::Run(uint32_t milliseconds) {
    // The budget is counted in cycles from now, so 5 ms adds 60,000 cycles to the current count.
    const uint64_t end = calc_->Cycles() + milliseconds * kCyclesPerMs;
    while (calc_->Cycles() < end) {
        // Rounded up to whole milliseconds so that a remainder under 1 ms still runs: 59,999
        // cycles left gives 5, and 60,001 gives 6.
        const uint64_t left = (end - calc_->Cycles() + kCyclesPerMs - 1) / kCyclesPerMs;
        const debug::StopReason reason = debugger_->Run(static_cast<uint32_t>(left));
        // None and Ended end the loop; every other stop is reported and continued until the cycle
        // budget is spent.
        if (reason == debug::StopReason::None || reason == debug::StopReason::Ended) break;
        Report(reason);
        debugger_->Continue();
    }
    return calc_->State();
}

}  // namespace qor::cli
