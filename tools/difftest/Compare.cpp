// One program both ways: the reference interpreter, and compile + assemble + simulate.
#include "core/build/BuildProject.h"
#include "core/compiler/Compiler.h"
#include "core/compiler/Labels.h"
#include "core/interp/Interpreter.h"
#include "core/project/Project.h"
#include "sim/Calculator.h"
#include "tools/difftest/Difftest.h"

namespace qor::difftest {

namespace {

// Keeps only error and expression-error messages, each with its line number, for the refusal
// reasons. All other output is dropped.
class Collect : public BuildOutput {
public:
    std::string log;
    void Clear() override {}
    void Ekle(const std::string& text, int kind, const SourceRef& where) override {
        if (kind == KindError || kind == KindExpressionError)
            log += text + " (line " + std::to_string(where.line) + ")\n";
    }
    void Status(int, const std::string&) override {}
};

std::vector<uint8_t> Bytes(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

// Ends every line with a newline, and an empty list gives an empty string.
std::string Lines(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

// Compiles, assembles and runs; returns false with `why` when no program came out.
bool Simulate(const std::string& source, const RunSettings& settings,
              std::vector<std::string>& trace, sim::RunState& state, std::string& why) {
    // A one-module project, Main, built for the TI-89 alone, which is the only program file read
    // back.
    Project project;
    const int n = project.FreeEntry();
    project.File(n).Name = "Main";
    project.File(n).Kind = FileKind::Module;
    project.File(n).Text = source;
    project.Settings.OnCalcName = "dt";
    project.Settings.CompFor89 = 1;
    project.Settings.CompFor92 = 0;
    Collect out;
    compiler::CompileResult compiled;
    try {
        compiled = compiler::CompileProject(project, out);
    } catch (const std::exception& e) {
        why = std::string("the compiler threw: ") + e.what();
        return false;
    }
    if (compiled.Failed) {
        why = "the compiler refused the program:\n" + out.log;
        return false;
    }
    // A label defined twice is refused before the program is assembled.
    if (const auto twice = compiler::DuplicateLabels(compiled.Text); !twice.empty()) {
        why = "the compiled program defines the label " + twice.front() + " twice";
        return false;
    }
    std::string text = compiled.Text;
    // An optional hook that can change the assembly text before it is built.
    if (settings.patchAssembly) settings.patchAssembly(text);
    const BuildArtefacts assembled = BuildFromAssembly(std::move(text), project, out);
    const OutputFile* file = assembled.ProgramFile(CalcModel::Ti89);
    // This message is checked before the error count so that it becomes the "too large" reason,
    // which Compare turns into Invalid instead of Differ.
    if (out.log.find("Displacement out of the 16-bit range") != std::string::npos) {
        why = "too large: the code passes the reach of PC-relative addressing";
        return false;
    }
    if (assembled.ErrorCount != 0 || file == nullptr) {
        why = "the assembler refused the program:\n" + out.log;
        return false;
    }
    sim::Calculator calc(sim::Model::Ti89);
    // Only the trace lines the interpreter would also compare are kept, so the two traces can be
    // compared line by line.
    calc.SetTrace([&](const std::string& line) {
        if (interp::IsComparedTraceLine(line)) trace.push_back(line);
    });
    if (const Status loaded = calc.LoadProgram(Bytes(file->bytes)); !loaded.Ok()) {
        why = "the program file did not load: " + loaded.Message();
        return false;
    }
    state = calc.Run(settings.simulatorMilliseconds);
    // A crash or a timeout still returns true with a reason, and the caller tells them apart by
    // state.
    if (state == sim::RunState::Crashed)
        why = "the program crashed: " + calc.LastFault().Describe();
    else if (state != sim::RunState::Returned)
        why = "the program did not end in time";
    return true;
}

}  // namespace

// The interpreter runs first. When it does not return normally, or meets an avoided note, the
// function returns before any verdict is set, with only the reason.
Comparison Compare(const std::string& source, const RunSettings& settings) {
    Comparison c;
    interp::Options options;
    options.maxSteps = settings.interpreterSteps;
    const interp::Result r = interp::Interpret({{"Main", source}}, options);
    if (r.ending != interp::Ending::Returned) {
        c.why = std::string("interpreter: ") + interp::EndingName(r.ending) + ": " + r.message +
                " (line " + std::to_string(r.line) + ")";
        return c;
    }
    for (const std::string& note : r.notes) {
        if (settings.avoidedNotes.count(note) != 0) {
            c.why = "interpreter: met " + note;
            return c;
        }
    }
    c.interpreterTrace = r.trace;
    sim::RunState state = sim::RunState::Empty;
    std::string why;
    const bool ran = Simulate(source, settings, c.simulatorTrace, state, why);
    // The verdict is set before the outcome is checked, so every early return below carries it:
    // Invalid for a program too large to address, Differ for any other failure.
    c.verdict = why.rfind("too large", 0) == 0 ? Verdict::Invalid : Verdict::Differ;
    if (!ran || state != sim::RunState::Returned) {
        c.why = why;
        return c;
    }
    // The traces must match line for line and in order.
    if (c.simulatorTrace != c.interpreterTrace) {
        c.why = "the traces differ";
        return c;
    }
    c.verdict = Verdict::Agree;
    return c;
}

// Each header line starts with an apostrophe, the language's comment mark. DIFFERENCE is added
// only when the verdict is Differ.
std::string Report(const std::string& source, const Comparison& c) {
    std::string s =
        "' " + std::string(c.verdict == Verdict::Differ ? "DIFFERENCE: " : "") + c.why + "\n";
    s += "'--- program\n" + source;
    s += "'--- interpreter\n" + Lines(c.interpreterTrace);
    s += "'--- compiled and simulated\n" + Lines(c.simulatorTrace);
    return s;
}

}  // namespace qor::difftest
